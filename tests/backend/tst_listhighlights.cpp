// The home window's products, variants, shipping options, events and
// episodes columns hold the open record whole: a reload that brings the open
// row back with a field changed elsewhere highlights no row, the open form
// stays, and the keys move on from that row, not from the top of the list.
// The sections' screens of their own highlight the row with the open
// record's id.
#include "backend/Query.h"
#include "components/list/ListColumnBase.h"
#include "components/list/ListColumnModel.h"
#include "services/AuthManager.h"
#include "support/AwaitTask.h"
#include "support/PostFixtures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "views/events/EventsView.h"
#include "views/home/HomeView.h"
#include "views/options/OptionSplitViews.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/products/ProductsView.h"

#include <QItemSelectionModel>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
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
        return {};
    }

private slots:
    void init()
    {
        SignedInTest::init();
        // Every list is tried with three rows: the bakery has three products,
        // two variants, shipping options and events, and one episode.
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
    }

    void openRowChangedElsewhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("byRecord");
        const QList<std::pair<const char *, const char *>> sections = {
            {"products", "products"}, {"variants", "product_variants"}, {"shipping options", "shipping_options"},
            {"events", "events"}, {"episodes", "podcast_episodes"}};
        for (const auto &[section, table] : sections)
            QTest::addRow("home %s", section) << QStringLiteral("home %1").arg(QLatin1String(section))
                                              << QString::fromLatin1(table) << true;
        for (const auto &[section, table] : sections)
            QTest::addRow("%s screen", section) << QStringLiteral("%1 screen").arg(QLatin1String(section))
                                                << QString::fromLatin1(table) << false;
    }

    // The second row is opened; another editor changes its description and
    // the list is read again. Then Down is pressed in the list.
    void openRowChangedElsewhere()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(bool, byRecord);
        Shown shown = make(name);
        QVERIFY(shown.window);
        shown.window->resize(1400, 860);
        shown.window->show();
        ListColumnBase *column = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((column = shown.column()) && !column->isLoading(), 15000);
        QListView *view = column->listView();
        QCOMPARE(view->model()->rowCount(), 3);
        SectionTestHelpers::clickRow(view, 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown.detail() && shown.detail()->objectName() != u"detailEmptyState", 10000);
        const QPointer<QWidget> form = shown.detail();
        QCOMPARE(highlightedRow(column), 1);
        const qint64 openId = view->model()->index(1, 0).data(ListColumnModel::IdRole).toLongLong();
        const qint64 nextId = view->model()->index(2, 0).data(ListColumnModel::IdRole).toLongLong();

        Query change = fixture->service().from(table);
        change.update(QJsonObject{{"description", "Changed elsewhere."}}).eq(QStringLiteral("id"), openId);
        awaitTask(change.executeWithoutResult());
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QVERIFY(finished.wait(15000));
        QTRY_COMPARE(column->content(), ListColumnBase::Content::Rows);
        QCOMPARE(view->model()->index(1, 0).data(ListColumnModel::IdRole).toLongLong(), openId);
        // The open form stays with the copy it holds.
        QCOMPARE(shown.detail(), form.data());
        QCOMPARE(highlightedRow(column), byRecord ? -1 : 1);

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(highlightedRow(column), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.detail() != form.data(), 10000);
        QCOMPARE(view->model()->index(2, 0).data(ListColumnModel::IdRole).toLongLong(), nextId);
    }
};

QTEST_MAIN(ListHighlightsTest)
#include "tst_listhighlights.moc"
