#pragma once

#include "models/Order.h"
#include "models/Website.h"

#include <QPointer>
#include <QWidget>

class BackendClient;
class OrderListView;
class UnsavedChangesManager;
template<class Item>
class SectionState;

// A self-contained orders screen: the website's orders, searchable, where
// clicking an order (or Return or Space on the current one) opens a sheet with
// its details. It reports nothing to a caller, has no unsaved-changes guard,
// no refresh button and no column width of its own.
class OrdersView : public QWidget
{
public:
    explicit OrdersView(const Website &website, BackendClient *client = nullptr, QWidget *parent = nullptr);

    OrderListView *list() const { return m_list; }
    // The sheet of the order shown, while one is open.
    QWidget *sheet() const { return m_sheet; }
    void openOrder(const Order &order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SectionState<Order> *m_state;
    UnsavedChangesManager *m_unguarded;
    OrderListView *m_list;
    QPointer<QWidget> m_sheet;
};
