#include "views/orders/OrderListView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"

namespace {

ListColumnConfig<Order> orderListConfig(qint64 websiteId, std::function<BackendClient &()> backend,
                                        std::shared_ptr<OrderRelations> relations)
{
    ListColumnConfig<Order> config;
    config.texts = {QStringLiteral("orderListView"), QObject::tr("Orders"), QObject::tr("Search orders"),
                    QObject::tr("Loading orders..."), QObject::tr("No Orders"), QStringLiteral("cart"),
                    QObject::tr("No orders yet"), QString(), QString(), QString()};
    config.load = [backend, websiteId]() -> QCoro::Task<QList<Order>> {
        Query query = backend().from(QStringLiteral("orders"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("created_at"), SortOrder::Descending);
        QList<Order> rows = co_await query.fetch<Order>();
        co_return rows;
    };
    std::weak_ptr<OrderRelations> weak = relations;
    config.afterLoad = [weak](QList<Order> rows) -> QCoro::Task<> {
        if (std::shared_ptr<OrderRelations> held = weak.lock())
            co_await held->load(rows);
    };
    config.matches = [weak](const Order &order, const QString &lowerSearch) {
        const std::shared_ptr<OrderRelations> held = weak.lock();
        return held && held->matches(order, lowerSearch);
    };
    config.text = [](const Order &order) { return QObject::tr("Order #%1").arg(order.id); };
    const auto describe = [weak](RowUse use) {
        return [weak, use](const Order &order, bool isSelected) {
            const std::shared_ptr<OrderRelations> held = weak.lock();
            return held ? held->row(order, isSelected, use) : TextRow();
        };
    };
    useTextRows<Order>(config, describe(RowUse::Painting), nullptr, describe(RowUse::Measuring));
    return config;
}

std::function<BackendClient &()> backendOf(BackendClient *client)
{
    return [client]() -> BackendClient & { return client ? *client : backendClient(); };
}

} // namespace

OrderListView::OrderListView(const Website &website, SectionState<Order> &state,
                             UnsavedChangesManager &unsavedChanges, BackendClient *client, QWidget *parent)
    : OrderListView(website, state, unsavedChanges, client,
                    std::make_shared<OrderRelations>(backendOf(client)), parent)
{
}

OrderListView::OrderListView(const Website &website, SectionState<Order> &state,
                             UnsavedChangesManager &unsavedChanges, BackendClient *client,
                             std::shared_ptr<OrderRelations> relations, QWidget *parent)
    : ListColumn<Order>(state, unsavedChanges, orderListConfig(website.id, backendOf(client), relations), parent)
    , m_relations(std::move(relations))
{
    // Orders are only read: the list reads them when it is shown and on a
    // refresh, and a cleared selection leaves it as it is.
    setReloadsWhenCleared(false);
    setScrollsBackWhenCleared(false);
    // The selection is the whole order: reloaded with any field changed, it highlights no row.
    setHighlightsEqualRow(true);
    // Rows span the column: the payment status sits at its trailing edge.
    listView()->setResizeMode(QListView::Adjust);
    listView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows grow a product line and the search reads the customers: re-filter and re-measure.
    QPointer<OrderListView> self(this);
    m_relations->changed = [self] {
        if (self)
            self->refilter();
    };
}
