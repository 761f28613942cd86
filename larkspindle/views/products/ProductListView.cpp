/*
 * Sets up a generic list column for products and keeps its filters, filter button and filter panel
 * in step. The column is given callbacks: it loads products through the queries, lets the row
 * details add to them, narrows them by search and filters, and asks the details to size and paint
 * each row. The details must exist before the callbacks are made, and the column before anything
 * is connected to it. Filter changes go through setFilters, which updates the list, the button and
 * an open panel together.
 */
#include "views/products/ProductListView.h"

#include "components/widgets/EmptyStateView.h"
#include "platform/Symbols.h"
#include "views/products/ProductFilterPopover.h"
#include "views/products/ProductRowDetails.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ProductListView::ProductListView(const Website &website, SectionState<Product> &state,
                                 UnsavedChangesManager &unsavedChanges, BackendClient *client, QWidget *parent)
    : ProductListView(website, state, unsavedChanges, client, Presentation::HomeColumn, parent)
{
}

ProductListView::ProductListView(const Website &website, SectionState<Product> &state,
                                 UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                 Presentation presentation, QWidget *parent)
    : QWidget(parent)
    , m_details(new ProductRowDetails(website,
                                      presentation == Presentation::Screen ? ProductListRow::Style::Catalogue
                                                                           : ProductListRow::Style::List,
                                      client, this))
{
    setObjectName(QStringLiteral("productListView"));
    using ProductListQueries::Ordering;
    const Ordering ordering = presentation == Presentation::Screen ? Ordering::ShopOrder : Ordering::NewestFirst;

    ListColumnConfig<Product> config;
    config.texts = {QStringLiteral("productListColumn"), tr("Products"), tr("Search products"),
                    tr("Loading products..."), tr("No Products"), QStringLiteral("bag"), tr("No products yet"),
                    tr("New Product"), tr("Create Product"), QStringLiteral("Failed to refresh product: ")};
    // The details belong to this view, as does the column that calls these.
    ProductRowDetails *details = m_details;
    // Copied out because the load callback outlives the constructor call and should not hold on to
    // the website reference.
    const qint64 websiteId = website.id;
    config.load = [details, websiteId, ordering] {
        return ProductListQueries::products(details->client(), websiteId, ordering);
    };
    config.fetchOne = [details](qint64 id) { return ProductListQueries::product(details->client(), id); };
    config.matches = &ProductListQueries::matches;
    // Reads m_filters and the tag links at each call, so a filter change needs only a refilter,
    // not a new callback.
    config.filter = [this](const Product &product) {
        return ProductListQueries::passes(product, m_filters, m_details->productTagIds());
    };
    config.afterLoad = [details](QList<Product> products) { return details->loadFor(std::move(products)); };
    // A saved product may have another image or other tags now.
    config.afterRefresh = [details](Product product) { return details->refreshFor(std::move(product)); };
    config.sizeHint = [details](const QStyleOptionViewItem &option, const Product &product) {
        return details->sizeHint(option, product);
    };
    config.text = [](const Product &product) { return product.title; };
    config.paint = [details](QPainter *painter, const QStyleOptionViewItem &option, const Product &product) {
        // The row's colours and badges follow the highlight drawn under it.
        details->paint(painter, option, product, bool(option.state & QStyle::State_Selected));
    };
    // The form that opens takes the product's lock: show it a moment later.
    config.selected = [this](const Product &) {
        // The ids are passed as a function, not a list, which leaves it to the details when to
        // gather them.
        m_details->reloadLocksSoon([this] { return productIds(); });
    };

    // The config is moved from here, so all callbacks must be set above this line.
    m_column = new ListColumn<Product>(state, unsavedChanges, std::move(config), this);
    // The selection is the whole product: a copy read again with other values highlights no row.
    m_column->setHighlightsEqualRow(true);
    // Row heights follow the column's width (the preview wraps).
    m_column->listView()->setResizeMode(QListView::Adjust);

    EmptyStateView *filteredOut = m_column->useFilteredOutState(
        tr("No Matching Products"), QStringLiteral("line.3.horizontal.decrease.circle"),
        tr("No products match the current filters."));
    QPushButton *clear = filteredOut->addAction(tr("Clear Filters"));
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    connect(clear, &QPushButton::clicked, this, &ProductListView::clearFilters);

    // Without stock or tags there is nothing to filter by; the button stays null, which
    // showFilterButton allows for.
    if (Website::isOn(website.enableStock) || Website::isOn(website.enableTags)) {
        m_filterButton = new QToolButton(this);
        m_filterButton->setObjectName(QStringLiteral("filterButton"));
        m_filterButton->setAutoRaise(true);
        m_filterButton->setAccessibleName(tr("Filters"));
        connect(m_filterButton, &QToolButton::clicked, this, &ProductListView::toggleFilterPopover);
        m_column->addHeaderButton(m_filterButton);
        showFilterButton();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_column);
    // This view only wraps the column, so it takes over the column's width limits as they stand at
    // construction.
    setMinimumWidth(m_column->minimumWidth());
    setMaximumWidth(m_column->maximumWidth());

    connect(m_details, &ProductRowDetails::rowsChanged, this, &ProductListView::detailsChanged);
    // New tag links may let other products through the tag filter.
    connect(m_details, &ProductRowDetails::tagsChanged, this, [this] {
        // The tag links decide which products pass only while tags are chosen; otherwise a
        // refilter would change nothing.
        if (!m_filters.tagIds.isEmpty())
            m_column->refilter();
    });
    // The written return type matters: without it the lambda would return a copy of the product
    // for each row asked for.
    m_details->followVisibleRows(m_column->listView(), [column = m_column](int row) -> const Product & {
        return column->shownRow(row);
    });
}

