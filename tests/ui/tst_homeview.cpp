/*
 * Drives a HomeView as a user would, with clicks and key presses or by writing to section states,
 * and checks what its columns, dialogs and notices show. Each test builds its window with
 * makeHome() on a fresh UnsavedChangesManager and PopoutWindowTracker, which init() creates and
 * cleanup() takes down after the window. The guard decides whether a section change must first ask
 * about unsaved edits. The tracker carries which items are open elsewhere, so that an item's form
 * gives way to a notice. Before any of this, initTestCase() swaps the content sections for
 * placeholders, and the last test saves pictures of the window.
 */
#include "components/widgets/EmptyStateView.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "models/Event.h"
#include "models/Order.h"
#include "models/PodcastEpisode.h"
#include "models/Post.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Tag.h"
#include "models/Testimonial.h"
#include "models/WebsiteUser.h"
#include "platform/Theme.h"
#include "support/KeyboardRing.h"
#include "support/TestMain.h"
#include "support/TestPalettes.h"
#include "support/TestWebsites.h"
#include "views/home/AccountMenuButton.h"
#include "views/home/HomeSections.h"
#include "views/home/HomeView.h"
#include "views/home/PlaceholderFormView.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>

#include <memory>

namespace {

// Only the id is set and the other fields keep their defaults, which is enough wherever a test
// looks at the identity of the selected record alone.
template<class Item>
Item withId(qint64 id)
{
    Item record;
    record.id = id;
    return record;
}

// Every content section is a placeholder here (initTestCase), so the home
// window is tested without a backend or a web engine.
PodcastEpisode episode(qint64 id, const QString &title = QStringLiteral("Lovely bread"))
{
    PodcastEpisode record;
    record.id = id;
    record.title = title;
    return record;
}

using Kind = DetailContent::Kind;

// The form's last edit, still on its way from a rich editor's page (a key or a
// click a moment ago): taking it lasts until the test lets it land, as a
// change or as none, or until five seconds passed.
struct EditOnItsWay : QObject
{
    // Gives the guard two callbacks: one that reports whether an edit is still under way, and a
    // coroutine that finishes once the edit has been taken. Both capture this object, so it has to
    // live while the guard may call them.
    explicit EditOnItsWay(UnsavedChangesManager &guard)
    {
        guard.watchEditsOnTheirWay(
            this, [this] { return onItsWay; },
            [this, &guard]() -> QCoro::Task<void> {
                // Counted at the start, while taken is counted at the end: takes 1 with taken 0
                // means still waiting, and 1 with 1 means done.
                ++takes;
                QElapsedTimer waited;
                waited.start();
                // Sleeping in steps of 10 ms hands control back to the event loop, so the test can
                // go on clicking meanwhile. The bound of 5000 ms ends the wait even when landed is
                // never set.
                while (!landed && waited.elapsed() < 5000)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                // The edit stops being on its way, and a change is reported to the guard, before
                // taken goes up. A test that sees taken at 1 therefore finds both already settled.
                onItsWay = false;
                if (asChange)
                    guard.setHasUnsavedChanges(true);
                ++taken;
            });
    }
    // True from construction, so a section change requested after this object exists meets a
    // pending edit at once.
    bool onItsWay = true;
    // Set by the test to end the wait; asChange has to be chosen before that, because it is read
    // as soon as the loop ends.
    bool landed = false;
    bool asChange = false;
    int takes = 0;
    int taken = 0;
};

} // namespace

// Each test function, and each row of its data, gets its own guard, tracker and window, so edits,
// selections and open marks don't carry over. The replaced sections and the application palette
// are shared by the whole run, which is why tests that change the palette put it back.
class TestHomeView : public QObject
{
    Q_OBJECT

    std::unique_ptr<UnsavedChangesManager> guard;
    std::unique_ptr<PopoutWindowTracker> tracker;
    // Declared after the guard and the tracker, whose raw pointers it is given: members are
    // destroyed in reverse order, so the window goes first here too.
    std::unique_ptr<HomeView> home;

    // Builds the window for a website with the given flags and an admin user, shows it and returns
    // once it is exposed, so that later clicks and visibility checks act on a real window. A
    // window from an earlier call in the same test is replaced.
    HomeView *makeHome(const QString &flags, const QString &title = QStringLiteral("Test Site"))
    {
        Website website = TestWebsites::withFlags(flags);
        website.title = title;
        WebsiteWithPermission chosen{website, {}};
        chosen.permission.permissionType = PermissionType::Admin;
        AppUser user;
        user.id = 5;
        user.email = QStringLiteral("admin@example.com");
        // The guard and the tracker go in as raw pointers, so init() must have run and both must
        // outlive the window.
        home = std::make_unique<HomeView>(ViewEnvironment{nullptr, guard.get(), tracker.get(), false}, user, chosen);
        home->resize(1200, 800);
        home->show();
        // QVERIFY returns without a value and can't be used in a function that returns a pointer.
        // qFatal ends the whole run instead of letting tests go on with a window that never
        // appeared.
        if (!QTest::qWaitForWindowExposed(home.get()))
            qFatal("home window not exposed");
        return home.get();
    }

    // Looked up again on each call, so it follows the current window; makeHome() must have run
    // before.
    QListWidget *sidebar() const { return home->findChild<QListWidget *>(QStringLiteral("sidebar")); }

    // Titles come in row order, so an index in this list is also the row in the sidebar.
    // clickSection() relies on that.
    QStringList sidebarTitles() const
    {
        QStringList titles;
        for (int row = 0; row < sidebar()->count(); ++row)
            titles.append(sidebar()->item(row)->text());
        return titles;
    }

    // Selects the post or the user with id 4.
    static void selectFour(HomeView *window, SidebarItem section)
    {
        // Any section but Users is handled as one of posts, so callers pass Posts or Users and
        // nothing else.
        if (section == SidebarItem::Users)
            window->state<WebsiteUser>(section)->setSelected(withId<WebsiteUser>(4));
        else
            window->state<Post>(section)->setSelected(withId<Post>(4));
    }

