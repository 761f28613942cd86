// The orders list, the order detail and the orders screen against the local
// backend: the reads they send and in which order, what a failing read leaves
// on screen, long in-list reads cut into short addresses, and pictures of the
// section with an order open in the light and the dark palette.
#include "backend/Query.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "components/widgets/EmptyStateView.h"
#include "components/list/TextRow.h"
#include "platform/Theme.h"
#include "services/UnsavedChangesManager.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "support/ScreenPictures.h"
#include "views/orders/OrderDetailView.h"
#include "views/orders/OrderListView.h"
#include "views/orders/OrdersView.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Id of the website whose orders are under test. Inserted rows carry it in website_id, which is
// what puts them into the list that is being read.
constexpr qint64 bakery = 1;

// The tables the orders views read, in the order they were asked, from the request log.
QStringList readTables()
{
    // Requests other than GET are skipped, so rows that a test writes itself do not appear. A
    // table is added once for each read of it, so repeats show into how many requests a lookup was
    // cut.
    QStringList tables;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QLatin1String("method")).toString() != QLatin1String("GET"))
            continue;
        const QString path = request.value(QLatin1String("path")).toString();
        // The slash is part of the match: a path ending in "/orders" counts as "orders", while a
        // longer table name that merely ends in the same letters does not. Reads of tables not
        // named here are dropped, so they cannot upset the expected order.
        for (const char *table : {"orders", "products", "app_users"}) {
            if (path.endsWith(QLatin1String("/") + QLatin1String(table)))
                tables.append(QLatin1String(table));
        }
    }
    return tables;
}

QString rowValue(QWidget *view, const QString &rowName)
{
    QWidget *row = view->findChild<QWidget *>(rowName);
    if (!row)
        return QStringLiteral("<none>");
    auto *value = row->findChild<QLabel *>(QStringLiteral("rowValue"));
    return value ? value->text() : QStringLiteral("<badge>");
}

} // namespace

// Tests of the order views against rows the backend already holds, plus rows they insert. Most
// clear the request log just before the view is made, so that readTables() reports that view's
// reads alone; setup done after the clearing would show up in the result.
class OrdersTest : public SignedInTest
{
    Q_OBJECT


    std::unique_ptr<OrderListView> loadedList(SectionState<Order> &state, UnsavedChangesManager &guard)
    {
        // The spy is attached before show(), so the end of the load cannot pass unheard. The list
        // is also returned when its load failed, because loadFinished comes then too; null means
        // only that nothing finished within 15 seconds, and callers must check for it.
        auto list = std::make_unique<OrderListView>(fixture->website(bakery), state, guard);
        QSignalSpy finished(list.get(), &ListColumnBase::loadFinished);
        list->resize(360, 600);
        list->show();
        if (!finished.wait(15000))
            return nullptr;
        return list;
    }

    // Writes all rows in one request and blocks until it has ended. It goes straight to the
    // backend, so a list that is already open learns of the rows only through a reload.
    void insert(const QString &table, const QJsonArray &rows)
    {
        Query query = fixture->service().from(table);
        query.insert(rows);
        awaitTask(query.executeWithoutResult());
    }

private slots:
    void listReadsOrdersThenProductsThenCustomers()
    {
        // State and guard are declared before the list here and in the other tests, so they are
        // destroyed after it.
        SectionState<Order> state;
        UnsavedChangesManager guard;
        DevBackend::clearRequestLog();
        auto list = loadedList(state, guard);
        QVERIFY(list);
        QCOMPARE(readTables(), (QStringList{"orders", "products", "app_users"}));
        QCOMPARE(list->content(), ListColumnBase::Content::Rows);
        // Newest first, each with its product and customer.
        QCOMPARE(list->rows().size(), 2);
        // Order 2 comes first and order 1 second; the relation checks below therefore look at
        // order 1.
        QCOMPARE(list->rows().at(0).id, 2);
        QCOMPARE(list->relations().product(list->rows().at(1))->title.isEmpty(), false);
        QCOMPARE(list->relations().user(list->rows().at(1))->email, QStringLiteral("customer@example.com"));
        // The products read asks for each product once, in one in-list filter.
        const QList<QJsonObject> products = PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/products"));
        QCOMPARE(products.size(), 1);
        QVERIFY(products.first().value(QLatin1String("query")).toString().contains(QLatin1String("in.")));

        // The search reads the loaded product titles, customers and payment status, case-blind.
        list->setSearchText(QStringLiteral("PENDING"));
        QCOMPARE(list->shownRows().size(), 1);
        QCOMPARE(list->shownRows().first().id, 2);
        list->setSearchText(QStringLiteral("cal reed"));
        QCOMPARE(list->shownRows().size(), 1);
        QCOMPARE(list->shownRows().first().id, 1);
        // NoResults differs from Empty: the rows are loaded, but the search hides them all.
        list->setSearchText(QStringLiteral("nothing like this"));
        QCOMPARE(list->content(), ListColumnBase::Content::NoResults);
    }

