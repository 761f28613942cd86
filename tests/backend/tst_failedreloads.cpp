// A reload of a list that fails shows the "Error" view in place of the rows
// it still holds, in every list column of the home window and in every screen
// of its own. The selection and the open form, with what was typed into it,
// stay as they were, and the next load brings the rows back.
#include "components/form/FormController.h"
#include "components/list/ListColumnBase.h"
#include "components/widgets/EmptyStateView.h"
#include "services/AuthManager.h"
#include "support/DarkPalette.h"
#include "support/PostFixtures.h"
#include "support/ScreenPictures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "support/TestMain.h"
#include "views/events/EventsView.h"
#include "views/home/HomeView.h"
#include "views/options/OptionSplitViews.h"
#include "views/orders/OrderListView.h"
#include "views/orders/OrdersView.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/posts/PostsView.h"
#include "views/products/ProductsView.h"
#include "views/tags/TagsView.h"
#include "views/testimonials/TestimonialsView.h"
#include "views/users/UsersView.h"

#include <QAbstractSpinBox>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace SectionTestHelpers;
using Content = ListColumnBase::Content;

namespace {

// Takes list columns through a first load, a chosen row, typed text, a failed reload and a good
// one, all against the test backend. A name from a _data slot goes to make(), which builds the
// window and returns a Shown; the test bodies then reach the column and detail through its
// functions, so the same steps serve home sections and separate screens. Faults are set on
// DevBackend by path, shortly before the reload they are meant for, so earlier loads must have
// ended by then. The fixture's guard holds the unsaved-changes state, and both test bodies reset
// it at their end.
constexpr qint64 bakery = 1;

// What a case is tried on: the window, its list column, what its detail column
// shows and the path its rows are read from.
struct Shown {
    // Owns the window. The functions below capture a raw pointer to it, so they can be called only
    // while this Shown lives.
    std::unique_ptr<QWidget> window;
    // A function rather than a pointer, since the tests poll it until it gives a column that is
    // done loading; a null result just means another try.
    std::function<ListColumnBase *()> column;
    // Empty for a screen without a detail column. Test it before calling, because calling an empty
    // std::function throws.
    std::function<QWidget *()> detail;
    // Also the path the fault is injected on, so it has to match the request the list really
    // sends.
    QString rowsPath;
};

// Takes ownership of view. Screen must offer column(), whose result can be cast to ListColumnBase,
// and detail(); a view of another shape is put together by hand in make(), as the orders screen
// is.
template<class Screen>
Shown screen(Screen *view, const QString &rowsPath)
{
    return {std::unique_ptr<QWidget>(view), [view] { return static_cast<ListColumnBase *>(view->column()); },
            [view] { return view->detail(); }, rowsPath};
}

// The page the stack is showing now, whatever content() reports. The column must hold a stack
// named listContent, because the lookup is not checked.
QWidget *page(ListColumnBase *column)
{
    return column->findChild<QStackedWidget *>(QStringLiteral("listContent"))->currentWidget();
}

// Row number of the first selected row, or -1 when nothing is selected.
int highlightedRow(ListColumnBase *column)
{
    const QModelIndexList rows = column->listView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The form's first text field that takes typing.
QLineEdit *typableField(QWidget *form)
{
    for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
        // isVisible() is also false for a field inside a hidden parent. The parent check leaves
        // out the inner editor of spin boxes and date fields, whose validation would refuse plain
        // words.
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly()
            && !qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
            return field;
    }
    // No field fits yet; the caller polls until one does.
    return nullptr;
}

// Waits up to 15 seconds for the form in detail to finish its loads, and returns false on timeout.
// The controller is looked up anew on each pass, so one created late is still found; a null detail
// simply runs out the time.
bool formLoaded(QWidget *detail)
{
    return QTest::qWaitFor(
        [detail] {
            auto *form = detail ? detail->findChild<FormController *>() : nullptr;
            return form && !form->isWaitingForLoads();
        },
        15000);
}

} // namespace

// Qt Test runs the private slots: init() before each data row, and a slot ending in _data to
// supply the rows of the slot it is named after. The helpers above them are not slots, so they are
// not run as tests.
class FailedReloadsTest : public SignedInTest
{
    Q_OBJECT

