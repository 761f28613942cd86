#pragma once

#include "models/AppUser.h"
#include "models/Order.h"
#include "models/Product.h"
#include "models/Website.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
class DialogSheet;
class QVBoxLayout;

// The sections of an order's detail (details, product, customer, shipping
// address, payment references) as a scrolling grouped form. The detail pane
// lists its first section's rows as Amount, Status, Date, Order ID; the sheet
// the other way round.
namespace OrderDetailSections {
enum class DetailsOrder { AmountFirst, IdFirst };
QWidget *build(const Order &order, const std::optional<Product> &product, const std::optional<AppUser> &user,
               DetailsOrder detailsOrder, QWidget *parent);
} // namespace OrderDetailSections

// The detail column of the home window for the selected order: a fixed header
// with the order's number, date and payment status, and below it the order's
// sections once its product and customer were read (one row each). A failed
// read ends the load quietly with what it has; the customer is not read after
// a failed product read.
class OrderDetailView : public QWidget
{
    Q_OBJECT
public:
    // Without a client the process-wide one is used.
    OrderDetailView(const Order &order, const Website &website, BackendClient *client = nullptr,
                    QWidget *parent = nullptr);

    const Order &order() const { return m_order; }
    const std::optional<Product> &product() const { return m_product; }
    const std::optional<AppUser> &user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }

    QCoro::Task<> loadOrderDetails();

signals:
    void loadFinished();

private:
    BackendClient &client() const;
    void showContent();

    Order m_order;
    Website m_website;
    BackendClient *m_client;
    std::optional<Product> m_product;
    std::optional<AppUser> m_user;
    bool m_isLoading = true;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

// The self-contained orders screen's sheet: an order's sections under the
// title "Order #<id>", with a "Done" button; it is given its product and
// customer and reads nothing.
DialogSheet *makeOrderSheet(const Order &order, const std::optional<Product> &product, const std::optional<AppUser> &user,
                        QWidget *parent);
