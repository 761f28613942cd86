/*
 * Shows one order as a scrolling stack of titled sections, either in a detail view or in a dialog
 * sheet. The view draws its header at once, reads the order's product and user one after the
 * other, and then swaps its loading placeholder for the sections. The sheet is given product and
 * user by its caller and builds the sections straight away. Both go through
 * OrderDetailSections::build, which leaves out sections without data, and they differ in the order
 * of the detail rows.
 */
#include "views/orders/OrderDetailView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/widgets/Badge.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "components/widgets/LoadingStateView.h"
#include "components/form/FormWidgets.h"
#include "models/BackendConfig.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/orders/OrderRelations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Plain text is set explicitly because a QLabel otherwise guesses the format: a name such as
// "<b>Al</b>" would be drawn as bold text instead of as written.
QLabel *valueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A label on the leading side and its value on the trailing side.
QWidget *row(const QString &objectName, const QString &label, QWidget *value, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(objectName);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(label, line);
    title->setObjectName(QStringLiteral("rowLabel"));
    layout->addWidget(title);
    layout->addStretch(1);
    // The value widget may arrive without a parent; from here the line owns it and deletes it
    // along with itself. Its object name is replaced, so a name set by the caller does not
    // survive.
    value->setParent(line);
    value->setObjectName(QStringLiteral("rowValue"));
    layout->addWidget(value);
    return line;
}

QWidget *textRow(const QString &objectName, const QString &label, const QString &value, QWidget *parent)
{
    return row(objectName, label, valueLabel(value, nullptr), parent);
}

// Payment references: caption-size monospaced, selectable for copying.
QWidget *referenceRow(const QString &objectName, const QString &label, const QString &value, QWidget *parent)
{
    QLabel *text = valueLabel(value, nullptr);
    QFont font = Theme::font(Theme::TextStyle::Caption);
    font.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt choose a fixed-pitch font where no family called "monospace" is installed.
    font.setStyleHint(QFont::Monospace);
    text->setFont(font);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return row(objectName, label, text, parent);
}

QWidget *statusBadge(const Order &order)
{
    return Badge::forPaymentStatus(order.paymentStatus, false);
}

} // namespace

