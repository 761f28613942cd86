/*
 * Lists one website's rows of a backend table in a generic list column and turns each row into
 * text lines and badges. optionListConfig packs the queries, the search test and the row text into
 * one config, which the column template hands to its list base. The two concrete views add only a
 * table name, their texts and a function that describes a row. The section state and the
 * unsaved-changes manager belong to the caller and are passed through by reference.
 */
#include "views/options/OptionListViews.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/TextRowList.h"
#include "models/BackendConfig.h"

namespace {

template<class Item>
ListColumnConfig<Item> optionListConfig(const QString &table, const ListColumnTexts &texts, qint64 websiteId,
                                        BackendClient *client,
                                        typename OptionListColumn<Item>::Describe describe)
{
    // The client is looked up on each call, so with a null client backendClient() is first asked
    // when a read starts, not while the column is built. The pointer is not owned: a given client
    // has to stay valid for as long as the column can read.
    const auto backend = [client]() -> BackendClient & { return client ? *client : backendClient(); };
    ListColumnConfig<Item> config;
    config.texts = texts;
    config.load = [backend, table, websiteId]() -> QCoro::Task<QList<Item>> {
        Query query = backend().from(table);
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), websiteId)
            .order(QStringLiteral("title"), SortOrder::Ascending);
        // Captures of a coroutine lambda live in the lambda object, not in the coroutine's frame.
        // The table name and the website id are therefore used up before this first suspension,
        // and only locals are touched after it.
        QList<Item> rows = co_await query.template fetch<Item>();
        co_return rows;
    };
    // Reads one row again by id alone, without the website filter that load uses. A row that no
    // longer exists gives an empty optional, not an error.
    config.fetchOne = [backend, table](qint64 id) -> QCoro::Task<std::optional<Item>> {
        Query query = backend().from(table);
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
        const QList<Item> rows = co_await query.template fetch<Item>();
        co_return rows.isEmpty() ? std::nullopt : std::optional<Item>(rows.first());
    };
    config.matches = &OptionListColumn<Item>::matches;
    config.text = [](const Item &item) { return item.title; };
    useTextRows<Item>(config, std::move(describe));
    return config;
}

// Title, then the description when there is one.
void addTitleLines(TextRow &row, const QString &title, const std::optional<QString> &description)
{
    row.lines.append({title, Theme::TextStyle::Headline});
    // A missing and an empty description are treated alike, so a row never gets a blank second
    // line.
    if (description && !description->isEmpty())
        row.lines.append({*description, Theme::TextStyle::Subheadline, true, 2});
}

} // namespace

template<class Item>
OptionListColumn<Item>::OptionListColumn(const QString &table, const ListColumnTexts &texts, qint64 websiteId,
                                         SectionState<Item> &state, UnsavedChangesManager &unsavedChanges,
                                         BackendClient *client, ListPresentation presentation, Describe describe,
                                         QWidget *parent)
    : ListColumn<Item>(state, unsavedChanges,
                       optionListConfig<Item>(table, texts, websiteId, client, std::move(describe)), parent)
{
    // The selection is the whole row: a copy read again with other values highlights no row.
    this->setHighlightsEqualRow(true);
    // The base depends on Item, so its methods are found only through this->.
    if (presentation == ListPresentation::Screen)
        this->setSearchFieldShown(false);
}

// The constructor is defined in this source file, so other files can link only the instantiations
// named here. A column for another item type needs its own line.
template class OptionListColumn<ProductVariant>;
template class OptionListColumn<ShippingOption>;

ProductVariantListView::ProductVariantListView(const Website &website, SectionState<ProductVariant> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               QWidget *parent)
    : ProductVariantListView(website, state, unsavedChanges, client, ListPresentation::HomeColumn, parent)
{
}

// Whether rows show stock is decided once, while the view is built, and kept in the describing
// lambda. The home column of a website with stock turned on gets badges; a screen gets none even
// for that website. A later change of the setting does not reach an existing view.
ProductVariantListView::ProductVariantListView(const Website &website, SectionState<ProductVariant> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               ListPresentation presentation, QWidget *parent)
    : OptionListColumn<ProductVariant>(
          QStringLiteral("product_variants"),
          {QStringLiteral("productVariantListView"), QObject::tr("Product Variants"), QObject::tr("Search variants"),
           QObject::tr("Loading variants..."), QObject::tr("No Variants"), QStringLiteral("square.stack.3d.up"),
           QObject::tr("No product variants yet"), QObject::tr("New Variant"), QObject::tr("Create Variant"),
           QStringLiteral("Failed to refresh variant: ")},
          website.id, state, unsavedChanges, client, presentation,
          [enableStock = presentation == ListPresentation::HomeColumn && Website::isOn(website.enableStock)](
              const ProductVariant &variant, bool isSelected) {
              // row is static, so the lambda needs no this, which would point to an unfinished
              // object while the base is being constructed.
              return row(variant, enableStock, isSelected);
          },
          parent)
{
}

TextRow ProductVariantListView::row(const ProductVariant &variant, bool enableStock, bool isSelected)
{
    TextRow row;
    row.isSelected = isSelected;
    if (enableStock) {
        // No stock value counts as none left here.
        const qint64 stock = variant.stock.value_or(0);
        // A stock of 3 gives a green "3 in stock"; 0 and a missing value both give a red "Sold
        // out".
        if (stock == 0)
            row.badges.append({QObject::tr("Sold out"), Theme::red()});
        else
            row.badges.append({QString::number(stock) + QObject::tr(" in stock"), Theme::green()});
    }
    addTitleLines(row, variant.title, variant.description);
    // A variant's price is optional, so the line falls back to a note and is present in every row.
    row.lines.append({variant.formattedPrice().value_or(QObject::tr("Uses product price")),
                      Theme::TextStyle::Caption, true});
    return row;
}

ShippingOptionListView::ShippingOptionListView(const Website &website, SectionState<ShippingOption> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               QWidget *parent)
    : ShippingOptionListView(website, state, unsavedChanges, client, ListPresentation::HomeColumn, parent)
{
}

// row already has the describer's signature and is passed directly. The presentation only decides
// about the search field here, since these rows look the same in both places.
ShippingOptionListView::ShippingOptionListView(const Website &website, SectionState<ShippingOption> &state,
                                               UnsavedChangesManager &unsavedChanges, BackendClient *client,
                                               ListPresentation presentation, QWidget *parent)
    : OptionListColumn<ShippingOption>(
          QStringLiteral("shipping_options"),
          {QStringLiteral("shippingOptionListView"), QObject::tr("Shipping Options"),
           QObject::tr("Search shipping options"), QObject::tr("Loading shipping options..."),
           QObject::tr("No Shipping Options"), QStringLiteral("shippingbox"), QObject::tr("No shipping options yet"),
           QObject::tr("New Shipping Option"), QObject::tr("Create Shipping Option"),
           QStringLiteral("Failed to refresh shipping option: ")},
          website.id, state, unsavedChanges, client, presentation, &ShippingOptionListView::row, parent)
{
}

TextRow ShippingOptionListView::row(const ShippingOption &option, bool isSelected)
{
    TextRow row;
    row.isSelected = isSelected;
    addTitleLines(row, option.title, option.description);
    row.lines.append({option.formattedPrice(), Theme::TextStyle::Caption, true});
    return row;
}