    Shown home(SidebarItem item, const QString &rowsPath)
    {
        const AuthState session = fixture->authManager()->authState();
        auto *view = new HomeView(fixture->environment(), session.user(), session.websiteWithPermission());
        view->resize(1400, 860);
        // The home window is shown here, before its section is asked for, while the separate
        // screens leave make() hidden and are shown by the test body.
        view->show();
        view->requestSectionChange(item);
        // Both functions ask the window again at each call, so they follow the section change
        // instead of holding on to an earlier column.
        return {std::unique_ptr<QWidget>(view), [view] { return columnIn(view->listColumn()); },
                [view] { return view->detailColumn(); }, rowsPath};
    }

    // Turns a data row's name into a window with its accessors. The names must match those in the
    // _data slots letter for letter; an unknown one falls through to an empty Shown, which the
    // callers catch by checking window.
    Shown make(const QString &name)
    {
        const Website website = fixture->website(bakery);
        const ViewEnvironment environment = fixture->environment();
        if (name == u"home posts")
            return home(SidebarItem::Posts, QStringLiteral("/rest/v1/posts"));
        if (name == u"home products")
            return home(SidebarItem::Products, QStringLiteral("/rest/v1/products"));
        if (name == u"home variants")
            return home(SidebarItem::ProductVariants, QStringLiteral("/rest/v1/product_variants"));
        if (name == u"home shipping options")
            return home(SidebarItem::ShippingOptions, QStringLiteral("/rest/v1/shipping_options"));
        if (name == u"home events")
            return home(SidebarItem::Events, QStringLiteral("/rest/v1/events"));
        if (name == u"home episodes")
            return home(SidebarItem::PodcastEpisodes, QStringLiteral("/rest/v1/podcast_episodes"));
        if (name == u"home tags")
            return home(SidebarItem::Tags, QStringLiteral("/rest/v1/tags"));
        if (name == u"home testimonials")
            return home(SidebarItem::Testimonials, QStringLiteral("/rest/v1/testimonials"));
        if (name == u"home users")
            return home(SidebarItem::Users, QStringLiteral("/rest/v1/rpc/get_website_users"));
        if (name == u"home orders")
            return home(SidebarItem::Orders, QStringLiteral("/rest/v1/orders"));
        if (name == u"posts screen")
            return screen(new PostsView(website, environment), QStringLiteral("/rest/v1/posts"));
        if (name == u"products screen")
            return screen(new ProductsView(website, environment), QStringLiteral("/rest/v1/products"));
        if (name == u"variants screen")
            return screen(new ProductVariantsView(website, environment), QStringLiteral("/rest/v1/product_variants"));
        if (name == u"shipping options screen")
            return screen(new ShippingOptionsView(website, environment), QStringLiteral("/rest/v1/shipping_options"));
        if (name == u"events screen")
            return screen(new EventsView(website, environment), QStringLiteral("/rest/v1/events"));
        if (name == u"episodes screen")
            return screen(new PodcastEpisodesView(website, environment), QStringLiteral("/rest/v1/podcast_episodes"));
        if (name == u"tags screen")
            return screen(new TagsView(website, environment), QStringLiteral("/rest/v1/tags"));
        if (name == u"testimonials screen")
            return screen(new TestimonialsView(website, environment), QStringLiteral("/rest/v1/testimonials"));
        if (name == u"users screen")
            return screen(new UsersView(website, environment), QStringLiteral("/rest/v1/rpc/get_website_users"));
        // This view offers list() instead of column() and gets no detail function. The nullptr
        // makes detail empty, so the test skips choosing a row and typing.
        if (name == u"orders screen") {
            auto *orders = new OrdersView(website);
            return {std::unique_ptr<QWidget>(orders), [orders] { return static_cast<ListColumnBase *>(orders->list()); },
                    nullptr, QStringLiteral("/rest/v1/orders")};
        }
        return {};
    }

