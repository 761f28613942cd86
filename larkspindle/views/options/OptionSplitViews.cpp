/*
 * Gives the two option screens their object names and the texts for when nothing is selected; the
 * template base does the rest. The list and form headers are needed here because the base
 * constructor is instantiated in this file and creates both widgets with new, which requires
 * complete types.
 */
#include "views/options/OptionSplitViews.h"

#include "views/options/OptionFormViews.h"
#include "views/options/OptionListViews.h"

ProductVariantsView::ProductVariantsView(const Website &website, const ViewEnvironment &environment,
                                         BackendClient *client, QWidget *parent)
    : OptionSplitView(QStringLiteral("productVariantsView"),
                      {QObject::tr("No Variant Selected"), QStringLiteral("square.stack.3d.up"),
                       QObject::tr("Select a variant from the list or create a new one")},
                      website, environment, client, parent)
{
}

ShippingOptionsView::ShippingOptionsView(const Website &website, const ViewEnvironment &environment,
                                         BackendClient *client, QWidget *parent)
    : OptionSplitView(QStringLiteral("shippingOptionsView"),
                      {QObject::tr("No Shipping Option Selected"), QStringLiteral("shippingbox"),
                       QObject::tr("Select a shipping option from the list or create a new one")},
                      website, environment, client, parent)
{
}
