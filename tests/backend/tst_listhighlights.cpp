// The home window's posts, products, variants, shipping options, events,
// episodes, tags and testimonials columns hold the open record whole: a
// reload that brings the open row back with a field changed elsewhere
// highlights no row, its badges keep their plain look, the open form stays,
// and the keys move on from that row, not from the top of the list. The
// sections' screens of their own highlight the row with the open record's id.
// Choosing that row again asks about the form's edits; "Discard" drops them
// and reads the row again, and the form takes input once the row is shown.
#include "backend/Query.h"
#include "components/list/ListColumnBase.h"
#include "components/list/ListColumnModel.h"
#include "components/form/ContentFormView.h"
#include "components/form/FormController.h"
#include "components/form/ImageField.h"
#include "services/UnsavedChangesManager.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PaintedText.h"
#include "support/PostFixtures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "views/events/EventsView.h"
#include "views/home/HomeView.h"
#include "views/options/OptionSplitViews.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/posts/PostsView.h"
#include "views/products/ProductsView.h"
#include "views/tags/TagsView.h"
#include "views/testimonials/TestimonialsView.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

constexpr qint64 bakery = 1;

// What a case is tried on: the window, its list column and what its detail column shows.
struct Shown {
    std::unique_ptr<QWidget> window;
    std::function<ListColumnBase *()> column;
    std::function<QWidget *()> detail;
};

template<class Screen>
Shown screen(Screen *view)
{
    return {std::unique_ptr<QWidget>(view), [view] { return static_cast<ListColumnBase *>(view->column()); },
            [view] { return view->detail(); }};
}

int highlightedRow(ListColumnBase *column)
{
    const QModelIndexList rows = column->listView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The colours of every badge reading `text` as the list paints it now.
QList<QColor> badgeColours(ListColumnBase *column, const QString &text)
{
    QList<QColor> colours;
    for (const PaintedText &painted : paintedTexts(*column->listView()->viewport())) {
        if (painted.text == text)
            colours.append(painted.color);
    }
    return colours;
}

// The readings of one row of `table` in the request log, by its id.
QList<QJsonObject> rowReads(const QString &table, qint64 id)
{
    QList<QJsonObject> reads;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QLatin1String("method")).toString() == u"GET"
            && request.value(QLatin1String("path")).toString() == QStringLiteral("/rest/v1/") + table
            && request.value(QLatin1String("query")).toString().split(QLatin1Char('&')).contains(
                QStringLiteral("id=eq.%1").arg(id)))
            reads.append(request);
    }
    return reads;
}

} // namespace

class ListHighlightsTest : public SignedInTest
{
    Q_OBJECT

    Shown home(SidebarItem item)
    {
        const AuthState session = fixture->authManager()->authState();
        auto *view = new HomeView(fixture->environment(), session.user(), session.websiteWithPermission());
        view->requestSectionChange(item);
        return {std::unique_ptr<QWidget>(view), [view] { return SectionTestHelpers::columnIn(view->listColumn()); },
                [view] { return view->detailColumn(); }};
    }

    // A home screen ("home products", "home posts"), shown wide, with its second row's form open.
    struct OpenForm
    {
        Shown shown;
        ListColumnBase *column = nullptr;
        ContentFormView *form = nullptr;
    };

    OpenForm openSecondRow(const QString &name)
    {
        OpenForm open{make(name)};
        open.shown.window->resize(1400, 860);
        open.shown.window->show();
        if (!QTest::qWaitFor([&open] { return (open.column = open.shown.column()) && !open.column->isLoading(); },
                             15000))
            return open;
        SectionTestHelpers::clickRow(open.column->listView(), 1);
        QTest::qWaitFor([&open] { return (open.form = qobject_cast<ContentFormView *>(open.shown.detail())); }, 10000);
        return open;
    }