    // Reloads as the user does where the list has a refresh button, and
    // waits for the load to end.
    static bool reload(ListColumnBase *column)
    {
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        auto *refresh = column->findChild<QToolButton *>(QStringLiteral("refreshButton"));
        if (refresh && refresh->isVisible())
            refresh->click();
        else
            column->reload();
        // True means that the load ended, not that it succeeded: the signal comes after a failed
        // load too, so callers check errorMessage() or content(). wait() counts only a signal that
        // arrives while it waits, so the load has to end from the event loop, not inside the call
        // that starts it.
        return finished.wait(15000);
    }

private slots:
    void init()
    {
        // This init() stands in for the base class's one, so that has to be called here, before
        // the insert adds to the data.
        SignedInTest::init();
        // The bakery has one episode of its own; the lists are tried with two.
        PostFixtures::insert(QStringLiteral("podcast_episodes"),
                             {QJsonObject{{QStringLiteral("slug"), QStringLiteral("proofing")},
                                          {QStringLiteral("title"), QStringLiteral("Proofing")},
                                          {QStringLiteral("episode_number"), 2},
                                          {QStringLiteral("website_id"), bakery}}});
    }

    void failedReloadShowsTheErrorInPlaceOfTheRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        for (const char *name :
             {"home posts", "home products", "home variants", "home shipping options", "home events",
              "home episodes", "home tags", "home testimonials", "home users", "home orders", "posts screen",
              "products screen", "variants screen", "shipping options screen", "events screen", "episodes screen",
              "tags screen", "testimonials screen", "users screen", "orders screen"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        // The same in the dark palette.
        QTest::newRow("home posts, dark") << QStringLiteral("home posts") << true;
        // The row's label carries "dark", but the value stays the plain name that make() knows.
        // With the 20 names above, the two dark rows make 22 runs.
        QTest::newRow("posts screen, dark") << QStringLiteral("posts screen") << true;
    }

    void failedReloadShowsTheErrorInPlaceOfTheRows()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        // Declared before the window, so the window is built under this palette and destroyed
        // before the scope ends.
        const PaletteScope palette(dark);
        Shown shown = make(name);
        QVERIFY(shown.window);
        shown.window->resize(1400, 860);
        shown.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.window.get()));
        ListColumnBase *column = nullptr;
        // The assignment is part of the polled condition: column is fetched again on each try and
        // keeps the last value once the wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((column = shown.column()) && !column->isLoading(), 15000);
        QCOMPARE(column->content(), Content::Rows);
        const int rowCount = column->listView()->model()->rowCount();
        // Row index 1 is clicked below, so a single row would not do.
        QVERIFY(rowCount > 1);

        // A row chosen, and something typed into its form.
        QPointer<QWidget> detail;
        // A QPointer turns null when its widget is destroyed. A detail that is still set after the
        // reload, and equal to what the window shows, is therefore the same form and not a rebuilt
        // one.
        QPointer<QLineEdit> field;
        QString typed;
        if (shown.detail) {
            clickRow(column->listView(), 1);
            QTRY_VERIFY_WITH_TIMEOUT((detail = shown.detail()) && detail->objectName() != u"detailEmptyState",
                                     10000);
            // A detail without a form controller gets no typing; field stays null and the text
            // checks further down are skipped.
            if (detail->findChild<FormController *>()) {
                // The form takes typing once it has loaded its row and is shown.
                QVERIFY(formLoaded(detail));
                QTRY_VERIFY_WITH_TIMEOUT((field = typableField(detail)), 10000);
                field->setFocus();
                // Moves the cursor to the end and drops any selection, so the keys add to the text
                // instead of replacing it: "Rye" would become "Rye typed".
                field->end(false);
                QTest::keyClicks(field, QStringLiteral(" typed"));
                typed = field->text();
                // Fails here if the field cut or refused some of the keys, before the text is used
                // for comparison.
                QVERIFY(typed.endsWith(u" typed"));
            }
            QCOMPARE(highlightedRow(column), 1);
        }
        // True for a home section whose form took typing, in either palette, since the dark row
        // also passes "home posts". The guard is checked for those runs alone.
        const bool guarded = name.startsWith(u"home") && field;
        if (guarded)
            QTRY_VERIFY(fixture->guard()->hasUnsavedChanges());

        // Set after the form has loaded, so that the form's own reads cannot use up the fault. One
        // reload spends it: the second reload below succeeds without anything being cleared.
        DevBackend::injectFault(QStringLiteral("*"), shown.rowsPath, 503);
        QVERIFY(reload(column));
        // Shows that the list's request really met the fault; a wrong rowsPath would leave it
        // unused.
        QVERIFY(DevBackend::unusedFaults().isEmpty());

        // The error view in place of the rows the column still holds.
        QVERIFY(column->errorMessage());
        QCOMPARE(column->content(), Content::Error);
        // content() is the column's own account of its state; this looks at the widget actually on
        // display.
        auto *error = qobject_cast<EmptyStateView *>(page(column));
        QVERIFY(error);
        QCOMPARE(error->objectName(), QStringLiteral("errorState"));
        QVERIFY(error->isVisible());
        QVERIFY(!column->listView()->isVisible());
        QCOMPARE(error->title(), QStringLiteral("Error"));
        QCOMPARE(error->description(), *column->errorMessage());
        // The view is hidden but its model keeps its rows: if 2 were loaded before the fault, 2
        // are still there.
        QCOMPARE(column->listView()->model()->rowCount(), rowCount);
        // The chosen row and its form, with what was typed, as they were.
        if (shown.detail) {
            QVERIFY(detail);
            QCOMPARE(shown.detail(), detail.data());
        }
        if (field)
            QCOMPARE(field->text(), typed);
        if (guarded)
            QVERIFY(fixture->guard()->hasUnsavedChanges());

        // The next load brings the rows back, the chosen one highlighted.
        QVERIFY(reload(column));
        QVERIFY(!column->errorMessage());
        QCOMPARE(column->content(), Content::Rows);
        QVERIFY(column->listView()->isVisible());
        QCOMPARE(column->listView()->model()->rowCount(), rowCount);
        if (shown.detail) {
            // Compared by position, so the reloaded rows must also come back in an order that
            // keeps the chosen one second.
            QCOMPARE(highlightedRow(column), 1);
            QCOMPARE(shown.detail(), detail.data());
        }
        if (field)
            QCOMPARE(field->text(), typed);
        fixture->guard()->reset();
    }

    void picturesOfAFailedReload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        // Names added here need a detail column with a form, because the body calls shown.detail()
        // without testing it first. Two names in two palettes at two sizes give eight pictures.
        for (const char *name : {"home posts", "posts screen"}) {
            QTest::addRow("%s, light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, dark", name) << QString::fromLatin1(name) << true;
        }
    }

    // The "Error" view in place of the rows, beside the open row's form, at a
    // small and a large size.
    void picturesOfAFailedReload()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Shown shown = make(name);
        QVERIFY(shown.window);
        shown.window->show();
        ListColumnBase *column = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((column = shown.column()) && !column->isLoading(), 15000);
        clickRow(column->listView(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown.detail() && shown.detail()->objectName() != u"detailEmptyState", 10000);
        // Without this wait the picture could catch the form still loading.
        QVERIFY(formLoaded(shown.detail()));
        DevBackend::injectFault(QStringLiteral("*"), shown.rowsPath, 503);
        QVERIFY(reload(column));
        QCOMPARE(column->content(), Content::Error);
        // One failed reload serves both sizes; the window is resized with the error view already
        // in place.
        for (const QSize size : {QSize(1000, 640), QSize(1400, 860)}) {
            shown.window->resize(size);
            // "home posts" at 1000 wide in dark gives failed-reload-home-posts-1000-dark.png. The
            // height is not in the name, so sizes of equal width would share a file. replace()
            // changes its string in place, hence the copy of name.
            QVERIFY(ScreenPictures::save(*shown.window, QStringLiteral("failed-reload-%1-%2-%3.png")
                                                            .arg(QString(name).replace(u' ', u'-'))
                                                            .arg(size.width())
                                                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        fixture->guard()->reset();
    }
};

LARKSPINDLE_TEST_MAIN(FailedReloadsTest)
#include "tst_failedreloads.moc"
