// What clearing the selection (a click on empty space, Ctrl+click on the
// selected row) does in two of the home window's columns: the orders column
// reads nothing and stays where it was; the episodes column reads its
// episodes again and leaves the scrolling to the user.
#include "backend/Query.h"
#include "services/UnsavedChangesManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/SignedInTest.h"
#include "views/orders/OrderListView.h"
#include "views/podcast/PodcastEpisodeListView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

constexpr qint64 bakery = 1;
// Longer than any reload or scroll a cleared selection could start.
constexpr int quietMs = 1500;

// Compares the path alone and not the request method, so a logged insert into one of the tables
// would count as well. The test therefore clears the log once its rows are in and the column has
// loaded. Several tables add up to one total.
int readsOf(const QStringList &tables)
{
    int reads = 0;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QString path = entry.toObject().value(QLatin1String("path")).toString();
        for (const QString &table : tables) {
            if (path == QLatin1String("/rest/v1/") + table)
                ++reads;
        }
    }
    return reads;
}

} // namespace

// One test body runs once per data row. The two section states and the guard are members, so they
// outlive each column built in the body, and a selection left in them would carry over to the next
// data row.
class ClearedSelectionTest : public SignedInTest
{
    Q_OBJECT

    SectionState<Order> orderState;
    SectionState<PodcastEpisode> episodeState;
    UnsavedChangesManager guard;

    void insert(const QString &table, const QJsonArray &rows)
    {
        Query query = fixture->service().from(table);
        query.insert(rows);
        awaitTask(query.executeWithoutResult());
    }

    // Rows enough for the column to scroll.
    void fillBakery(bool orders)
    {
        QJsonArray rows;
        // Gives episodes the numbers 100 to 139, with slugs episode-100 to episode-139, so no two
        // rows of the batch share either.
        for (int index = 0; index < 40; ++index) {
            if (orders)
                rows.append(QJsonObject{{"website_id", bakery}, {"user_id", 4}, {"product_id", 1},
                                        {"amount_paid", 5 + index}});
            else
                rows.append(QJsonObject{{"website_id", bakery},
                                        {"title", QStringLiteral("Episode %1").arg(100 + index)},
                                        {"slug", QStringLiteral("episode-%1").arg(100 + index)},
                                        {"episode_number", 100 + index}});
        }
        insert(orders ? QStringLiteral("orders") : QStringLiteral("podcast_episodes"), rows);
    }

private slots:
    // Qt Test calls this before every data row. It takes the place of the base class's slot, so
    // the base setup has to be called by hand.
    void init()
    {
        SignedInTest::init();
        orderState.setSelected(std::nullopt);
        episodeState.setSelected(std::nullopt);
    }

    void clearingTheSelection_data()
    {
        QTest::addColumn<bool>("orders");
        QTest::addColumn<bool>("emptySpace");
        QTest::newRow("orders, Ctrl+click") << true << false;
        QTest::newRow("orders, click on empty space") << true << true;
        QTest::newRow("episodes, Ctrl+click") << false << false;
        QTest::newRow("episodes, click on empty space") << false << true;
    }

    void clearingTheSelection()
    {
        QFETCH(bool, orders);
        QFETCH(bool, emptySpace);
        // The empty-space cases add no rows, because they need a list short enough to leave blank
        // room under its last row.
        if (!emptySpace)
            fillBakery(orders);
        const Website website = fixture->website(bakery);
        std::unique_ptr<ListColumnBase> list;
        std::function<bool()> selected;
        if (orders) {
            list = std::make_unique<OrderListView>(website, orderState, guard);
            selected = [this] { return orderState.selectedId().has_value(); };
        } else {
            list = std::make_unique<PodcastEpisodeListView>(website, episodeState, guard);
            selected = [this] { return episodeState.selectedId().has_value(); };
        }
        // Connected before the column is shown, so the signal of the first load is recorded. The
        // row positions used further down depend on that load being finished.
        QSignalSpy finished(list.get(), &ListColumnBase::loadFinished);
        list->resize(360, 600);
        list->show();
        QVERIFY(finished.wait(15000));
        QListView *view = list->listView();
        QScrollBar *scroll = view->verticalScrollBar();
        const int row = emptySpace ? 0 : 20;
        const QModelIndex index = view->model()->index(row, 0);
        if (!emptySpace) {
            // The row at the top: a scroll back would centre it.
            view->scrollTo(index, QAbstractItemView::PositionAtTop);
            QVERIFY(scroll->value() > 0);
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QVERIFY(selected());
        // Taken after the selecting click, so scrolling done by the selection itself is not blamed
        // on the clearing. The spy and the log are emptied for the same reason: the first load
        // must not count.
        const int place = scroll->value();
        finished.clear();
        DevBackend::clearRequestLog();

        if (emptySpace) {
            const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
            // Makes sure the click 30 pixels under the last row still lands inside the viewport:
            // with a bottom edge at 200, the viewport must be taller than 240 and the click goes
            // to y 230.
            QVERIFY(last.bottom() + 40 < view->viewport()->height());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 30));
        } else {
            // Asks for the row's rectangle again, since the selecting click may have moved the
            // list.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(index).center());
        }
        QVERIFY(!selected());

        if (orders) {
            // That nothing happens can only be seen by waiting. The event loop keeps running
            // meanwhile, so a reload or scroll set off by the click has time to show up in the
            // checks below.
            QTest::qWait(quietMs);
            QCOMPARE(readsOf({QStringLiteral("orders"), QStringLiteral("products"), QStringLiteral("app_users")}), 0);
            QVERIFY(finished.isEmpty());
            QCOMPARE(scroll->value(), place);
        } else {
            // The episodes are read again; where the reload left the list stays.
            QVERIFY(finished.wait(15000));
            QCOMPARE(readsOf({QStringLiteral("podcast_episodes")}), 1);
            // The baseline is the position after the reload, not the one before the click, because
            // the reload itself may move the list. Only a later scroll fails the comparison.
            const int reloaded = scroll->value();
            QTest::qWait(quietMs);
            QCOMPARE(scroll->value(), reloaded);
            // The spy was emptied before the clearing click and waiting removes nothing from it,
            // so a second load during the quiet time would make this 2.
            QCOMPARE(finished.size(), 1);
        }
    }
};

QTEST_MAIN(ClearedSelectionTest)
#include "tst_clearedselection.moc"