    // The post or user with id 4 open elsewhere: in a pop-out window (none is
    // returned), or in a second home window on the guard the caller keeps.
    std::unique_ptr<HomeView> openFourElsewhere(SidebarItem section, bool inPopout, UnsavedChangesManager &otherGuard)
    {
        // The mark is made under the type "post" whatever the section is, so inPopout goes
        // together with Posts. No window exists in this case, and the caller ends it with
        // markClosed() on the same type and id.
        if (inPopout) {
            tracker->markOpen(QStringLiteral("post"), 4);
            return nullptr;
        }
        // The second window shares the tracker with the first but has the caller's guard, which
        // must therefore outlive the returned window. Callers get this by declaring the guard
        // first.
        auto other = std::make_unique<HomeView>(ViewEnvironment{nullptr, &otherGuard, tracker.get(), false},
                                                home->user(), home->websiteWithPermission());
        // The window is never shown: being on the section with the item selected is enough for it
        // to hold the item's form.
        other->requestSectionChange(section);
        selectFour(other.get(), section);
        return other;
    }

    // Sends a real mouse click to the middle of the section's row, so the sidebar's own selection
    // handling is exercised too, unlike with requestSectionChange(). A failed check returns from
    // this helper alone, and the calling test goes on with its next statement.
    void clickSection(SidebarItem item)
    {
        const QStringList titles = sidebarTitles();
        const int row = titles.indexOf(SidebarItems::title(item));
        // indexOf() gives -1 for a section that the website's flags hide, and there would be no
        // item to take a rectangle from.
        QVERIFY2(row >= 0, "section not in the sidebar");
        const QRect rect = sidebar()->visualItemRect(sidebar()->item(row));
        // An item view receives its mouse events on the viewport, and visualItemRect() is in
        // viewport coordinates as well.
        QTest::mouseClick(sidebar()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Reads the selected row and not the window's chosen section, so tests can compare the two.
    // The result is an empty string when no row is selected.
    QString highlightedSection() const
    {
        const QList<QListWidgetItem *> selected = sidebar()->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text();
    }

    // Null as long as the window has no such child, so callers wait for dialogShown() before using
    // the result.
    QMessageBox *discardDialog() const
    {
        return home->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
    }

    // Covers both a dialog that does not exist and one that exists but is hidden, since the dialog
    // object can stay after it is closed.
    bool dialogShown() const { return discardDialog() && discardDialog()->isVisible(); }

    // Null when the detail column holds a form, or when there is no detail column.
    EmptyStateView *detailEmptyState() const { return qobject_cast<EmptyStateView *>(home->detailColumn()); }

private slots:
    // Runs once before all tests. The replacement is made outside any window, so it has to come
    // before the first makeHome() and holds for the rest of the run.
    void initTestCase()
    {
        // Every content section as a placeholder: this is the home window's test, not the sections'.
        using namespace HomeSections;
        // Each placeholder is made from the section it replaces. The record type given here is the
        // same one that tests name in state<T>() for that section. Media is not replaced; it is
        // the section the tests use for a window without a detail column.
        replace(placeholder<PodcastEpisode>(section(SidebarItem::PodcastEpisodes)));
        replace(placeholder<Post>(section(SidebarItem::Posts)));
        replace(placeholder<Testimonial>(section(SidebarItem::Testimonials)));
        replace(placeholder<Tag>(section(SidebarItem::Tags)));
        replace(placeholder<Product>(section(SidebarItem::Products)));
        replace(placeholder<ProductVariant>(section(SidebarItem::ProductVariants)));
        replace(placeholder<ShippingOption>(section(SidebarItem::ShippingOptions)));
        replace(placeholder<Order>(section(SidebarItem::Orders)));
        replace(placeholder<Event>(section(SidebarItem::Events)));
        replace(placeholder<WebsiteUser>(section(SidebarItem::Users)));
    }

    // Leaves the window to the test, because the flags and the title differ from test to test.
    void init()
    {
        guard = std::make_unique<UnsavedChangesManager>();
        tracker = std::make_unique<PopoutWindowTracker>();
    }

    // The window holds raw pointers to the other two, so it has to go first. This also runs after
    // a failed test, which may have left a dialog open or an item marked as open.
    void cleanup()
    {
        home.reset();
        tracker.reset();
        guard.reset();
    }

    // The last column counts sidebar rows. With no flags there is still one, Users; with every
    // section there are 11, which matches the ten sections replaced in initTestCase() plus Media.
    void opensOnTheFirstVisibleSection_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<SidebarItem>("first");
        QTest::addColumn<bool>("threeColumns");
        QTest::addColumn<int>("sections");
        QTest::newRow("products only") << "R" << SidebarItem::Products << true << 4;
        QTest::newRow("media only") << "M" << SidebarItem::Media << false << 2;
        QTest::newRow("nothing enabled") << "" << SidebarItem::Users << true << 1;
        QTest::newRow("every section") << TestWebsites::everySection << SidebarItem::PodcastEpisodes << true << 11;
    }

    // No section is clicked here: the choice, the highlight and the number of columns are those
    // the window opens with.
    void opensOnTheFirstVisibleSection()
    {
        QFETCH(QString, flags);
        QFETCH(SidebarItem, first);
        QFETCH(bool, threeColumns);
        QFETCH(int, sections);
        makeHome(flags);
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(first));
        QCOMPARE(sidebar()->count(), sections);
        QCOMPARE(highlightedSection(), SidebarItems::title(first));
        QCOMPARE(home->isThreeColumn(), threeColumns);
        // isVisible() is true only if the parents are shown as well, so this check depends on
        // makeHome() having shown the window.
        QCOMPARE(home->findChild<QWidget *>(QStringLiteral("detailColumnHost"))->isVisible(), threeColumns);
    }