    Shown make(const QString &name)
    {
        const Website website = fixture->website(bakery);
        const ViewEnvironment environment = fixture->environment();
        if (name == u"home products")
            return home(SidebarItem::Products);
        if (name == u"home variants")
            return home(SidebarItem::ProductVariants);
        if (name == u"home shipping options")
            return home(SidebarItem::ShippingOptions);
        if (name == u"home events")
            return home(SidebarItem::Events);
        if (name == u"home episodes")
            return home(SidebarItem::PodcastEpisodes);
        if (name == u"home posts")
            return home(SidebarItem::Posts);
        if (name == u"home tags")
            return home(SidebarItem::Tags);
        if (name == u"home testimonials")
            return home(SidebarItem::Testimonials);
        if (name == u"products screen")
            return screen(new ProductsView(website, environment));
        if (name == u"variants screen")
            return screen(new ProductVariantsView(website, environment));
        if (name == u"shipping options screen")
            return screen(new ShippingOptionsView(website, environment));
        if (name == u"events screen")
            return screen(new EventsView(website, environment));
        if (name == u"episodes screen")
            return screen(new PodcastEpisodesView(website, environment));
        if (name == u"posts screen")
            return screen(new PostsView(website, environment));
        if (name == u"tags screen")
            return screen(new TagsView(website, environment));
        if (name == u"testimonials screen")
            return screen(new TestimonialsView(website, environment));
        return {};
    }

private slots:
    void init()
    {
        SignedInTest::init();
        // Every list is tried with three rows: the bakery has three posts,
        // products and tags, two variants, shipping options, events and
        // testimonials, and one episode.
        PostFixtures::insert(QStringLiteral("product_variants"),
                             {QJsonObject{{"title", "Medium"}, {"website_id", bakery}}});
        PostFixtures::insert(QStringLiteral("shipping_options"),
                             {QJsonObject{{"title", "Express"}, {"website_id", bakery}}});
        PostFixtures::insert(QStringLiteral("events"),
                             {QJsonObject{{"slug", "rye-week"}, {"title", "Rye week"}, {"website_id", bakery},
                                          {"posted_by_user_id", 1}, {"start_date", "2025-07-01T10:00:00Z"}}});
        PostFixtures::insert(QStringLiteral("podcast_episodes"),
                             {QJsonObject{{"slug", "proofing"}, {"title", "Proofing"}, {"episode_number", 2},
                                          {"website_id", bakery}},
                              QJsonObject{{"slug", "starters"}, {"title", "Starters"}, {"episode_number", 3},
                                          {"website_id", bakery}}});
        PostFixtures::insert(QStringLiteral("testimonials"),
                             {QJsonObject{{"the_testimonial", "Crusty and warm."}, {"first_name", "Lee"},
                                          {"date", "2025-04-01T00:00:00Z"}, {"website_id", bakery}}});
    }

