#pragma once

#include "components/list/ListColumn.h"
#include "models/ProductVariant.h"
#include "models/Website.h"

class BackendClient;
struct TextRow;

// The list column both option sections share: the website's rows of one table
// in title order, searched by title and description.
template<class Item>
class OptionListColumn : public ListColumn<Item>
{
public:
    using Describe = std::function<TextRow(const Item &, bool isSelected)>;

    // Without a client the process-wide one is used.
    // In a screen of its own the list has no search field.
    OptionListColumn(const QString &table, const ListColumnTexts &texts, qint64 websiteId,
                     SectionState<Item> &state, UnsavedChangesManager &unsavedChanges, BackendClient *client,
                     ListPresentation presentation, Describe describe, QWidget *parent);

    static bool matches(const Item &item, const QString &lowerSearch)
    {
        return item.title.toLower().contains(lowerSearch)
            || (item.description && item.description->toLower().contains(lowerSearch));
    }
};

// The middle column of the home window while "Product Variants" is chosen.
class ProductVariantListView : public OptionListColumn<ProductVariant>
{
public:
    ProductVariantListView(const Website &website, SectionState<ProductVariant> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client = nullptr,
                           QWidget *parent = nullptr);
    // The variants screen's rows show no stock.
    ProductVariantListView(const Website &website, SectionState<ProductVariant> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client,
                           ListPresentation presentation, QWidget *parent = nullptr);

    // The stock badge only where the website keeps stock.
    static TextRow row(const ProductVariant &variant, bool enableStock, bool isSelected);
};

// The middle column of the home window while "Shipping Options" is chosen.
class ShippingOptionListView : public OptionListColumn<ShippingOption>
{
public:
    ShippingOptionListView(const Website &website, SectionState<ShippingOption> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client = nullptr,
                           QWidget *parent = nullptr);
    ShippingOptionListView(const Website &website, SectionState<ShippingOption> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client,
                           ListPresentation presentation, QWidget *parent = nullptr);

    static TextRow row(const ShippingOption &option, bool isSelected);
};
