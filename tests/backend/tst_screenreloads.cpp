// What the section screens and lists read again, and when they show their
// progress indicator, watched in the local backend's request log: a screen of
// its own reads its rows again only after a save (choosing rows, "New" and
// "Close" read nothing, the lockable screens' "Close" only the locks, half a
// second later); the lists that give way to the indicator during a load do so
// with rows present, the others keep their rows on screen.
#include "components/form/FormController.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "platform/Theme.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"
#include "services/UnsavedChangesManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "views/events/EventsView.h"
#include "views/options/OptionSplitViews.h"
#include "views/orders/OrderListView.h"
#include "views/orders/OrdersView.h"
#include "views/podcast/PodcastEpisodeListView.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/posts/PostsView.h"
#include "views/products/ProductListView.h"
#include "views/products/ProductsView.h"
#include "views/tags/TagsView.h"
#include "views/testimonials/TestimonialsView.h"
#include "views/users/UsersView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using namespace SectionTestHelpers;
using Content = ListColumnBase::Content;

namespace {

constexpr qint64 bakery = 1;
const QString locksPath = QStringLiteral("/rest/v1/document_locks");
// The home window's smallest height.
constexpr int smallestWindowHeight = 520;

QString queryOf(const QJsonObject &request)
{
    return QUrl::fromPercentEncoding(request.value(QLatin1String("query")).toString().toUtf8());
}

// A screen or list under test: the widget, its list column, what its detail
// column shows, and the path its rows are read from.
struct Shown {
    std::unique_ptr<QWidget> view;
    ListColumnBase *column = nullptr;
    std::function<QWidget *()> detail;
    QString rowsPath;
};

template<class Screen>
Shown screen(Screen *view, const QString &rowsPath)
{
    return {std::unique_ptr<QWidget>(view), view->column(), [view] { return view->detail(); }, rowsPath};
}

// Reads of a list's rows: the whole website's, not a form's read of its one row.
int rowReads(const QString &rowsPath)
{
    int reads = 0;
    for (const QJsonObject &request : PostFormFixture::requests(QStringLiteral("*"), rowsPath)) {
        if (rowsPath.contains(u"/rpc/") || queryOf(request).contains(u"website_id=eq."))
            ++reads;
    }
    return reads;
}

// A read of the locks sent by the test itself, to mark a moment in the log.
const QString markerIds = QStringLiteral("document_id=in.(999999)");

void sendMarker()
{
    DevBackend::request("GET", locksPath + QStringLiteral("?select=id&") + markerIds);
}

// A list's reads of the locks of its rows (a form checks its one row's lock).
int listLockReads()
{
    int reads = 0;
    for (const QJsonObject &request : PostFormFixture::requests(QStringLiteral("GET"), locksPath)) {
        const QString query = queryOf(request);
        if (query.contains(u"document_id=in.") && !query.contains(markerIds))
            ++reads;
    }
    return reads;
}

bool formLoaded(QWidget *form)
{
    auto *controller = form ? form->findChild<FormController *>() : nullptr;
    return controller && awaitLoad(*controller);
}

QWidget *loadingPage(ListColumnBase *column)
{
    return column->findChild<QStackedWidget *>(QStringLiteral("listContent"))->currentWidget();
}

} // namespace

class ScreenReloadsTest : public SignedInTest
{
    Q_OBJECT

    SectionState<Product> productState;
    SectionState<PodcastEpisode> episodeState;
    SectionState<Order> orderState;
    UnsavedChangesManager listGuard;

