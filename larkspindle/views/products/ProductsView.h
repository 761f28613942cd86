#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Product.h"
#include "models/Website.h"

class BackendClient;
class ProductListView;

// A products screen on its own: the website's products in the shop's order on
// the left (search, filters, thumbnails, badges and who is editing, as in the
// home window's column, with each product's type) and the product editor on
// the right, with a selection of its own and no unsaved-changes guard.
class ProductsView : public SectionSplitView<Product>
{
public:
    ProductsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
                 QWidget *parent = nullptr);

    ProductListView *list() const { return m_list; }

private:
    ProductListView *m_list;
};