    void theSidebarShowsWhenItHasTheKeyboard_data()
    {
        QTest::addColumn<QPalette>("palette");
        // One row per palette, so a failure names the colours in which the keyboard mark is too
        // faint.
        for (const auto &[name, palette] : TestPalettes::all())
            QTest::newRow(qPrintable(name)) << palette;
    }

    // Its chosen section shows the keyboard plainly while the sidebar has
    // it (the arrow keys switch sections there), and nothing does once
    // another control has it.
    void theSidebarShowsWhenItHasTheKeyboard()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application. The scope guard puts it back even when a
        // failed check returns early, so later tests don't run in these colours.
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        makeHome(TestWebsites::everySection);
        // A widget has the keyboard focus only while its window is active, so the measurement has
        // to wait for that.
        home->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.get()));
        // Moves the current row away from row 0, which then serves below as the row that must show
        // no mark.
        clickSection(SidebarItem::Tags);
        QListWidget *list = sidebar();
        QCOMPARE(list->currentItem()->text(), SidebarItems::title(SidebarItem::Tags));
        auto *elsewhere = home->findChild<AccountMenuButton *>();
        QVERIFY(elsewhere);
        // The account button is the other control, the one that has the keyboard in place of the
        // sidebar. The chosen row must differ by a contrast of at least 3, while row 0 must stay
        // at 1.0, which means no difference at all.
        const qreal ring = keyboardRingContrast(list, list->currentIndex(), elsewhere);
        QVERIFY2(ring >= 3, qPrintable(QString::number(ring)));
        QCOMPARE(keyboardRingContrast(list, list->model()->index(0, 0), elsewhere), 1.0);
    }

    void sidebarTitleIsTheWebsiteTitleVerbatim()
    {
        // Holds Markdown, a link, HTML tags and a backslash followed by the letter n (not a line
        // break), each of which a formatting label could alter.
        const QString title = QStringLiteral("**Bold** [link](x) \\n <b>tag</b>");
        makeHome(QStringLiteral("p"), title);
        auto *label = home->findChild<QLabel *>(QStringLiteral("homeWebsiteTitle"));
        QCOMPARE(label->text(), title);
        // text() returns the same string however the label draws it. The format is what proves
        // that the tags are shown as typed, since QLabel's automatic format would take them for
        // rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Selections belong to their section: leaving episode 7 for another section and coming back
    // finds the same form content again, with no question asked in between.
    void sectionChangeWithoutEditsKeepsSelections()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7}));

        clickSection(SidebarItem::ShippingOptions);
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::ShippingOptions));
        QVERIFY(!dialogShown());
        // Nothing is selected in this section, and the episode selected in the other one does not
        // show through.
        QCOMPARE(home->detailContent().kind, Kind::EmptyState);

        clickSection(SidebarItem::PodcastEpisodes);
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7}));
    }

    void sectionChangeWithEditsAsksFirst_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("Discard") << true;
        QTest::newRow("Cancel") << false;
    }

    // Runs the same request to the dialog twice, then answers it with Discard or Cancel, and
    // compares what each leaves behind in all sections.
    void sectionChangeWithEditsAsksFirst()
    {
        QFETCH(bool, discard);
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        // Sections that are not shown get a selection, create mode or a refresh id as well,
        // because Discard has to clear them too and Cancel has to leave them alone.
        home->state<ShippingOption>(SidebarItem::ShippingOptions)->setCreating(true);
        home->state<Product>(SidebarItem::Products)->setSelected(withId<Product>(3));
        home->state<Product>(SidebarItem::Products)->setRefreshId(3);
        home->state<WebsiteUser>(SidebarItem::Users)->setSelected(withId<WebsiteUser>(9));
        home->state<Order>(SidebarItem::Orders)->setSelected(withId<Order>(4));
        // A QPointer turns null when the form is deleted, so the comparison at the end fails if
        // the form was rebuilt, even for the same episode.
        QPointer<QWidget> form = home->detailColumn();
        // Raised on the guard directly; no field of the form is edited.
        guard->setHasUnsavedChanges(true);

        clickSection(SidebarItem::Events);
        QTRY_VERIFY(dialogShown());
        QCOMPARE(discardDialog()->windowTitle(), QStringLiteral("Discard Changes?"));
        QCOMPARE(discardDialog()->text(),
                 QStringLiteral("You have unsaved changes. Are you sure you want to discard them?"));
        // While the question is open, the old section stays chosen and the clicked one is only
        // pending. The highlight must be back on the old row although the click landed on Events.
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::PodcastEpisodes));
        QCOMPARE(home->pendingSidebarItem(), std::optional<SidebarItem>(SidebarItem::Events));
        QCOMPARE(highlightedSection(), QStringLiteral("Podcast Episodes"));

        const QString button = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        discardDialog()->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY(!dialogShown());

        if (discard) {
            QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::Events));
            QCOMPARE(highlightedSection(), QStringLiteral("Events"));
            QVERIFY(!guard->hasUnsavedChanges());
            for (SidebarItem item : SidebarItems::all()) {
                // Sections for which the window gives no state are skipped.
                if (SectionStateBase *state = home->sectionState(item)) {
                    QVERIFY2(!state->selectedId(), qPrintable(SidebarItems::rawValue(item)));
                    QVERIFY2(!state->isCreating(), qPrintable(SidebarItems::rawValue(item)));
                }
            }
            // Refresh ids are not selections: a pending re-read still happens.
            QCOMPARE(home->state<Product>(SidebarItem::Products)->refreshId(), std::optional<qint64>(3));
        } else {
            QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::PodcastEpisodes));
            QCOMPARE(highlightedSection(), QStringLiteral("Podcast Episodes"));
            // Cancel leaves the edits flagged and keeps episode 7 and the shipping section's
            // create mode, so the user can carry on where the question came up.
            QVERIFY(guard->hasUnsavedChanges());
            QCOMPARE(home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->selectedId(), std::optional<qint64>(7));
            QVERIFY(home->state<ShippingOption>(SidebarItem::ShippingOptions)->isCreating());
            QCOMPARE(home->detailColumn(), form.data()); // the form with its edits stays
        }
    }

    // A section change right after a key or a click in a rich editor waits for
    // that edit. When it turns out no edit at all, the change is one without
    // unsaved edits: it asks nothing and every selection stays. Only "Discard"
    // clears them. Clicks made while it waits end on the last section chosen.
    void sectionChangeWaitsForAnEditOnItsWay_data()
    {
        // clicks are made in order while the edit is pending, and shown is the section expected at
        // the end. In the third row the clicks go to Events and back to Podcast Episodes, so the
        // window ends where it began.
        QTest::addColumn<QList<SidebarItem>>("clicks");
        QTest::addColumn<bool>("landsAsChange");
        QTest::addColumn<SidebarItem>("shown");
        QTest::newRow("no edit") << QList<SidebarItem>{SidebarItem::Events} << false << SidebarItem::Events;
        QTest::newRow("no edit, two clicks") << QList<SidebarItem>{SidebarItem::Events, SidebarItem::Tags} << false
                                             << SidebarItem::Tags;
        QTest::newRow("no edit, back to the shown section")
            << QList<SidebarItem>{SidebarItem::Events, SidebarItem::PodcastEpisodes} << false
            << SidebarItem::PodcastEpisodes;
        QTest::newRow("an edit, two clicks, Discard")
            << QList<SidebarItem>{SidebarItem::Events, SidebarItem::Tags} << true << SidebarItem::Tags;
    }

    // Each row checks three moments: while the edit is pending, once it has landed, and what is
    // left of the selections afterwards.
    void sectionChangeWaitsForAnEditOnItsWay()
    {
        QFETCH(QList<SidebarItem>, clicks);
        QFETCH(bool, landsAsChange);
        QFETCH(SidebarItem, shown);
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        auto *episodes = home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes);
        episodes->setSelected(episode(7));
        home->state<ShippingOption>(SidebarItem::ShippingOptions)->setCreating(true);
        home->state<Product>(SidebarItem::Products)->setSelected(withId<Product>(3));
        QPointer<QWidget> form = home->detailColumn();

        // Made after the first section click and the selections, so that those don't wait. From
        // here on, each section change meets the pending edit.
        EditOnItsWay edit(*guard);
        edit.asChange = landsAsChange;
        for (SidebarItem item : clicks)
            clickSection(item);
        // Waiting: the old section stays shown and highlighted, its form too.
        QCOMPARE(edit.takes, 1);
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::PodcastEpisodes));
        QCOMPARE(highlightedSection(), QStringLiteral("Podcast Episodes"));
        QCOMPARE(home->detailColumn(), form.data());

        edit.landed = true;
        // The end of the taking is seen here, but the window may react to it a little later. The
        // dialog and the new section are therefore polled for below.
        QTRY_COMPARE(edit.taken, 1);
        QCOMPARE(edit.takes, 1);
        if (landsAsChange) {
            QTRY_VERIFY(dialogShown());
            QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::PodcastEpisodes));
            discardDialog()->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
            QTRY_VERIFY(!dialogShown());
        } else {
            QTRY_COMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(shown));
            QVERIFY(!dialogShown());
            // The guard's flag and the dialog's visibility are separate things, so both are
            // checked.
            QVERIFY(!guard->showingDiscardConfirmation());
        }
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(shown));
        QCOMPARE(highlightedSection(), SidebarItems::title(shown));
        QCOMPARE(home->pendingSidebarItem(), std::nullopt);

        // Without a change all three states set up above survive; after Discard all three are
        // gone, including those of sections that were not shown.
        const bool kept = !landsAsChange;
        QCOMPARE(episodes->selectedId().has_value(), kept);
        QCOMPARE(home->state<ShippingOption>(SidebarItem::ShippingOptions)->isCreating(), kept);
        QCOMPARE(home->state<Product>(SidebarItem::Products)->selectedId().has_value(), kept);
        if (kept) {
            // The selection is not just a stored id: going back to the section must bring up the
            // form for episode 7.
            home->requestSectionChange(SidebarItem::PodcastEpisodes);
            QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7}));
        }
    }

    // Goes through four showings in a row: Discard by Space, Cancel by Return, closing the window,
    // and one more to see that the question still comes.
    void discardDialogOpensOnCancelEveryTime()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::Testimonials);
        guard->setHasUnsavedChanges(true);

        // First showing: the user moves to "Discard" and presses Space on it.
        clickSection(SidebarItem::Events);
        QTRY_VERIFY(dialogShown());
        // These pointers are compared again at the second showing, so the test expects the same
        // dialog and button objects to be used each time.
        auto *discard = discardDialog()->findChild<QPushButton *>(QStringLiteral("discardButton"));
        auto *cancel = discardDialog()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        // Focus and default button are two settings: Space presses the focused button, Return the
        // default one. Both have to be on Cancel.
        QCOMPARE(discardDialog()->focusWidget(), cancel);
        QCOMPARE(discardDialog()->defaultButton(), cancel);
        // Focus is now on Discard when the dialog closes. A dialog that is used again would keep
        // it there unless each showing resets it.
        discard->setFocus();
        QTest::keyClick(discard, Qt::Key_Space);
        QTRY_VERIFY(!dialogShown());
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::Events));

        // Next showing: focus and default are back on "Cancel", so Return keeps the edits.
        guard->setHasUnsavedChanges(true);
        // The flag had to be raised again first, because Discard cleared it; otherwise this click
        // would change the section without asking.
        clickSection(SidebarItem::Tags);
        QTRY_VERIFY(dialogShown());
        QCOMPARE(discardDialog()->focusWidget(), cancel);
        QCOMPARE(discardDialog()->defaultButton(), cancel);
        // In a QDialog a button can become the default just by getting the focus, so the buttons'
        // own state is checked besides the message box's setting.
        QVERIFY(cancel->isDefault());
        QVERIFY(!discard->isDefault());
        // Sent to the dialog and not to a button, so it is the default button that answers.
        QTest::keyClick(discardDialog(), Qt::Key_Return);
        QTRY_VERIFY(!dialogShown());
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::Events));
        QVERIFY(guard->hasUnsavedChanges());

        // Closed by the window manager: the same as "Cancel", and the next request asks again.
        clickSection(SidebarItem::Tags);
        QTRY_VERIFY(dialogShown());
        discardDialog()->close();
        QTRY_VERIFY(!dialogShown());
        // The guard must leave its asking state along with the dialog, with the edits still
        // flagged, or the next request would not start from the same point.
        QVERIFY(!guard->showingDiscardConfirmation());
        QVERIFY(guard->hasUnsavedChanges());
        clickSection(SidebarItem::Tags);
        // The dialog is left open on purpose of nothing further: it is a child of the window and
        // goes with it in cleanup().
        QTRY_VERIFY(dialogShown());
    }

    void choosingTheShownSectionWithEditsAsksNothing()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::Posts);
        guard->setHasUnsavedChanges(true);
        // Asked for by the method and not by a click, so the request reaches the window although
        // the row is already the current one.
        home->requestSectionChange(SidebarItem::Posts);
        QVERIFY(!guard->showingDiscardConfirmation());
        QVERIFY(!dialogShown());
        QCOMPARE(home->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::Posts));
    }

    void noSectionShowsTwoColumnsAskingForOne()
    {
        makeHome(QStringLiteral("p"));
        // An empty choice is a valid state: the list column shows the hint, the detail column does
        // not exist and no sidebar row is highlighted.
        home->requestSectionChange(std::nullopt);
        QVERIFY(!home->selectedSidebarItem());
        QVERIFY(!home->isThreeColumn());
        auto *empty = qobject_cast<EmptyStateView *>(home->listColumn());
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("Select a Section"));
        QCOMPARE(empty->systemImage(), QStringLiteral("sidebar.left"));
        QCOMPARE(empty->description(), QStringLiteral("Choose a section from the sidebar"));
        QVERIFY(!home->detailColumn());
        QCOMPARE(highlightedSection(), QString());
    }

    void popoutWindowReplacesTheFormWhileOpen()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        QPointer<QWidget> form = home->detailColumn();
        QVERIFY(qobject_cast<PlaceholderFormView *>(form));

        // Open marks are kept by type and id together, so testimonial 7 must not affect the form
        // of episode 7.
        tracker->markOpen(QStringLiteral("testimonial"), 7);
        QCOMPARE(home->detailColumn(), form.data());

        tracker->markOpen(QStringLiteral("podcastEpisode"), 7);
        // The column is read right after the mark, without waiting: the notice has to replace the
        // form at once. The old form may be deleted a little later, which is why its end is polled
        // for below.
        auto *notice = qobject_cast<EmptyStateView *>(home->detailColumn());
        QVERIFY(notice);
        QCOMPARE(notice->title(), QStringLiteral("Editing in Popout Window"));
        QCOMPARE(notice->systemImage(), QStringLiteral("macwindow.on.rectangle"));
        QCOMPARE(notice->description(), QStringLiteral("This item is being edited in a separate window."));
        QTRY_VERIFY(!form); // the form went away

        tracker->markClosed(QStringLiteral("podcastEpisode"), 7);
        // This is a new form and not the old one brought back. It shows episode 7 because the
        // selection stayed in place behind the notice.
        auto *fresh = qobject_cast<PlaceholderFormView *>(home->detailColumn());
        QVERIFY(fresh);
        QCOMPARE(fresh->itemId(), std::optional<qint64>(7));
    }

    // One form per item in the whole app: a second home window (another main
    // window) shows the notice for the item whose form the first one shows,
    // and builds the form once the first lets go of the item.
    void secondHomeWindowShowsTheNoticeForAnItemEditedInTheFirst()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        QPointer<QWidget> form = home->detailColumn();
        QVERIFY(qobject_cast<PlaceholderFormView *>(form));

        // Declared before the second window, which keeps a pointer to it, so it is still there
        // when that window is destroyed.
        UnsavedChangesManager otherGuard;
        // The same tracker goes to both windows, while each has its own guard for its own edits.
        auto other = std::make_unique<HomeView>(ViewEnvironment{nullptr, &otherGuard, tracker.get(), false},
                                                home->user(), home->websiteWithPermission());
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        other->requestSectionChange(SidebarItem::PodcastEpisodes);
        auto *episodes = other->state<PodcastEpisode>(SidebarItem::PodcastEpisodes);
        episodes->setSelected(episode(7));
        // The first window had the item first and keeps its form; the newcomer gets the notice
        // even though it has the episode selected.
        QCOMPARE(other->detailContent(), (DetailContent{Kind::OtherWindowNotice, 7}));
        QCOMPARE(other->detailColumn()->objectName(), QStringLiteral("otherWindowNotice"));
        QCOMPARE(home->detailColumn(), form.data());

        // Keys are per type: the post with the same id gets its form.
        other->state<Post>(SidebarItem::Posts)->setSelected(withId<Post>(7));
        other->requestSectionChange(SidebarItem::Posts);
        QCOMPARE(other->detailContent(), (DetailContent{Kind::EditForm, 7}));
        other->requestSectionChange(SidebarItem::PodcastEpisodes);
        QCOMPARE(other->detailContent(), (DetailContent{Kind::OtherWindowNotice, 7}));

        // The first window chooses another episode: the second builds the form,
        // and the first now gets the notice for that episode.
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(8));
        QCOMPARE(other->detailContent(), (DetailContent{Kind::EditForm, 7}));
        QVERIFY(qobject_cast<PlaceholderFormView *>(other->detailColumn()));
        // Going back to episode 7 does not win it back: the second window built its form in the
        // meantime and now counts as the holder.
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        QCOMPARE(home->detailContent(), (DetailContent{Kind::OtherWindowNotice, 7}));

        // The second window's section change lets the item go too; then its going away.
        other->requestSectionChange(SidebarItem::Tags);
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7}));
        other->requestSectionChange(SidebarItem::PodcastEpisodes);
        QCOMPARE(other->detailContent(), (DetailContent{Kind::OtherWindowNotice, 7}));
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->clearSelection();
        QCOMPARE(other->detailContent(), (DetailContent{Kind::EditForm, 7}));
        home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes)->setSelected(episode(7));
        QCOMPARE(home->detailContent().kind, Kind::OtherWindowNotice);
        other.reset();
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7}));
    }

    // The notice names the kind of window the item is open in: a pop-out
    // window, or another main window (a user too, which no pop-out edits).
    void noticeNamesTheKindOfWindow_data()
    {
        QTest::addColumn<SidebarItem>("section");
        QTest::addColumn<bool>("inPopout");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        const QString popoutTitle = QStringLiteral("Editing in Popout Window");
        const QString popoutText = QStringLiteral("This item is being edited in a separate window.");
        const QString mainTitle = QStringLiteral("Editing in Another Main Window");
        const QString mainText = QStringLiteral("This item is being edited in another main window.");
        // There is no row for a user in a pop-out window, and openFourElsewhere() could not set
        // one up, since it marks only posts there.
        QTest::newRow("post in a pop-out window") << SidebarItem::Posts << true << popoutTitle << popoutText;
        QTest::newRow("post in another main window") << SidebarItem::Posts << false << mainTitle << mainText;
        QTest::newRow("user in another main window") << SidebarItem::Users << false << mainTitle << mainText;
    }

    void noticeNamesTheKindOfWindow()
    {
        QFETCH(SidebarItem, section);
        QFETCH(bool, inPopout);
        QFETCH(QString, title);
        QFETCH(QString, description);
        makeHome(TestWebsites::everySection);
        UnsavedChangesManager otherGuard;
        // The item has to be open elsewhere before this window selects it; the other way round
        // this window would have the form and the other one the notice.
        std::unique_ptr<HomeView> other = openFourElsewhere(section, inPopout, otherGuard);
        // In the pop-out case there is no second window to look at.
        if (other)
            QCOMPARE(other->detailContent(), (DetailContent{Kind::EditForm, 4}));
        clickSection(section);
        selectFour(home.get(), section);
        QCOMPARE(home->detailContent(),
                 (DetailContent{inPopout ? Kind::PopoutNotice : Kind::OtherWindowNotice, 4}));
        auto *notice = qobject_cast<EmptyStateView *>(home->detailColumn());
        QVERIFY(notice);
        QCOMPARE(notice->title(), title);
        QCOMPARE(notice->systemImage(), QStringLiteral("macwindow.on.rectangle"));
        QCOMPARE(notice->description(), description);

        // Once the other window lets go, the form is built here.
        if (inPopout)
            tracker->markClosed(QStringLiteral("post"), 4);
        else
            other.reset();
        // Checked without waiting, since letting go must bring the form back at once. The
        // selection of id 4 was kept all along.
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 4}));
        QVERIFY(qobject_cast<PlaceholderFormView *>(home->detailColumn()));
    }

    void editFormIsRebuiltOnlyForAnotherItem()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        auto *episodes = home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes);
        episodes->setSelected(episode(7, QStringLiteral("Before")));
        QPointer<QWidget> form = home->detailColumn();

        // The id is the same and only the title differs, as after a list re-read. The form object
        // must stay, or whatever was typed into it would be lost.
        episodes->setSelected(episode(7, QStringLiteral("Re-read copy")));
        QCOMPARE(home->detailColumn(), form.data());

        // Another id is another item, so a new form is built for 8.
        episodes->setSelected(episode(8));
        QVERIFY(home->detailColumn() != form.data());
        QCOMPARE(qobject_cast<PlaceholderFormView *>(home->detailColumn())->itemId(), std::optional<qint64>(8));
    }

    // The create form has no identity of its own: it lives while create mode
    // lasts, whatever the selection does meanwhile.
    void createFormLivesWhileCreateModeLasts()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        auto *episodes = home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes);
        episodes->setCreating(true);
        QPointer<QWidget> form = home->detailColumn();
        QVERIFY(qobject_cast<PlaceholderFormView *>(form));
        // Selecting an episode, entering create mode again and clearing the selection each notify
        // the window, yet the form must stay the same object. Create mode goes before the
        // selection in deciding what is shown.
        episodes->setSelected(episode(7));
        episodes->setCreating(true);
        episodes->clearSelection();
        QCOMPARE(home->detailColumn(), form.data());
        QCOMPARE(home->detailContent().kind, Kind::CreateForm);
    }

    // Presses the placeholder form's buttons and checks that each writes just its own part of the
    // section's state: create mode, the refresh id or the selection.
    void formCallbacksWriteOneValueEach()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::PodcastEpisodes);
        auto *episodes = home->state<PodcastEpisode>(SidebarItem::PodcastEpisodes);
        // Searches the column that is there at the time of the call, because the form is replaced
        // between the steps. It gives null for a button the form does not have.
        const auto button = [this](const char *name) {
            return home->detailColumn()->findChild<QPushButton *>(QString::fromLatin1(name));
        };

        // Create mode: save and close end creating; there is no delete.
        episodes->setSelected(episode(7));
        episodes->setCreating(true);
        QCOMPARE(home->detailContent().kind, Kind::CreateForm);
        QVERIFY(!button("deleteButton"));
        button("saveButton")->click();
        QVERIFY(!episodes->isCreating());
        // Saving a new item names no row to re-read, unlike saving in edit mode below.
        QVERIFY(!episodes->refreshId());
        QCOMPARE(home->detailContent(), (DetailContent{Kind::EditForm, 7})); // back to the selected item

        // Edit mode: save asks the list to re-read the row and keeps the form.
        QPointer<QWidget> form = home->detailColumn();
        button("saveButton")->click();
        QCOMPARE(episodes->refreshId(), std::optional<qint64>(7));
        QCOMPARE(episodes->selectedId(), std::optional<qint64>(7));
        QCOMPARE(home->detailColumn(), form.data());

        // Delete clears the selection: the section's empty state.
        button("deleteButton")->click();
        QVERIFY(!episodes->selectedId());
        // The 7 left by the save before is still there: deleting clears the selection and does not
        // touch the refresh id.
        QCOMPARE(episodes->refreshId(), std::optional<qint64>(7));
        QCOMPARE(detailEmptyState()->title(), QStringLiteral("No Episode Selected"));
        QCOMPARE(detailEmptyState()->description(), QStringLiteral("Select an episode from the list or create a new one"));

        // Closing is tried on a newly selected episode, since the delete before left no form to
        // close.
        episodes->setSelected(episode(8));
        button("closeButton")->click();
        QTRY_VERIFY(!episodes->selectedId());
    }

    // The buttons present show which callbacks a form was given: a user's form has save and close
    // but no delete, and an order's has none at all.
    void usersAndOrdersTakeFewerCallbacks()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::Users);
        auto *users = home->state<WebsiteUser>(SidebarItem::Users);
        users->setSelected(withId<WebsiteUser>(9));
        QWidget *form = home->detailColumn();
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("deleteButton")));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(users->refreshId(), std::optional<qint64>(9));
        // Close clears the selection, so the column is replaced and the form pointer from above is
        // not used after this.
        home->detailColumn()->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QVERIFY(!users->selectedId());
        QCOMPARE(detailEmptyState()->title(), QStringLiteral("No User Selected"));

        clickSection(SidebarItem::Orders);
        home->state<Order>(SidebarItem::Orders)->setSelected(withId<Order>(4));
        QVERIFY(home->detailColumn()->findChildren<QPushButton *>().isEmpty());
    }

    void hiddenColumnStaysHiddenAcrossTwoColumnSections()
    {
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::Posts);
        auto *splitter = home->findChild<QSplitter *>(QStringLiteral("homeSplitter"));
        // Index 1 is the middle column, and a size of 0 hides it as if the user had dragged it
        // shut. The check that follows makes sure the splitter accepted this before the section
        // changes.
        splitter->setSizes({240, 0, 900});
        QCOMPARE(splitter->sizes().at(1), 0);
        // Media takes the window to two columns and the next section comes after it. New sizes
        // worked out on the way must not open the hidden column again.
        clickSection(SidebarItem::Media);
        QVERIFY(!home->isThreeColumn());
        clickSection(SidebarItem::ShippingOptions);
        QCOMPARE(splitter->sizes().at(1), 0);
    }

    // Switching between sections with and without a detail column leaves the
    // sidebar as wide as it was, whether the user has dragged it or not.
    void sidebarKeepsItsWidthAcrossSections_data()
    {
        QTest::addColumn<int>("dragged");
        // Stands for not dragged at all: the test then leaves the splitter's sizes alone.
        QTest::newRow("as opened") << 0;
        QTest::newRow("dragged narrower") << 225;
        QTest::newRow("dragged wider") << 270;
    }

    void sidebarKeepsItsWidthAcrossSections()
    {
        QFETCH(int, dragged);
        makeHome(TestWebsites::everySection);
        clickSection(SidebarItem::Posts);
        auto *splitter = home->findChild<QSplitter *>(QStringLiteral("homeSplitter"));
        if (dragged) {
            QList<int> sizes = splitter->sizes();
            // The middle column takes up the difference, so the total stays the same. If the
            // sidebar is 240 wide, dragging to 225 adds 15 there and dragging to 270 takes 30
            // away. This comes first because it needs the old sidebar width.
            sizes[1] += sizes[0] - dragged;
            sizes[0] = dragged;
            splitter->setSizes(sizes);
        }
        // Read back and not taken from dragged, because the splitter may hold a column to its
        // limits.
        const int width = splitter->sizes().at(0);
        // Leaves and enters the two-column layout twice, so a drift that adds up with each change
        // shows as well.
        for (const SidebarItem item : {SidebarItem::Media, SidebarItem::Tags, SidebarItem::Media, SidebarItem::Posts}) {
            clickSection(item);
            QCOMPARE(splitter->sizes().at(0), width);
            // The splitter's own figure and the real width of the widget are both compared.
            QCOMPARE(splitter->widget(0)->width(), width);
        }
    }

    // At the smallest size the window allows, every column keeps the width it
    // needs: nothing is cut and nothing scrolls sideways.
    void smallestWindowCutsNothing_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<SidebarItem>("section");
        QTest::newRow("three columns") << TestWebsites::everySection << SidebarItem::Tags;
        QTest::newRow("two columns") << TestWebsites::everySection << SidebarItem::Media;
    }

    void smallestWindowCutsNothing()
    {
        QFETCH(QString, flags);
        QFETCH(SidebarItem, section);
        makeHome(flags);
        clickSection(section);
        // Gives the Tags section a form to fit into the detail column. In the row for Media it has
        // no effect on what is shown.
        home->state<Tag>(SidebarItem::Tags)->setSelected(withId<Tag>(3));
        home->resize(home->minimumSize());
        // The window system may apply a new size later, so it is waited for here and after the
        // second resize.
        QTRY_COMPARE(home->size(), home->minimumSize());
        // The smallest size follows from the columns' needs, and this keeps it from growing past
        // 1000 by 600 as they change.
        QVERIFY(home->width() <= 1000);
        QVERIFY(home->height() <= 600);
        auto *splitter = home->findChild<QSplitter *>(QStringLiteral("homeSplitter"));
        for (int index = 0; index < splitter->count(); ++index) {
            QWidget *column = splitter->widget(index);
            // With two columns the detail host is hidden and its width says nothing.
            if (!column->isVisible())
                continue;
            // The size hint is what the content needs, the minimum width is what was set on the
            // column; either one can be the larger.
            QVERIFY2(column->width() >= column->minimumSizeHint().width(), qPrintable(column->objectName()));
            QVERIFY2(column->width() >= column->minimumWidth(), qPrintable(column->objectName()));
        }
        QVERIFY(splitter->widget(0)->width() >= Theme::sidebarMinimumWidth);
        // The form sits inside the host, so the host being wide enough does not yet show that the
        // form was laid out to that width.
        if (home->isThreeColumn())
            QTRY_VERIFY(home->detailColumn()->width()
                        >= home->findChild<QWidget *>(QStringLiteral("detailColumnHost"))->minimumWidth());
        // The sidebar and list give up width before the detail column does.
        home->resize(1400, 800);
        QTRY_COMPARE(home->width(), 1400);
        // In a wide window the extra room must not go to the sidebar beyond its maximum.
        QVERIFY(splitter->widget(0)->width() <= Theme::sidebarMaximumWidth);
    }

    void editProfileOpensTheSheet()
    {
        makeHome(QStringLiteral("p"));
        auto *menuButton = home->findChild<AccountMenuButton *>(QStringLiteral("accountMenuButton"));
        // Triggers the action found by its object name without opening the menu, which would
        // otherwise wait for input.
        for (QAction *action : menuButton->menu()->actions()) {
            if (action->objectName() == QLatin1String("editProfileAction"))
                action->trigger();
        }
        QVERIFY(home->showingProfileSheet());
        auto *sheet = home->findChild<QDialog *>(QStringLiteral("profileSheet"));
        // The pointer is tested first, so a missing sheet fails the check and is not dereferenced.
        QTRY_VERIFY(sheet && sheet->isVisible());
        sheet->reject();
        // Dismissing the sheet must lower the window's flag at once, or the window would go on
        // counting it as open.
        QVERIFY(!home->showingProfileSheet());
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("smallest");
        // Where the selected post is open besides: nowhere, "popout" or "main" (another main window).
        QTest::addColumn<QString>("openElsewhere");
        // An empty string is what pictures() takes for not open elsewhere.
        const QString nowhere;
        QTest::newRow("every section") << TestWebsites::everySection << "home-every-section.png" << false << false
                                       << nowhere;
        QTest::newRow("media only") << "M" << "home-media-only.png" << false << false << nowhere;
        QTest::newRow("every section, dark") << TestWebsites::everySection << "home-every-section-dark.png" << true
                                             << false << nowhere;
        QTest::newRow("smallest") << TestWebsites::everySection << "home-smallest.png" << false << true << nowhere;
        QTest::newRow("smallest, dark") << TestWebsites::everySection << "home-smallest-dark.png" << true << true
                                        << nowhere;
        // Two places, two palettes and two sizes give eight notice pictures besides the five
        // above. The name serves as row name and file name, for example
        // home-notice-main-dark-smallest.png.
        for (const QString elsewhere : {QStringLiteral("popout"), QStringLiteral("main")}) {
            for (const bool dark : {false, true}) {
                for (const bool smallest : {false, true}) {
                    const QString name = QStringLiteral("home-notice-%1%2%3.png")
                                             .arg(elsewhere, dark ? QStringLiteral("-dark") : QString(),
                                                  smallest ? QStringLiteral("-smallest") : QString());
                    QTest::newRow(qPrintable(name))
                        << TestWebsites::everySection << name << dark << smallest << elsewhere;
                }
            }
        }
    }

    // Pictures of the window for reviewers, kept with the test results.
    void pictures()
    {
        QFETCH(QString, flags);
        QFETCH(QString, file);
        QFETCH(bool, dark);
        QFETCH(bool, smallest);
        QFETCH(QString, openElsewhere);
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        // Set before the window is built, so its widgets are created in the dark colours; the
        // scope guard restores the old palette even if a check fails.
        if (dark)
            QApplication::setPalette(TestPalettes::dark());
        makeHome(flags, QStringLiteral("Larkspindle Demo"));
        // Declared ahead of the second window so that it is destroyed after it.
        UnsavedChangesManager otherGuard;
        std::unique_ptr<HomeView> other;
        if (!openElsewhere.isEmpty()) {
            // Opened elsewhere first, so this window comes second and shows the notice that the
            // picture is about.
            other = openFourElsewhere(SidebarItem::Posts, openElsewhere == QStringLiteral("popout"), otherGuard);
            clickSection(SidebarItem::Posts);
            selectFour(home.get(), SidebarItem::Posts);
            QVERIFY(qobject_cast<EmptyStateView *>(home->detailColumn()));
            QTRY_VERIFY(home->detailColumn()->isVisible() && home->listColumn()->isVisible());
            if (!smallest) {
                // Larger than the 1200 by 800 from makeHome(), for the notice pictures at normal
                // size.
                home->resize(1400, 900);
                QTRY_COMPARE(home->size(), QSize(1400, 900));
            }
        }
        if (smallest) {
            // Without a notice, tag 3 is opened so that the smallest picture has a filled detail
            // column. The notice pictures already have Posts with the notice in place.
            if (openElsewhere.isEmpty()) {
                home->state<Tag>(SidebarItem::Tags)->setSelected(withId<Tag>(3));
                clickSection(SidebarItem::Tags);
            }
            home->resize(home->minimumSize());
            QTRY_COMPARE(home->size(), home->minimumSize());
            // Waits until the layout has caught up with the new size, so the picture does not
            // catch the columns halfway.
            QTRY_VERIFY(home->detailColumn()->width()
                        >= home->findChild<QWidget *>(QStringLiteral("detailColumnHost"))->minimumWidth());
        }
        // Relative to the directory the test runs in. An existing directory is fine, and the file
        // type follows from the .png ending.
        QDir().mkpath(QStringLiteral("artifacts"));
        const QString path = QDir(QStringLiteral("artifacts")).filePath(file);
        QVERIFY(home->grab().save(path));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it for its meta-object code to be compiled in.
LARKSPINDLE_TEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
