#pragma once

#include "components/list/ListColumn.h"
#include "models/Product.h"
#include "models/Website.h"
#include "views/products/ProductFilterPopover.h"
#include "views/products/ProductListQueries.h"
#include "views/products/ProductListRow.h"

#include <QPointer>
#include <QWidget>

class BackendClient;
class ProductRowDetails;
class QToolButton;
class UnsavedChangesManager;

// The middle column of the home window while "Products" is chosen: the
// website's products, newest first, with their thumbnails and badges (draft,
// stock, tag count, who is editing), searched by title and descriptions and
// narrowed by the filter panel ("In stock only" and tags). Its selection is the
// section's SectionState, guarded by the window's unsaved-changes manager; a
// form that saved sets the state's refresh id and the list re-reads that one
// product.
class ProductListView : public QWidget
{
    Q_OBJECT
public:
    using Filters = ProductListQueries::Filters;

    // How the list presents itself: the home window's column, or the list of
    // the products screen (the shop's order, a type badge on every row).
    using Presentation = ListPresentation;

    // Without a client the process-wide one is used.
    ProductListView(const Website &website, SectionState<Product> &state, UnsavedChangesManager &unsavedChanges,
                    BackendClient *client = nullptr, QWidget *parent = nullptr);
    ProductListView(const Website &website, SectionState<Product> &state, UnsavedChangesManager &unsavedChanges,
                    BackendClient *client, Presentation presentation, QWidget *parent = nullptr);

    ListColumn<Product> *column() const { return m_column; }
    ProductRowDetails *details() const { return m_details; }
    // The ids of every product held, searched and filtered out or not.
    QList<qint64> productIds() const;

    const Filters &filters() const { return m_filters; }
    void setFilters(const Filters &filters);
    // "Clear Filters": both filters off; the search text stays.
    void clearFilters();

    // The filter button, present only when the website has stock or tags.
    QToolButton *filterButton() const { return m_filterButton; }
    // The filter panel while it is open.
    ProductFilterPopover *filterPopover() const { return m_popover; }
    void toggleFilterPopover();

    QSize sizeHint() const override;

private:
    void detailsChanged(const QList<qint64> &resizedIds);
    void showFilterButton();

    ProductRowDetails *m_details;
    ListColumn<Product> *m_column;
    Filters m_filters;
    QToolButton *m_filterButton = nullptr;
    QPointer<ProductFilterPopover> m_popover;
};
