#include "views/orders/OrdersView.h"

#include "components/widgets/DialogSheet.h"
#include "services/UnsavedChangesManager.h"
#include "views/orders/OrderDetailView.h"
#include "views/orders/OrderListView.h"

#include <QDialog>
#include <QKeyEvent>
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
    m_list->listView()->installEventFilter(this);
    // The screen is not a column beside others: it takes the width it is given.
    ListColumnBase::unsetColumnWidth(m_list);
    m_list->setRefreshButtonShown(false);
    // Every load, a refresh over listed orders too, shows its indicator in
    // the list's place until the products and customers are read.
    m_list->setLoadingShown(ListColumnBase::LoadingShown::EveryLoad);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

bool OrdersView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->listView() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_list->listView()->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid()
            && current.row() < m_list->shownRows().size()) {
            openOrder(m_list->shownRow(current.row()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