    Shown make(const QString &name)
    {
        const Website website = fixture->website(bakery);
        const ViewEnvironment environment = fixture->environment();
        if (name == u"posts")
            return screen(new PostsView(website, environment), QStringLiteral("/rest/v1/posts"));
        if (name == u"products")
            return screen(new ProductsView(website, environment), QStringLiteral("/rest/v1/products"));
        if (name == u"variants")
            return screen(new ProductVariantsView(website, environment), QStringLiteral("/rest/v1/product_variants"));
        if (name == u"shippingOptions")
            return screen(new ShippingOptionsView(website, environment), QStringLiteral("/rest/v1/shipping_options"));
        if (name == u"events")
            return screen(new EventsView(website, environment), QStringLiteral("/rest/v1/events"));
        if (name == u"episodes")
            return screen(new PodcastEpisodesView(website, environment), QStringLiteral("/rest/v1/podcast_episodes"));
        if (name == u"tags")
            return screen(new TagsView(website, environment), QStringLiteral("/rest/v1/tags"));
        if (name == u"testimonials")
            return screen(new TestimonialsView(website, environment), QStringLiteral("/rest/v1/testimonials"));
        if (name == u"users")
            return screen(new UsersView(website, environment), QStringLiteral("/rest/v1/rpc/get_website_users"));
        if (name == u"orders") {
            auto *orders = new OrdersView(website);
            return {std::unique_ptr<QWidget>(orders), orders->list(), nullptr, QStringLiteral("/rest/v1/orders")};
        }
        if (name == u"productColumn") {
            auto *list = new ProductListView(website, productState, listGuard);
            return {std::unique_ptr<QWidget>(list), list->column(), nullptr, QStringLiteral("/rest/v1/products")};
        }
        if (name == u"episodeColumn") {
            auto *list = new PodcastEpisodeListView(website, episodeState, listGuard);
            return {std::unique_ptr<QWidget>(list), list, nullptr, QStringLiteral("/rest/v1/podcast_episodes")};
        }
        if (name == u"orderColumn") {
            auto *list = new OrderListView(website, orderState, listGuard);
            return {std::unique_ptr<QWidget>(list), list, nullptr, QStringLiteral("/rest/v1/orders")};
        }
        return {};
    }

    // The bakery has one episode of its own; the screens are tried with two.
    static void secondEpisode()
    {
        PostFixtures::insert(QStringLiteral("podcast_episodes"),
                             {QJsonObject{{QStringLiteral("slug"), QStringLiteral("proofing")},
                                          {QStringLiteral("title"), QStringLiteral("Proofing")},
                                          {QStringLiteral("episode_number"), 2},
                                          {QStringLiteral("website_id"), bakery}}});
    }

private slots:
    void init()
    {
        SignedInTest::init();
        productState.setSelected(std::nullopt);
        episodeState.setSelected(std::nullopt);
        orderState.setSelected(std::nullopt);
        secondEpisode();
    }

    void choosingCreatingAndClosingReadNothingAgain_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"posts", "products", "variants", "shippingOptions", "events", "episodes", "tags",
                                 "testimonials", "users"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Rows chosen one after the other, "New" over an open form, a row chosen
    // while creating and "Close": none of them reads the rows again. A refresh
    // afterwards is the one read of them, and the later request that shows
    // that none of the others was sent before it.
    void choosingCreatingAndClosingReadNothingAgain()
    {
        QFETCH(QString, name);
        Shown shown = make(name);
        QVERIFY(showScreen(*shown.view, shown.column, QSize(1100, 800)));
        DevBackend::clearRequestLog();

        clickRow(shown.column->listView(), 0);
        QVERIFY(formLoaded(shown.detail()));
        clickRow(shown.column->listView(), 1);
        QVERIFY(formLoaded(shown.detail()));
        if (auto *create = shown.column->findChild<QToolButton *>(QStringLiteral("createButton"))) {
            create->click();
            QVERIFY(shown.detail()->findChild<FormController *>());
            clickRow(shown.column->listView(), 0);
            QVERIFY(formLoaded(shown.detail()));
        }
        if (auto *close = shown.detail()->findChild<QPushButton *>(QStringLiteral("closeButton"))) {
            close->click();
            QTRY_COMPARE(shown.detail()->objectName(), QStringLiteral("detailEmptyState"));
            // Long enough for a late reload (the locks' read comes half a second after "Close").
            QTest::qWait(2000);
        }
        QCOMPARE(rowReads(shown.rowsPath), 0);

        awaitTask(static_cast<ListColumnBase *>(shown.column)->reload());
        QCOMPARE(rowReads(shown.rowsPath), 1);
    }

