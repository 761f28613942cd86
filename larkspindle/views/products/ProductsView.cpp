/*
 * Joins a product list and a product editor into one split view by handing the base class a
 * builder for each side. After an editor closes, the list's edit locks are read again.
 */
#include "views/products/ProductsView.h"

#include "views/products/ProductFormView.h"
#include "views/products/ProductListView.h"
#include "views/products/ProductRowDetails.h"

ProductsView::ProductsView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                           QWidget *parent)
    : SectionSplitView<Product>(
          QStringLiteral("productsView"),
          [website, client](SectionState<Product> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<Product> *&column) -> QWidget * {
              auto *list =
                  new ProductListView(website, state, guard, client, ProductListView::Presentation::Screen, host);
              // Reports the column back to the base class. m_list is later found as this column's
              // parent widget, so the column must stay a direct child of the ProductListView or
              // the cast yields a wrong pointer.
              column = list->column();
              return list;
          },
          {QObject::tr("No Product Selected"), QStringLiteral("bag"),
           QObject::tr("Select a product from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<Product> &product,
                                                            const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
              return new ProductFormView(website, product, callbacks, environment, host);
          },
          parent)
    , m_list(static_cast<ProductListView *>(column()->parentWidget()))
{
    // The closed editor lets go of its lock: show that a moment later.
    setAfterClose([list = m_list] {
        // The ids are asked for when the delayed read runs, so they match the list as it is then.
        list->details()->reloadLocksSoon([list] { return list->productIds(); });
    });
}
