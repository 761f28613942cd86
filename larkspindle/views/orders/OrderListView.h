#pragma once

#include "components/list/ListColumn.h"
#include "models/Order.h"
#include "models/Website.h"
#include "views/orders/OrderRelations.h"

#include <memory>

class BackendClient;

// The middle column of the home window while "Orders" is chosen: the website's
// orders, newest first, read only, each with its product and customer. A failed
// read of the products or customers shows the error like a failed orders read.
class OrderListView : public ListColumn<Order>
{
public:
    // Without a client the process-wide one is used.
    OrderListView(const Website &website, SectionState<Order> &state, UnsavedChangesManager &unsavedChanges,
                  BackendClient *client = nullptr, QWidget *parent = nullptr);

    const OrderRelations &relations() const { return *m_relations; }

private:
    OrderListView(const Website &website, SectionState<Order> &state, UnsavedChangesManager &unsavedChanges,
                  BackendClient *client, std::shared_ptr<OrderRelations> relations, QWidget *parent);

    std::shared_ptr<OrderRelations> m_relations;
};