    void openRowChangedElsewhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("byRecord");
        struct Section {
            const char *name;
            const char *table;
            const char *changed;
            // A badge the open row shows (none: "").
            const char *badge;
        };
        const QList<Section> sections = {{"posts", "posts", "excerpt", "Draft"},
                                         {"products", "products", "description", "Sold out"},
                                         {"variants", "product_variants", "description", ""},
                                         {"shipping options", "shipping_options", "description", ""},
                                         {"events", "events", "description", "Draft"},
                                         {"episodes", "podcast_episodes", "description", ""},
                                         {"tags", "tags", "internal_description", ""},
                                         {"testimonials", "testimonials", "the_testimonial", ""}};
        for (const Section &section : sections)
            QTest::addRow("home %s", section.name)
                << QStringLiteral("home %1").arg(QLatin1String(section.name)) << QString::fromLatin1(section.table)
                << QString::fromLatin1(section.changed) << QString::fromLatin1(section.badge) << true;
        for (const Section &section : sections)
            QTest::addRow("%s screen", section.name)
                << QStringLiteral("%1 screen").arg(QLatin1String(section.name)) << QString::fromLatin1(section.table)
                << QString::fromLatin1(section.changed) << QString::fromLatin1(section.badge) << false;
    }

    // The second row is opened; another editor changes its description (or
    // what the section shows in its place) and the list is read again. Then
    // Down is pressed in the list.
    void openRowChangedElsewhere()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, changed);
        QFETCH(QString, badge);
        QFETCH(bool, byRecord);
        Shown shown = make(name);
        QVERIFY(shown.window);
        shown.window->resize(1400, 860);
        shown.window->show();
        ListColumnBase *column = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((column = shown.column()) && !column->isLoading(), 15000);
        QListView *view = column->listView();
        QCOMPARE(view->model()->rowCount(), 3);
        // Nothing is highlighted yet: every badge shows its plain look.
        const QList<QColor> plain = badge.isEmpty() ? QList<QColor>() : badgeColours(column, badge);
        QVERIFY(badge.isEmpty() || (!plain.isEmpty() && !plain.contains(QColor(Qt::white))));
        SectionTestHelpers::clickRow(view, 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown.detail() && shown.detail()->objectName() != u"detailEmptyState", 10000);
        const QPointer<QWidget> form = shown.detail();
        QCOMPARE(highlightedRow(column), 1);
        const qint64 openId = view->model()->index(1, 0).data(ListColumnModel::IdRole).toLongLong();
        const qint64 nextId = view->model()->index(2, 0).data(ListColumnModel::IdRole).toLongLong();

        Query change = fixture->service().from(table);
        change.update(QJsonObject{{changed, "Changed elsewhere."}}).eq(QStringLiteral("id"), openId);
        awaitTask(change.executeWithoutResult());
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QVERIFY(finished.wait(15000));
        QTRY_COMPARE(column->content(), ListColumnBase::Content::Rows);
        QCOMPARE(view->model()->index(1, 0).data(ListColumnModel::IdRole).toLongLong(), openId);
        // The open form stays with the copy it holds.
        QCOMPARE(shown.detail(), form.data());
        QCOMPARE(highlightedRow(column), byRecord ? -1 : 1);
        // A row shown as not selected paints its badges plain: white would not read on it.
        if (byRecord && !badge.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(badgeColours(column, badge), plain, 5000);

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedRow(column), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.detail() != form.data(), 10000);
        QCOMPARE(view->model()->index(2, 0).data(ListColumnModel::IdRole).toLongLong(), nextId);
    }

    void choosingTheOpenRowChangedElsewhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("imageField");
        QTest::addColumn<bool>("discard");
        // The products' second row and the events' third use a picture.
        for (const bool discard : {true, false}) {
            const char *answer = discard ? "Discard" : "Cancel";
            QTest::addRow("home products, %s", answer)
                << QStringLiteral("home products") << 1 << QStringLiteral("mainImageField") << discard;
            QTest::addRow("home events, %s", answer)
                << QStringLiteral("home events") << 2 << QStringLiteral("featuredImagePreview") << discard;
        }
    }

    // The user types into the open row's form; another editor deletes the
    // picture the row uses, so the reload brings the row back changed and
    // shows it as not selected. The user clicks it: "Discard Changes?".
    // "Discard" leaves no edits on screen: the form shows the row as the
    // chosen copy holds it, and what is typed next is asked about again.
    // "Cancel" keeps the typed text and the old copy.
    void choosingTheOpenRowChangedElsewhere()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, imageField);
        QFETCH(bool, discard);
        Shown shown = make(name);
        shown.window->resize(1400, 860);
        shown.window->show();
        UnsavedChangesManager *guard = fixture->environment().unsavedChangesManager;
        ListColumnBase *column = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((column = shown.column()) && !column->isLoading(), 15000);
        QListView *view = column->listView();
        SectionTestHelpers::clickRow(view, row);
        ContentFormView *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = qobject_cast<ContentFormView *>(shown.detail())), 10000);
        QVERIFY(SectionTestHelpers::awaitLoad(*form->formController()));
        ImageField *image = nullptr;
        for (ImageField *field : form->findChildren<ImageField *>()) {
            if (field->objectName() == imageField || field->findChild<QWidget *>(imageField))
                image = field;
        }
        QVERIFY(image);
        QTRY_VERIFY_WITH_TIMEOUT(image->media(), 10000);
        const qint64 mediaId = image->media()->id;
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        const QString stored = title->text();
        QTest::keyClicks(title, QStringLiteral(" typed"));
        QVERIFY(guard->hasUnsavedChanges());

        Query deletion = fixture->service().from(QStringLiteral("media"));
        deletion.remove().eq(QStringLiteral("id"), mediaId);
        awaitTask(deletion.executeWithoutResult());
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QVERIFY(finished.wait(15000));
        QCOMPARE(highlightedRow(column), -1);

        SectionTestHelpers::clickRow(view, row);
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = shown.window->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")))
                    && question->isVisible());
        FormController *controller = form->formController();
        QSignalSpy read(controller, &FormController::loadFinished);
        DevBackend::clearRequestLog();
        const QString answer = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        question->findChild<QPushButton *>(answer)->click();
        QTRY_VERIFY(!question->isVisible());
        // The same row's form stays either way.
        QCOMPARE(shown.detail(), form);
        if (!discard) {
            QCOMPARE(title->text(), stored + QStringLiteral(" typed"));
            QVERIFY(guard->hasUnsavedChanges());
            QCOMPARE(highlightedRow(column), -1);
            return;
        }
        QCOMPARE(title->text(), stored);
        QVERIFY(!guard->hasUnsavedChanges());
        QCOMPARE(highlightedRow(column), row);
        // The row is read again, from the moment of the "Discard".
        QVERIFY(controller->isLoading() || !read.isEmpty());
        QVERIFY(!read.isEmpty() || read.wait(10000));
        QCOMPARE(rowReads(name.section(QLatin1Char(' '), 1), *controller->itemId()).size(), 1);
        // As stored now: the picture is gone from it.
        QTRY_VERIFY_WITH_TIMEOUT(!image->media(), 10000);
        QCOMPARE(title->text(), stored);
        QVERIFY(!guard->hasUnsavedChanges());

        // What is typed from now on is guarded: a way out asks again.
        QTest::keyClicks(title, QStringLiteral(" again"));
        QVERIFY(guard->hasUnsavedChanges());
        SectionTestHelpers::clickRow(view, 0);
        QTRY_VERIFY(question->isVisible());
        question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!question->isVisible());
        QCOMPARE(shown.detail(), form);
        QCOMPARE(title->text(), stored + QStringLiteral(" again"));
    }
    void discardingReadsTheRowAgain_data()
    {
        QTest::addColumn<QString>("kind");
        // How "Discard" is reached: the row chosen again in the list, or a way
        // out whose action leaves the form where it is.
        QTest::addColumn<bool>("byTheRow");
        // The other editor took the lock over and saved, and the form asked
        // when it had the lock back ("Keep Editing").
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("reading");
        // A read of the form's after the row that the backend holds (empty:
        // none), and how it ends once let go: carried out, or refused (a status).
        QTest::addColumn<QString>("heldLoad");
        QTest::addColumn<int>("heldEnd");
        const QString products = QStringLiteral("product");
        const QString posts = QStringLiteral("post");
        const QString read = QStringLiteral("read");
        // The row itself answers late: meanwhile the form takes no input,
        // which the reading would leave standing over the stored values unasked.
        const QString late = QStringLiteral("read late");
        const QString refused = QStringLiteral("refused");
        const QString deleted = QStringLiteral("deleted");
        const QString none;
        const QString postTags = QStringLiteral("/rest/v1/posts_tags");
        const QString productTags = QStringLiteral("/rest/v1/product_tags");
        QTest::newRow("product, row chosen again, read")
            << products << true << false << read << none << 0;
        QTest::newRow("product, row chosen again, read late")
            << products << true << false << late << none << 0;
        QTest::newRow("product, row chosen again, read, after Changed Elsewhere")
            << products << true << true << read << none << 0;
        QTest::newRow("product, row chosen again, refused")
            << products << true << false << refused << none << 0;
        QTest::newRow("product, row chosen again, row deleted")
            << products << true << false << deleted << none << 0;
        QTest::newRow("post, a way out, read, after Changed Elsewhere")
            << posts << false << true << read << none << 0;
        QTest::newRow("product, a way out, read, after Changed Elsewhere")
            << products << false << true << read << none << 0;
        QTest::newRow("product, a way out, refused, after Changed Elsewhere")
            << products << false << true << refused << none << 0;
        // The row is read and shown while a later read of the form's is still
        // out: the fields take input at once, and what is typed stays when
        // that read answers, or fails.
        QTest::newRow("post, row chosen again, read, its tags held")
            << posts << true << false << read << postTags << 0;
        QTest::newRow("product, row chosen again, read, its tags held")
            << products << true << false << read << productTags << 0;
        QTest::newRow("product, row chosen again, read, its tags held, then refused")
            << products << true << false << read << productTags << 500;
        QTest::newRow("post, a way out, read, after Changed Elsewhere, its tags held")
            << posts << false << true << read << postTags << 0;
    }

    // The user types into the open post's or product's form; another editor
    // changes a text of the row (a post's excerpt, a product's short
    // description), which the form's lock does not stop, and the reload shows
    // the row changed. "Discard Changes?", "Discard", and the form reads the
    // row again. Read: the form shows the row as stored, and what is typed
    // next saves without a question. Refused by the server: the form says the
    // row could not be read, and a save writes nothing before it has read the
    // row, then asks, as it changed. Deleted meanwhile: the form says it no
    // longer exists. "Changed Elsewhere": the other editor had taken the lock
    // over and saved, and the form asked when it had the lock back ("Keep
    // Editing"); once the row is read after the "Discard", that question is
    // over: what is typed next saves without it. A later read of the form's
    // (its tags) held: the fields take input once the row is shown, and what
    // is typed then stays when that read ends; Save waits for it.
    void discardingReadsTheRowAgain()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byTheRow);
        QFETCH(bool, asked);
        QFETCH(QString, reading);
        QFETCH(QString, heldLoad);
        QFETCH(int, heldEnd);
        const bool post = kind == u"post";
        const QString table = post ? QStringLiteral("posts") : QStringLiteral("products");
        const QString column = post ? QStringLiteral("excerpt") : QStringLiteral("short_description");
        OpenForm open = openSecondRow(post ? QStringLiteral("home posts") : QStringLiteral("home products"));
        QVERIFY(open.form);
        Shown &shown = open.shown;
        ListColumnBase *list = open.column;
        ContentFormView *form = open.form;
        UnsavedChangesManager *guard = fixture->environment().unsavedChangesManager;
        FormController *controller = form->formController();
        // Before the lock is taken, so a takeover is seen soon.
        QVERIFY(!controller->lockManager()->isHeartbeatRunning());
        controller->lockManager()->setHeartbeatInterval(std::chrono::milliseconds(100));
        QVERIFY(SectionTestHelpers::awaitLoad(*controller));
        QTRY_VERIFY_WITH_TIMEOUT(controller->lockManager()->holdsLock(), 10000);
        const qint64 id = *controller->itemId();
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        auto *text = form->findChild<QPlainTextEdit *>(post ? QStringLiteral("excerptField")
                                                            : QStringLiteral("shortDescriptionField"));
        auto *save = form->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QVERIFY(title && text && save);
        const QString stored = title->text();
        const QString before = text->toPlainText();
        const QString theirs = QStringLiteral("Changed elsewhere.");
        QVERIFY(before != theirs);
        QTest::keyClicks(title, QStringLiteral(" typed"));
        QVERIFY(guard->hasUnsavedChanges());

        const auto locks = [&] {
            Query query = fixture->service().from(QStringLiteral("document_locks"));
            query.eq(QStringLiteral("document_type"), kind).eq(QStringLiteral("document_id"), id);
            return query;
        };
        if (asked) {
            // Eli (user 2) takes the lock over, as after the form's heartbeat had stopped.
            Query takeover = locks();
            takeover.update(QJsonObject{{"locked_by_user_id", 2},
                                        {"last_heartbeat", QDateTime::currentDateTimeUtc().addSecs(60).toString(
                                                               Qt::ISODateWithMs)}});
            awaitTask(takeover.executeWithoutResult());
            QTRY_VERIFY_WITH_TIMEOUT(controller->isLockedByOtherUser(), 10000);
        }
        Query change = fixture->service().from(table);
        change.update(QJsonObject{{column, theirs}}).eq(QStringLiteral("id"), id);
        awaitTask(change.executeWithoutResult());
        if (asked) {
            Query leaving = locks();
            leaving.remove();
            awaitTask(leaving.executeWithoutResult());
            QMessageBox *changed = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (changed = form->findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion")))
                    && changed->isVisible(),
                10000);
            changed->findChild<QPushButton *>(QStringLiteral("keepEditingButton"))->click();
            QTRY_VERIFY(!form->findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion")));
            QCOMPARE(controller->storedRowCheck(), StoredRowCheck::State::Changed);
        }
        QSignalSpy finished(list, &ListColumnBase::loadFinished);
        list->reload();
        QVERIFY(finished.wait(15000));
        QCOMPARE(highlightedRow(list), -1);
        if (reading == u"deleted") {
            Query orders = fixture->service().from(QStringLiteral("orders"));
            orders.remove().eq(QStringLiteral("product_id"), id);
            awaitTask(orders.executeWithoutResult());
            Query deletion = fixture->service().from(table);
            deletion.remove().eq(QStringLiteral("id"), id);
            awaitTask(deletion.executeWithoutResult());
        }
        const QString rowPath = QStringLiteral("/rest/v1/") + table;
        if (reading == u"refused")
            DevBackend::injectFault(QStringLiteral("GET"), rowPath, 500);
        if (reading == u"read late")
            DevBackend::injectFault(QStringLiteral("GET"), rowPath, 0, 1, 1500);

        if (byTheRow)
            SectionTestHelpers::clickRow(list->listView(), 1);
        else
            guard->requestNavigation([] {});
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = shown.window->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")))
                    && question->isVisible());
        if (!heldLoad.isEmpty())
            DevBackend::holdRequests(QStringLiteral("GET"), heldLoad, 1, heldEnd);
        QSignalSpy read(controller, &FormController::loadFinished);
        DevBackend::clearRequestLog();
        question->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(!question->isVisible());
        QCOMPARE(shown.detail(), form);
        QVERIFY(controller->isLoading() || !read.isEmpty());
        if (reading == u"read late") {
            QVERIFY(read.isEmpty());
            QVERIFY(!text->isEnabled());
            QTest::keyClicks(text, QStringLiteral(" mine"));
            QCOMPARE(text->toPlainText(), before);
        }
        QString typedTitle = stored;
        const QString mine = QStringLiteral("Mine. ");
        if (!heldLoad.isEmpty()) {
            // The row is in and shown, the later read still out: the fields take input.
            QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
            QCOMPARE(title->text(), stored);
            QCOMPARE(text->toPlainText(), theirs);
            QVERIFY(!guard->hasUnsavedChanges());
            QCOMPARE(controller->storedRowCheck(), StoredRowCheck::State::None);
            QTest::keyClicks(title, QStringLiteral(" mine"));
            text->setFocus();
            text->moveCursor(QTextCursor::Start);
            QTest::keyClicks(text, mine);
            typedTitle = stored + QStringLiteral(" mine");
            QCOMPARE(title->text(), typedTitle);
            QCOMPARE(text->toPlainText(), mine + theirs);
            QVERIFY(guard->hasUnsavedChanges());
            // Nothing is saved before the form's loads are in.
            QVERIFY(controller->isLoading());
            QVERIFY(!save->isEnabled());
            DevBackend::releaseHeldRequests();
        }
        QVERIFY(!read.isEmpty() || read.wait(10000));
        // That reading was the one of the row, answered as the row wants.
        const QList<QJsonObject> reads = rowReads(table, id);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().value(QLatin1String("status")).toInt(), reading == u"refused" ? 500 : 200);
        // What was typed while the later read was out stands, and is guarded.
        QCOMPARE(title->text(), typedTitle);
        QCOMPARE(guard->hasUnsavedChanges(), !heldLoad.isEmpty());
        QVERIFY(!form->findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion")));
        const QString error = controller->errorMessage().value_or(QString());

        if (reading == u"deleted") {
            QCOMPARE(error, QStringLiteral("This %1 no longer exists.").arg(kind));
            return;
        }
        if (reading == u"refused") {
            QVERIFY2(error.startsWith(QStringLiteral("This %1 could not be read again: ").arg(kind)),
                     qPrintable(error));
            QCOMPARE(text->toPlainText(), before);
            QCOMPARE(controller->storedRowCheck(), StoredRowCheck::State::Failed);
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(text->toPlainText(), heldLoad.isEmpty() ? theirs : mine + theirs);
            QCOMPARE(controller->storedRowCheck(), StoredRowCheck::State::None);
        }

        // The user types again and saves.
        QTest::keyClicks(title, QStringLiteral(" again"));
        const QString typedText = text->toPlainText();
        QTRY_VERIFY(save->isEnabled());
        DevBackend::clearRequestLog();
        QTest::mouseClick(save, Qt::LeftButton);
        const auto storedValue = [&](const QString &name) {
            Query row = fixture->service().from(table);
            row.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
            return awaitTask(row.execute()).toArray().first().toObject().value(name).toString();
        };
        if (reading != u"refused") {
            QTRY_COMPARE_WITH_TIMEOUT(storedValue(QStringLiteral("title")), typedTitle + QStringLiteral(" again"),
                                      10000);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->isBusy() && !controller->hasChanges(), 10000);
            QVERIFY(!form->findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion")));
            QCOMPARE(title->text(), typedTitle + QStringLiteral(" again"));
            QCOMPARE(storedValue(column), typedText);
            return;
        }
        // Read first, found changed: the user is asked, and nothing is written meanwhile.
        QMessageBox *changed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (changed = form->findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion"))) && changed->isVisible(),
            10000);
        QCOMPARE(rowReads(table, id).size(), 1);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + table).isEmpty());
        QCOMPARE(storedValue(column), theirs);
        QCOMPARE(storedValue(QStringLiteral("title")), stored);
        // Held throughout since the form last read the row: the question does not say otherwise.
        if (!asked)
            QVERIFY2(!changed->informativeText().contains(QStringLiteral("edit lock")),
                     qPrintable(changed->informativeText()));
        changed->findChild<QPushButton *>(QStringLiteral("keepEditingButton"))->click();
        QTRY_VERIFY(!changed->isVisible());
        QCOMPARE(title->text(), stored + QStringLiteral(" again"));
    }

    // The user saves; while the save's answer is on its way, the row changes
    // elsewhere in a way the lock does not stop, a reload shows it not
    // highlighted, and the user clicks it. The click waits for the save,
    // asking nothing; the save stores what it sent, and once it is over the
    // form holds no edits, shows the row as stored, and the guard says nothing
    // is unsaved. (The form took no input while it saved.)
    void discardingWhileTheOpenRowSaves()
    {
        OpenForm open = openSecondRow(QStringLiteral("home products"));
        QVERIFY(open.form);
        Shown &shown = open.shown;
        ListColumnBase *column = open.column;
        QListView *view = column->listView();
        ContentFormView *form = open.form;
        UnsavedChangesManager *guard = fixture->environment().unsavedChangesManager;
        FormController *controller = form->formController();
        QVERIFY(SectionTestHelpers::awaitLoad(*controller));
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        const QString stored = title->text();
        const QString typed = stored + QStringLiteral(" typed");
        QTest::keyClicks(title, QStringLiteral(" typed"));
        QTRY_VERIFY(controller->canSave());

        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/products"));
        (void)controller->save();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 5000);
        // A change the save does not write over (the row may move in the list).
        const qint64 id = *controller->itemId();
        Query change = fixture->service().from(QStringLiteral("products"));
        change.update(QJsonObject{{"created_at", "2020-01-01T00:00:00Z"}}).eq(QStringLiteral("id"), id);
        awaitTask(change.executeWithoutResult());
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QVERIFY(finished.wait(5000));
        QCOMPARE(highlightedRow(column), -1);
        int row = -1;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 0).data().toString() == stored)
                row = r;
        }
        QVERIFY(row >= 0);
        SectionTestHelpers::clickRow(view, row);
        QVERIFY(!QTest::qWaitFor([guard] { return guard->showingDiscardConfirmation(); }, 300));
        DevBackend::releaseHeldRequests();

        QTRY_VERIFY_WITH_TIMEOUT(!controller->isBusy() && !controller->isLoading(), 10000);
        QCOMPARE(shown.detail(), form);
        QVERIFY(!controller->errorMessage());
        Query read = fixture->service().from(QStringLiteral("products"));
        read.select(QStringLiteral("title")).eq(QStringLiteral("id"), id);
        QCOMPARE(awaitTask(read.execute()).toArray().first().toObject().value("title").toString(), typed);
        QCOMPARE(title->text(), typed);
        QVERIFY(!controller->hasChanges());
        QVERIFY(!guard->hasUnsavedChanges());
        QVERIFY(!guard->showingDiscardConfirmation());
        QTRY_COMPARE(highlightedRow(column), row);
    }
};

QTEST_MAIN(ListHighlightsTest)
#include "tst_listhighlights.moc"
