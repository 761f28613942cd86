#include "views/orders/OrdersView.h"

#include "components/widgets/DialogSheet.h"
#include "services/UnsavedChangesManager.h"
#include "views/orders/OrderDetailView.h"
#include "views/orders/OrderListView.h"

#include <QDialog>
#include <QListView>
#include <QVBoxLayout>

OrdersView::OrdersView(const Website &website, BackendClient *client, QWidget *parent)
    : QWidget(parent)
    , m_state(new SectionState<Order>(this))
    , m_unguarded(new UnsavedChangesManager(this))
{
    setObjectName(QStringLiteral("ordersView"));
    m_list = new OrderListView(website, *m_state, *m_unguarded, client, this);
    // Rows are buttons here: a click opens the sheet, nothing stays selected.
    m_list->listView()->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_list->listView(), &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_list->shownRows().size())
            openOrder(m_list->shownRow(index.row()));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

void OrdersView::openOrder(const Order &order)
{
    if (m_sheet)
        return;
    auto *sheet = makeOrderSheet(order, m_list->relations().product(order), m_list->relations().user(order), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}