QList<qint64> ProductListView::productIds() const
{
    QList<qint64> ids;
    for (const Product &product : m_column->rows())
        ids.append(product.id);
    return ids;
}

// 320 is only the preferred width; the limits taken from the column still apply.
QSize ProductListView::sizeHint() const
{
    return {320, QWidget::sizeHint().height()};
}

// Equal filters end the call at once. The panel's filtersChanged leads here and the panel is set
// again below, so this also stops a round trip should the panel report the same filters back.
void ProductListView::setFilters(const Filters &filters)
{
    if (m_filters == filters)
        return;
    // Stored before the refilter, because the column's filter callback reads m_filters.
    m_filters = filters;
    m_column->refilter();
    showFilterButton();
    if (m_popover)
        m_popover->setFilters(m_filters);
}

void ProductListView::clearFilters()
{
    // Going through setFilters also brings the button's icon and an open panel up to date.
    setFilters(Filters{});
}

void ProductListView::toggleFilterPopover()
{
    // The button both opens and closes the panel. m_popover is a QPointer, so it turns null once
    // the panel is deleted, and the next click builds a new one.
    if (m_popover) {
        m_popover->close();
        return;
    }
    const Website &website = m_details->website();
    // The panel starts from the current filters and the tags known at this moment, and shows its
    // parts according to what the website has switched on.
    m_popover = new ProductFilterPopover(m_filters, m_details->availableTags(), Website::isOn(website.enableStock),
                                         Website::isOn(website.enableTags), this);
    connect(m_popover, &ProductFilterPopover::filtersChanged, this, &ProductListView::setFilters);
    m_popover->popUp(m_filterButton);
}

void ProductListView::showFilterButton()
{
    if (!m_filterButton)
        return;
    // The filled symbol tells that a filter is hiding products even while the panel is closed. The
    // search text does not count.
    m_filterButton->setIcon(Symbols::icon(m_filters.isActive() ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                                               : QStringLiteral("line.3.horizontal.decrease.circle")));
}

void ProductListView::detailsChanged(const QList<qint64> &resizedIds)
{
    // Only the rows named here are reported as resized, so the column need not be told of every
    // row when a few badges change.
    m_column->rowHeightsChanged(resizedIds);
}
