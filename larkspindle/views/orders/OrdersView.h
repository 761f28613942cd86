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
// clicking an order opens a sheet with its details. It reports nothing to a
// caller and has no unsaved-changes guard.
class OrdersView : public QWidget
{
public:
    explicit OrdersView(const Website &website, BackendClient *client = nullptr, QWidget *parent = nullptr);

    OrderListView *list() const { return m_list; }
    // The sheet of the order shown, while one is open.
    QWidget *sheet() const { return m_sheet; }
    void openOrder(const Order &order);

private:
    SectionState<Order> *m_state;
    UnsavedChangesManager *m_unguarded;
    OrderListView *m_list;
    QPointer<QWidget> m_sheet;
};