// Product and user are independent: either can be missing, and the remaining sections are still
// built. The returned scroll area belongs to parent, or to the caller when parent is null.
QWidget *OrderDetailSections::build(const Order &order, const std::optional<Product> &product,
                                    const std::optional<AppUser> &user, DetailsOrder detailsOrder, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("orderSections"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(20);

    // The currency comes from the product, so without one the amount is formatted with no currency
    // given.
    QLabel *amount = valueLabel(order.formattedAmount(product ? product->priceCurrency : std::nullopt), nullptr);
    amount->setFont(Theme::font(Theme::TextStyle::Body, QFont::DemiBold));
    QList<QWidget *> details{row(QStringLiteral("amountRow"), QObject::tr("Amount"), amount, body),
                             row(QStringLiteral("statusRow"), QObject::tr("Status"), statusBadge(order), body),
                             textRow(QStringLiteral("dateRow"), QObject::tr("Date"), order.formattedDate(), body),
                             textRow(QStringLiteral("orderIdRow"), QObject::tr("Order ID"),
                                     QStringLiteral("#%1").arg(order.id), body)};
    // The list above is written amount first: Amount, Status, Date, Order ID. Reversed it reads
    // Order ID, Date, Status, Amount, so a row inserted above changes its place in both variants.
    if (detailsOrder == DetailsOrder::IdFirst)
        std::reverse(details.begin(), details.end());
    layout->addWidget(FormWidgets::section(QObject::tr("Order Details"), details, body));

    if (product) {
        QList<QWidget *> rows{textRow(QStringLiteral("productRow"), QObject::tr("Product"), product->title, body)};
        if (const std::optional<QString> price = product->formattedPrice())
            rows.append(textRow(QStringLiteral("unitPriceRow"), QObject::tr("Unit Price"), *price, body));
        layout->addWidget(FormWidgets::section(QObject::tr("Product"), rows, body));
    }
    // A loaded user takes precedence over the email stored with the order. With a user, both name
    // and email are shown, with a dash for an empty name; with only the stored email there is a
    // single email row; with neither the section is dropped.
    if (user || order.customerEmail) {
        QList<QWidget *> rows;
        if (user) {
            const QString name = user->fullName();
            rows.append(textRow(QStringLiteral("nameRow"), QObject::tr("Name"),
                                name.isEmpty() ? QStringLiteral("\u2014") : name, body));
            rows.append(textRow(QStringLiteral("emailRow"), QObject::tr("Email"), user->email, body));
        } else {
            rows.append(textRow(QStringLiteral("emailRow"), QObject::tr("Email"), *order.customerEmail, body));
        }
        layout->addWidget(FormWidgets::section(QObject::tr("Customer"), rows, body));
    }
    if (const std::optional<QString> address = order.formattedAddress()) {
        auto *text = new QLabel(*address, body);
        text->setObjectName(QStringLiteral("addressText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        layout->addWidget(FormWidgets::section(QObject::tr("Shipping Address"), {text}, body));
    }
    // One of the two references is enough for the section, and each row is tested again on its own
    // because its optional is dereferenced.
    if (order.stripePaymentIntentId || order.stripeCustomerId) {
        QList<QWidget *> rows;
        if (order.stripePaymentIntentId)
            rows.append(referenceRow(QStringLiteral("paymentIntentRow"), QObject::tr("Payment Intent"),
                                     *order.stripePaymentIntentId, body));
        if (order.stripeCustomerId)
            rows.append(referenceRow(QStringLiteral("customerIdRow"), QObject::tr("Customer ID"),
                                     *order.stripeCustomerId, body));
        layout->addWidget(FormWidgets::section(QObject::tr("Stripe"), rows, body));
    }
    // Takes up the spare height when the sections are shorter than the viewport, so they stay
    // together at the top.
    layout->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

OrderDetailView::OrderDetailView(const Order &order, const Website &website, BackendClient *client, QWidget *parent)
    : QWidget(parent), m_order(order), m_website(website), m_client(client)
{
    setObjectName(QStringLiteral("orderDetailView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("orderHeader"));
    header->setFrameShape(QFrame::NoFrame);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    auto *icon = new QLabel(header);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    // The pixmap follows the height of the title font, while the label around it keeps its fixed
    // size.
    const int iconSize = QFontMetrics(Theme::font(Theme::TextStyle::Title2)).height();
    icon->setPixmap(Symbols::icon(QStringLiteral("cart.fill"), QColor(0xff, 0x95, 0x00)).pixmap(iconSize, iconSize));
    headerLayout->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(tr("Order #%1").arg(QString::number(order.id)), header);
    title->setObjectName(QStringLiteral("orderTitle"));
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    auto *date = new QLabel(order.formattedDate(), header);
    date->setObjectName(QStringLiteral("orderDate"));
    date->setFont(Theme::font(Theme::TextStyle::Caption));
    date->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(date);
    headerLayout->addLayout(titles);
    headerLayout->addStretch(1);
    Badge *badge = Badge::forPaymentStatus(order.paymentStatus, false, header);
    badge->setObjectName(QStringLiteral("headerStatusBadge"));
    headerLayout->addWidget(badge);
    m_layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(divider);

    m_content = new LoadingStateView(tr("Loading order details..."), this);
    m_layout->addWidget(m_content, 1);

    // The load starts from the event loop, after the constructor has returned, so the creator can
    // connect to loadFinished first. With this as the context object, the call is dropped if the
    // view is destroyed before then.
    QTimer::singleShot(0, this, [this] { loadOrderDetails(); });
}

BackendClient &OrderDetailView::client() const
{
    return m_client ? *m_client : backendClient();
}

// The reads run in sequence inside one try block. If the product read throws, the user is not read
// at all; if only the user read throws, the product already stored is still shown.
QCoro::Task<> OrderDetailView::loadOrderDetails()
{
    // The view can be deleted while a read is suspended. This local pointer lives in the
    // coroutine's frame and turns null then, so it has to be tested after each co_await before a
    // member is touched.
    QPointer<OrderDetailView> guard(this);
    m_isLoading = true;
    // A failed or cancelled read ends the load with what it has, without a message.
    try {
        Query products = client().from(QStringLiteral("products"));
        products.select(QStringLiteral("*")).eq(QStringLiteral("id"), m_order.productId).limit(1);
        const QList<Product> productRows = co_await products.fetch<Product>();
        if (!guard)
            co_return;
        // No matching row clears the product, and build then leaves out its section.
        m_product = productRows.isEmpty() ? std::nullopt : std::optional<Product>(productRows.first());

        Query users = client().from(QStringLiteral("app_users"));
        users.select(QStringLiteral("*")).eq(QStringLiteral("id"), m_order.userId).limit(1);
        const QList<AppUser> userRows = co_await users.fetch<AppUser>();
        if (!guard)
            co_return;
        m_user = userRows.isEmpty() ? std::nullopt : std::optional<AppUser>(userRows.first());
    } catch (const std::exception &) {
    }
    // An exception skips the checks inside the try block, and the view may be gone by then too, so
    // the pointer is tested once more.
    if (!guard)
        co_return;
    // The flag is cleared and the sections are in place before the signal goes out, so its
    // receivers find the finished view.
    m_isLoading = false;
    showContent();
    emit loadFinished();
}

void OrderDetailView::showContent()
{
    QWidget *sections = OrderDetailSections::build(m_order, m_product, m_user,
                                                   OrderDetailSections::DetailsOrder::AmountFirst, this);
    // replaceWidget puts the sections into the placeholder's slot and returns the old layout item,
    // which the caller must delete. That item does not own its widget, so the placeholder is
    // removed separately below.
    delete m_layout->replaceWidget(m_content, sections);
    // Deletion waits for the event loop, and outside the layout the placeholder would stay visible
    // over the sections until then.
    m_content->hide();
    m_content->deleteLater();
    m_content = sections;
    // A child created under a parent that is already visible starts out hidden.
    sections->show();
}

DialogSheet *makeOrderSheet(const Order &order, const std::optional<Product> &product, const std::optional<AppUser> &user,
                        QWidget *parent)
{
    // Built without a parent and then handed to the sheet as its content.
    QWidget *sections = OrderDetailSections::build(order, product, user,
                                                   OrderDetailSections::DetailsOrder::IdFirst, nullptr);
    auto *sheet = new DialogSheet(QObject::tr("Order #%1").arg(QString::number(order.id)), sections, parent);
    sheet->setObjectName(QStringLiteral("orderSheet"));
    // The sections already are a scroll area, so the sheet is told that its content does the
    // scrolling.
    sheet->setContentScrollsItself(true);
    // The callback is stored in the sheet itself, so it holds a weak pointer that turns null once
    // the sheet is deleted.
    QPointer<DialogSheet> held(sheet);
    sheet->setConfirm(QObject::tr("Done"), [held] {
        if (held)
            held->dismiss();
    });
    SheetPresentationModifier::apply(sheet, {SheetDetent::Large});
    return sheet;
}
