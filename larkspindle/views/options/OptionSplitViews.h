/*
 * Builds a screen from a list type and a form type by handing two factory functions to
 * SectionSplitView. The list factory receives the section state and the guard from the base; the
 * form factory receives the chosen item, or none, and the form's callbacks. Both keep their own
 * copy of the website, but the client is held as a plain pointer and must outlive the list
 * factory's use of it.
 */
#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/ProductVariant.h"
#include "models/Website.h"

class BackendClient;

// An option section's screen on its own: its list beside its form, with a
// selection of its own and no unsaved-changes guard.
template<class Item, class List, class Form>
class OptionSplitView : public SectionSplitView<Item>
{
public:
    OptionSplitView(const QString &objectName, EmptyStateText nothingChosen, const Website &website,
                    const ViewEnvironment &environment, BackendClient *client, QWidget *parent)
        : SectionSplitView<Item>(
              objectName,
              [website, client](SectionState<Item> &state, UnsavedChangesManager &guard, QWidget *host,
                                ListColumn<Item> *&column) -> QWidget * {
                  // Passes the same object back twice: typed as a list column through the
                  // reference, and as a plain widget through the return value.
                  column = new List(website, state, guard, client, ListPresentation::Screen, host);
                  return column;
              },
              std::move(nothingChosen),
              [website, environment = SectionSplitView<Item>::unguarded(environment)](
                  const std::optional<Item> &item, const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
                  return new Form(website, item, callbacks, environment, host);
              },
              parent)
    {
    }
};

// Declarations are enough while these classes are mere template arguments; their full definitions
// are needed where the view constructors are defined.
class ProductVariantListView;
class ProductVariantFormView;
class ShippingOptionListView;
class ShippingOptionFormView;

// The website's product variants beside the variant form.
class ProductVariantsView : public OptionSplitView<ProductVariant, ProductVariantListView, ProductVariantFormView>
{
public:
    ProductVariantsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
                        QWidget *parent = nullptr);
};

// The website's shipping options beside the shipping option form.
class ShippingOptionsView : public OptionSplitView<ShippingOption, ShippingOptionListView, ShippingOptionFormView>
{
public:
    ShippingOptionsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
                        QWidget *parent = nullptr);
};