    // A row's lines stand 6 apart, its date is in the tertiary colour (fainter
    // than the customer line where legibility leaves room, never more than it),
    // and the payment status keeps its plain look when the row is selected.
    void rowLook()
    {
        SectionState<Order> state;
        UnsavedChangesManager guard;
        auto list = loadedList(state, guard);
        QVERIFY(list);
        const Order order = list->rows().at(1);
        // The same order is laid out unselected and selected, since the spacing, the line styles
        // and the badge must not depend on the selection.
        for (const bool selected : {false, true}) {
            const TextRow row = list->relations().row(order, selected);
            QCOMPARE(row.isSelected, selected);
            QCOMPARE(row.lineSpacing, 6);
            QVERIFY(row.trailingBadge);
            // Lines are found by position from the end: the date is the last one and the customer
            // the one before it. A line added below them would make these checks look at the wrong
            // text.
            const TextRow::Line &date = row.lines.last();
            QCOMPARE(date.text, order.formattedDate());
            QCOMPARE(date.style, Theme::TextStyle::Caption2);
            QVERIFY(date.tertiary);
            const TextRow::Line &customer = row.lines.at(row.lines.size() - 2);
            QVERIFY(customer.secondary && !customer.tertiary);
        }
        // Six between lines: the row grows by two for each gap over the four of other lists.
        TextRow row = list->relations().row(order, false);
        // Only the gaps change between the two measurements. A row of n lines has n - 1 gaps, so
        // going from 6 to 4 takes 2 off each: three lines would shrink by 4. The width stays at
        // 320 so that line breaks cannot differ.
        const int height = row.height(320);
        row.lineSpacing = 4;
        QCOMPARE(height - row.height(320), 2 * (int(row.lines.size()) - 1));
        // Fainter than the customer line on the row's ground.
        const QPalette palette = QApplication::palette();
        const QColor ground = TextRow::groundColor(palette, false);
        QVERIFY(Theme::contrastRatio(TextRow::tertiaryTextColor(palette, false), ground)
                < Theme::contrastRatio(TextRow::textColor(palette, false, true), ground));

        // The pending order's status is drawn in orange (#ff9500) on its row;
        // selected, the row keeps the badge's plain look, orange text kept
        // readable on the selection, not the selected look's white.
        const auto pending = std::find_if(list->rows().cbegin(), list->rows().cend(), [](const Order &candidate) {
            return candidate.paymentStatus == QStringLiteral("pending");
        });
        QVERIFY(pending != list->rows().cend());
        const int index = int(pending - list->rows().cbegin());
        QListView *view = list->listView();
        // The hue of this orange is 35 degrees, so with the tolerance of 15 below, hues from 20 to
        // 50 count.
        const int orangeHue = QColor(0xff, 0x95, 0x00).hsvHue();
        // Points of the row of orange hue at least `saturation` strong (of 255).
        const auto orangeInRow = [&](int saturation) {
            const QImage image = view->viewport()->grab().toImage();
            const QRect row = view->visualRect(view->model()->index(index, 0));
            int count = 0;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x) {
                    // visualRect() is in logical points and the image in device pixels. At a ratio
                    // of 2 the point (10, 5) is read from pixel (20, 10), so one sample is taken
                    // per point whatever the screen's scale.
                    const QColor pixel = image.pixelColor(QPoint(x, y) * image.devicePixelRatio());
                    // The whole condition adds 0 or 1. Greys and white have no saturation and fail
                    // the first part, dark points fail the second, and the selection's own colour
                    // is kept out by the hue.
                    count += pixel.hsvSaturation() >= saturation && pixel.value() > 150
                             && std::abs(pixel.hsvHue() - orangeHue) <= 15;
                }
            }
            return count;
        };
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // Tried again until the row has been painted; the first grab after the window is exposed
        // may still lack it.
        QTRY_VERIFY_WITH_TIMEOUT(orangeInRow(60) > 15, 5000);
        SectionTestHelpers::clickRow(view, index);
        QTRY_COMPARE(state.selectedId(), std::optional<qint64>(pending->id));
        // The bar drops from 60 to 13 because text kept readable on the selection may be a much
        // paler orange. White has a saturation of 0 and still does not count, so the selected
        // look's white would fail here.
        const int selected = orangeInRow(13);
        QVERIFY2(selected > 15, qPrintable(QString::number(selected)));
    }

    // The selection holds the whole order: a reload that brings the open order
    // back with a field changed shows no row as selected, and the selection
    // keeps its copy; an unchanged order stays highlighted.
    void changedOrderIsNoLongerHighlighted()
    {
        SectionState<Order> state;
        UnsavedChangesManager guard;
        auto list = loadedList(state, guard);
        QVERIFY(list);
        QListView *view = list->listView();
        // The view shows shownRows(), so the row to click is the order's place there and not in
        // rows().
        const int row = int(list->shownRows().indexOf(list->rows().at(1)));
        SectionTestHelpers::clickRow(view, row);
        const std::optional<Order> chosen = state.selected();
        QVERIFY(chosen);
        // Asks the selection model each time, so the answer is the one after the latest reload.
        const auto highlighted = [view] { return view->selectionModel()->selectedRows(); };
        QCOMPARE(highlighted().size(), 1);

        // First a reload with nothing changed. It shows that reloading as such keeps the
        // highlight, so its loss further down can only come from the changed field.
        awaitTask(list->reload());
        QCOMPARE(highlighted().size(), 1);
        QCOMPARE(highlighted().first().row(), row);

        // The change is written directly to the backend, so neither the list nor the selection
        // hears of it before the reload.
        Query change = fixture->service().from(QStringLiteral("orders"));
        change.update(QJsonObject{{"customer_email", "new.address@example.com"}}).eq(QStringLiteral("id"), chosen->id);
        awaitTask(change.executeWithoutResult());
        awaitTask(list->reload());
        // Makes sure the reload brought the new address; without this, the missing highlight might
        // have some other cause.
        QCOMPARE(list->rows().at(1).customerEmail, std::optional<QString>(QStringLiteral("new.address@example.com")));
        QVERIFY(highlighted().isEmpty());
        // The selection still equals the copy taken at the click, with the old address in it.
        QCOMPARE(state.selected(), chosen);
    }

    void emptyWebsiteSendsOneRequest()
    {
        // Deletes the orders before the log is cleared. With no orders there are no ids to look
        // up, which is why neither products nor customers are read afterwards.
        Query remove = fixture->service().from(QStringLiteral("orders"));
        remove.remove().eq(QStringLiteral("website_id"), bakery);
        awaitTask(remove.executeWithoutResult());
        SectionState<Order> state;
        UnsavedChangesManager guard;
        DevBackend::clearRequestLog();
        auto list = loadedList(state, guard);
        QVERIFY(list);
        QCOMPARE(readTables(), QStringList{"orders"});
        QCOMPARE(list->content(), ListColumnBase::Content::Empty);
        auto *empty = list->findChild<EmptyStateView *>();
        QVERIFY(empty);
        QList<QLabel *> labels = list->findChildren<QLabel *>();
        // findChildren() also returns hidden labels, so the text counts only on a label that is
        // visible.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->isVisible() && label->text() == QLatin1String("No Orders");
        }));
    }

    void failingReadShowsTheError_data()
    {
        // The column `sent` includes the failing read itself: the request goes out and is logged
        // although it is answered with an error.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("customers") << QStringLiteral("app_users") << QStringList{"orders", "products", "app_users"};
        // A failed product read sends no customer read.
        QTest::newRow("products") << QStringLiteral("products") << QStringList{"orders", "products"};
    }

    void failingReadShowsTheError()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, sent);
        // Set before the list is made, so it meets the first load. It is not lifted before the
        // refresh at the end, which relies on the fault being spent by then.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/") + failing, 500);
        SectionState<Order> state;
        UnsavedChangesManager guard;
        DevBackend::clearRequestLog();
        auto list = loadedList(state, guard);
        QVERIFY(list);
        QCOMPARE(readTables(), sent);
        QVERIFY(list->errorMessage());
        QVERIFY(!list->errorMessage()->isEmpty());
        // The error replaces the rows, which mean little without their products or customers.
        QCOMPARE(list->content(), ListColumnBase::Content::Error);
        QList<QLabel *> labels = list->findChildren<QLabel *>();
        // The two checks above make sure there is a message before it is taken out here.
        const QString message = *list->errorMessage();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *label) { return label->isVisible() && label->text() == QLatin1String("Error"); }));
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel *label) { return label->isVisible() && label->text() == message; }));

        // A refresh that succeeds brings the rows back.
        QSignalSpy finished(list.get(), &ListColumnBase::loadFinished);
        // The reload is only started here; the spy made just before it does the waiting.
        list->reload();
        QVERIFY(finished.wait(15000));
        QCOMPARE(list->content(), ListColumnBase::Content::Rows);
        QVERIFY(!list->errorMessage());
    }

    // Hundreds of products and customers: the in-list reads are cut so every
    // address stays short, and the list still loads every product.
    void manyOrdersKeepAddressesShort()
    {
        // 700 ids of six digits with commas between them come to 4,899 characters in a single
        // filter, before the rest of the address is added.
        constexpr int count = 700;
        QJsonArray products;
        QJsonArray users;
        for (int index = 0; index < count; ++index) {
            // The ids are given outright, so the orders below can name them without reading
            // anything back. Each order gets a product and a customer of its own: asking for
            // shared ones only once would shrink the reads and leave nothing to cut.
            products.append(QJsonObject{{"id", 100000 + index},
                                        {"slug", QStringLiteral("p-%1").arg(index)},
                                        {"title", QStringLiteral("Product %1").arg(index)},
                                        {"website_id", bakery}});
            users.append(QJsonObject{{"id", 200000 + index},
                                     {"email", QStringLiteral("buyer%1@example.com").arg(index)}});
        }
        // Products and customers are written first, so the ids that the orders name exist by the
        // time the orders arrive.
        insert(QStringLiteral("products"), products);
        insert(QStringLiteral("app_users"), users);
        QJsonArray orders;
        for (int index = 0; index < count; ++index)
            orders.append(QJsonObject{{"website_id", bakery},
                                      {"user_id", 200000 + index},
                                      {"product_id", 100000 + index},
                                      {"amount_paid", 5}});
        insert(QStringLiteral("orders"), orders);

        SectionState<Order> state;
        UnsavedChangesManager guard;
        DevBackend::clearRequestLog();
        auto list = loadedList(state, guard);
        QVERIFY(list);
        QVERIFY2(!list->errorMessage(), qPrintable(list->errorMessage().value_or(QString())));
        // The 700 new orders and the two that were there before, 702 in all.
        QCOMPARE(list->rows().size(), count + 2);
        for (const Order &order : list->rows())
            QVERIFY(list->relations().product(order));
        const QStringList tables = readTables();
        QVERIFY(tables.count(QStringLiteral("products")) > 1);
        // Products may take several reads, but customers start right after the last of them. For
        // orders, products, products, app_users the last product read is at 2 and the first
        // customer read at 3.
        QCOMPARE(tables.indexOf(QStringLiteral("app_users")), tables.lastIndexOf(QStringLiteral("products")) + 1);
        for (const QJsonValue &entry : DevBackend::requestLog())
            QVERIFY(entry.toObject().value(QLatin1String("query")).toString().size() < 8000);
    }

    void detailShowsTheOrder()
    {
        // An order with a customer id but no payment intent and no address, so one optional row
        // must appear while the others stay away.
        insert(QStringLiteral("orders"),
               QJsonArray{QJsonObject{{"id", 1000}, {"website_id", bakery}, {"user_id", 4}, {"product_id", 1},
                                      {"amount_paid", 7.5}, {"stripe_customer_id", "cus_Only"}}});
        // Read back instead of built by hand, so the view gets the order as the backend stores it,
        // with columns the insert left out.
        Query read = fixture->service().from(QStringLiteral("orders"));
        read.select(QStringLiteral("*")).eq(QStringLiteral("id"), 1000);
        const Order order = awaitTask(read.fetch<Order>()).first();

        DevBackend::clearRequestLog();
        OrderDetailView detail(order, fixture->website(bakery));
        detail.show();
        QVERIFY(detail.isLoading());
        QVERIFY(detail.findChild<QWidget *>(QStringLiteral("orderHeader")));
        // The load was seen to be running just above and no events are handled in between, so a
        // spy made only now still catches its end.
        QSignalSpy finished(&detail, &OrderDetailView::loadFinished);
        QVERIFY(finished.wait(15000));
        // The view was handed the order, so it does not read the orders table again.
        QCOMPARE(readTables(), (QStringList{"products", "app_users"}));
        QCOMPARE(detail.findChild<QLabel *>(QStringLiteral("orderTitle"))->text(), QStringLiteral("Order #1000"));
        QCOMPARE(rowValue(&detail, QStringLiteral("orderIdRow")), QStringLiteral("#1000"));
        QCOMPARE(rowValue(&detail, QStringLiteral("nameRow")), QStringLiteral("Cal Reed"));
        QCOMPARE(rowValue(&detail, QStringLiteral("customerIdRow")), QStringLiteral("cus_Only"));
        QCOMPARE(rowValue(&detail, QStringLiteral("paymentIntentRow")), QStringLiteral("<none>"));
        QVERIFY(detail.product());
        QCOMPARE(rowValue(&detail, QStringLiteral("productRow")), detail.product()->title);
        // No address: no address section.
        QVERIFY(!detail.findChild<QLabel *>(QStringLiteral("addressText")));
    }

    void detailStopsAtAFailedProductRead()
    {
        // The order is fetched before the fault is set and the log cleared, so the log holds the
        // view's own reads only.
        Query read = fixture->service().from(QStringLiteral("orders"));
        read.select(QStringLiteral("*")).eq(QStringLiteral("id"), 1);
        const Order order = awaitTask(read.fetch<Order>()).first();
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/products"), 500);
        DevBackend::clearRequestLog();
        OrderDetailView detail(order, fixture->website(bakery));
        // The view is not shown in this test; its load has to start without that.
        QSignalSpy finished(&detail, &OrderDetailView::loadFinished);
        QVERIFY(finished.wait(15000));
        QCOMPARE(readTables(), QStringList{"products"});
        QVERIFY(!detail.isLoading());
        QVERIFY(!detail.product());
        // Without a customer record the order's own e-mail shows.
        QCOMPARE(rowValue(&detail, QStringLiteral("emailRow")), QStringLiteral("customer@example.com"));
        QCOMPARE(rowValue(&detail, QStringLiteral("productRow")), QStringLiteral("<none>"));
        // The amount comes from the order itself, so it shows even though the product read failed.
        QCOMPARE(rowValue(&detail, QStringLiteral("amountRow")), QStringLiteral("15.00"));
    }

    // A click, Return or Space on the current row opens its order's sheet; the
    // screen and its list take the whole width they are given.
    void screenOpensASheet_data()
    {
        // Key 0 stands for the mouse click; the other rows carry the key to press.
        QTest::addColumn<int>("key");
        QTest::newRow("click") << 0;
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }

    void screenOpensASheet()
    {
        QFETCH(int, key);
        OrdersView screen(fixture->website(bakery));
        QSignalSpy finished(screen.list(), &ListColumnBase::loadFinished);
        screen.resize(900, 600);
        screen.show();
        QVERIFY(finished.wait(15000));
        QCOMPARE(screen.width(), 900);
        QCOMPARE(screen.list()->width(), 900);
        QVERIFY(!screen.list()->findChild<QWidget *>(QStringLiteral("refreshButton"))->isVisibleTo(&screen));
        QListView *rows = screen.list()->listView();
        if (key == 0) {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualRect(rows->model()->index(1, 0)).center());
        } else {
            // Starts on the first row and moves down, so the keys act on the same second row as
            // the click. Moving the current row alone must not open a sheet, which is checked
            // before the key is pressed.
            rows->setFocus();
            rows->setCurrentIndex(rows->model()->index(0, 0));
            QTest::keyClick(rows, Qt::Key_Down);
            QVERIFY(!screen.sheet());
            QTest::keyClick(rows, Qt::Key(key));
        }
        QTRY_VERIFY(screen.sheet());
        auto *sheet = qobject_cast<DialogSheet *>(screen.sheet());
        QVERIFY(sheet);
        // Presented as a sheet at the large size only, from the window it covers.
        QCOMPARE(sheet->size(), SheetPresentationModifier::largeSize(&screen));
        // Equal limits mean that the sheet's height cannot be changed.
        QCOMPARE(sheet->minimumHeight(), sheet->maximumHeight());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QList<QLabel *> labels = sheet->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *label) { return label->text() == QLatin1String("Order #1"); }));
        QCOMPARE(rowValue(sheet, QStringLiteral("orderIdRow")), QStringLiteral("#1"));
        QCOMPARE(rowValue(sheet, QStringLiteral("paymentIntentRow")), QStringLiteral("pi_3Example0001"));
        sheet->dismiss();
        QTRY_VERIFY(!screen.sheet());
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        // Set before any widget is made, so the whole window is built under the chosen palette.
        const PaletteScope palette(dark);
        SectionState<Order> state;
        UnsavedChangesManager guard;
        // The splitter owns both views and deletes them. It is declared after the state and the
        // guard, so the list is gone before either of them.
        QSplitter window;
        window.resize(1000, 650);
        auto *list = new OrderListView(fixture->website(bakery), state, guard, nullptr, &window);
        QSignalSpy finished(list, &ListColumnBase::loadFinished);
        window.addWidget(list);
        window.show();
        QVERIFY(finished.wait(15000));
        // The two halves are joined by hand: the state marks the second row, and the detail beside
        // it is given the same order.
        state.setSelected(list->rows().at(1));
        auto *detail = new OrderDetailView(list->rows().at(1), fixture->website(bakery), nullptr, &window);
        window.addWidget(detail);
        window.setSizes({340, 660});
        // No events are handled between making the detail and this line, so the end of its load is
        // still to come.
        QSignalSpy loaded(detail, &OrderDetailView::loadFinished);
        QVERIFY(loaded.wait(15000));
        QVERIFY(ScreenPictures::save(window, dark ? QStringLiteral("orders-dark.png") : QStringLiteral("orders-light.png")));
    }
};

LARKSPINDLE_TEST_MAIN(OrdersTest)
#include "tst_orders.moc"