    void closeReadsOnlyTheLocksHalfASecondLater_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("products") << QStringLiteral("products");
        QTest::newRow("posts") << QStringLiteral("posts");
        QTest::newRow("episodes") << QStringLiteral("episodes");
    }

    // The lockable screens read the locks again after "Close" only: not after
    // each row chosen, and nothing else then.
    void closeReadsOnlyTheLocksHalfASecondLater()
    {
        QFETCH(QString, name);
        Shown shown = make(name);
        QVERIFY(showScreen(*shown.view, shown.column, QSize(1100, 800)));
        DevBackend::clearRequestLog();

        clickRow(shown.column->listView(), 0);
        QVERIFY(formLoaded(shown.detail()));
        clickRow(shown.column->listView(), 1);
        QVERIFY(formLoaded(shown.detail()));
        auto *close = shown.detail()->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(close);
        QElapsedTimer sinceClose;
        sinceClose.start();
        close->click();
        QTRY_COMPARE(shown.detail()->objectName(), QStringLiteral("detailEmptyState"));
        // Half a second after "Close", not sooner, the list reads its locks.
        QVERIFY(QTest::qWaitFor([] { return listLockReads() >= 1; }, 5000));
        QVERIFY2(sinceClose.elapsed() >= 450, qPrintable(QString::number(sinceClose.elapsed())));
        // Then nothing: two seconds after "Close" a late reload of the rows, or a
        // second read of the locks, would have come; a read of the test's own
        // marks the end, for reads sent just before it.
        QTest::qWait(int(qMax<qint64>(0, 2000 - sinceClose.elapsed())));
        sendMarker();
        QCOMPARE(listLockReads(), 1);
        QCOMPARE(rowReads(shown.rowsPath), 0);
    }

    void progressWhileLoading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("heldPath");
        QTest::addColumn<Content>("whileHeld");
        // Screens: a load that starts with no rows shows the indicator until
        // its last read, also once the rows are in; a reload keeps the rows.
        QTest::newRow("products screen, first load") << "products" << false << locksPath << Content::Loading;
        QTest::newRow("products screen, reload") << "products" << true << locksPath << Content::Rows;
        QTest::newRow("posts screen, first load") << "posts" << false << locksPath << Content::Loading;
        QTest::newRow("episodes screen, first load") << "episodes" << false << locksPath << Content::Loading;
        QTest::newRow("episodes screen, reload") << "episodes" << true << locksPath << Content::Rows;
        // The orders screen and the home window's episodes column give way to
        // the indicator during every load.
        QTest::newRow("orders screen, reload") << "orders" << true << QStringLiteral("/rest/v1/app_users")
                                               << Content::Loading;
        QTest::newRow("episodes column, reload") << "episodeColumn" << true << locksPath << Content::Loading;
        // The other home window columns keep their rows.
        QTest::newRow("products column, reload") << "productColumn" << true << locksPath << Content::Rows;
        QTest::newRow("orders column, reload") << "orderColumn" << true << QStringLiteral("/rest/v1/app_users")
                                               << Content::Rows;
    }

    void progressWhileLoading()
    {
        QFETCH(QString, name);
        QFETCH(bool, reload);
        QFETCH(QString, heldPath);
        QFETCH(Content, whileHeld);
        // A first load starts as the list is made, and the test's own requests
        // let the event loop run: the hold comes first.
        if (!reload)
            DevBackend::holdRequests(QStringLiteral("GET"), heldPath);
        Shown shown = make(name);
        QListView *rows = shown.column->listView();
        QSignalSpy finished(shown.column, &ListColumnBase::loadFinished);
        if (reload) {
            QVERIFY(showScreen(*shown.view, shown.column, QSize(1100, 800)));
            QCOMPARE(shown.column->content(), Content::Rows);
            finished.clear();
            DevBackend::holdRequests(QStringLiteral("GET"), heldPath);
            shown.column->reload();
        } else {
            shown.view->resize(1100, 800);
            shown.view->show();
        }
        // The rows have been read; a read after them waits in the backend.
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QTRY_VERIFY(rows->model()->rowCount() > 0);
        QVERIFY(finished.isEmpty());
        QCOMPARE(shown.column->content(), whileHeld);
        QCOMPARE(loadingPage(shown.column)->objectName(),
                 whileHeld == Content::Loading ? QStringLiteral("loadingState") : QStringLiteral("rowList"));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        QCOMPARE(shown.column->content(), Content::Rows);
        QVERIFY(!shown.column->isLoading());
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("smallest");
        QTest::newRow("light, smallest") << false << true;
        QTest::newRow("dark, smallest") << true << true;
        QTest::newRow("light, 1400") << false << false;
        QTest::newRow("dark, 1400") << true << false;
    }

    // The screens while they load with rows already read, and the order sheet,
    // at the home window's smallest size and at 1400 points wide.
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, smallest);
        const PaletteScope palette(dark);
        const int handle = QSplitter().handleWidth();
        const QSize size = smallest ? QSize(Theme::sidebarMinimumWidth + Theme::listColumnMinimumWidth
                                                + Theme::detailColumnMinimumWidth + 2 * handle,
                                            smallestWindowHeight)
                                    : QSize(1400, 860);
        const QString suffix = QStringLiteral("-%1-%2.png")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                        smallest ? QStringLiteral("smallest") : QStringLiteral("1400"));

        for (const QString &name : {QStringLiteral("products"), QStringLiteral("episodes")}) {
            DevBackend::holdRequests(QStringLiteral("GET"), locksPath);
            Shown shown = make(name);
            QSignalSpy finished(shown.column, &ListColumnBase::loadFinished);
            shown.view->resize(size);
            shown.view->show();
            QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
            QTRY_VERIFY(shown.column->listView()->model()->rowCount() > 0);
            QCOMPARE(shown.column->content(), Content::Loading);
            QVERIFY(ScreenPictures::save(*shown.view, name + QStringLiteral("-screen-first-load") + suffix));
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        }

        OrdersView orders(fixture->website(bakery));
        QVERIFY(showScreen(orders, orders.list(), size));
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_users"));
        QSignalSpy finished(orders.list(), &ListColumnBase::loadFinished);
        orders.list()->reload();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QCOMPARE(orders.list()->content(), Content::Loading);
        QVERIFY(ScreenPictures::save(orders, QStringLiteral("orders-screen-refresh") + suffix));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);

        orders.openOrder(orders.list()->rows().first());
        QTRY_VERIFY(orders.sheet() && orders.sheet()->isVisible());
        QCOMPARE(orders.sheet()->size(), SheetPresentationModifier::largeSize(&orders));
        // Over the screen it is shown on, as the window shows it.
        QPixmap picture = orders.grab();
        {
            QPainter painter(&picture);
            const QPoint at = orders.sheet()->mapToGlobal(QPoint(0, 0)) - orders.mapToGlobal(QPoint(0, 0));
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap(at, orders.sheet()->grab());
        }
        QDir().mkpath(QStringLiteral("artifacts"));
        QVERIFY(picture.save(QDir(QStringLiteral("artifacts")).filePath(QStringLiteral("order-sheet") + suffix)));
        orders.sheet()->close();
    }
};

LARKSPINDLE_TEST_MAIN(ScreenReloadsTest)
#include "tst_screenreloads.moc"
