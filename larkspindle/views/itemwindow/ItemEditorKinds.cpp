/*
 * Maps item types to the texts, the row read and the form that a pop-out window uses for them. The
 * map is built once, on the first find(), and its entries come from the ItemEditorKind::of
 * template, which binds a record type and a form type to a table name. A caller gets a pointer
 * into that map and runs its load function to read the row and obtain a maker for the form.
 */
#include "views/itemwindow/ItemEditorKinds.h"

#include "models/Event.h"
#include "models/PodcastEpisode.h"
#include "models/Post.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Tag.h"
#include "models/Testimonial.h"
#include "views/events/EventFormView.h"
#include "views/options/OptionFormViews.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/posts/PostFormView.h"
#include "views/products/ProductFormView.h"
#include "views/tags/TagFormView.h"
#include "views/testimonials/TestimonialFormView.h"

#include <QCoreApplication>

#include <map>

namespace {

// Lets the free functions here translate without a QObject class; the context is fixed, so
// translations have to be filed under "ItemEditorKinds".
QString tr(const char *text)
{
    return QCoreApplication::translate("ItemEditorKinds", text);
}

// The texts are translated while the map is built and then stored, so later finds return them in
// the language active at the first one.
std::map<ItemType, ItemEditorKind> makeKinds()
{
    using Kind = ItemEditorKind;
    // The arguments are the table, the loading text, the symbol and the not-found text, all
    // QStrings, so the compiler does not notice two of them swapped. Record, form and table must
    // also agree: load reads the table's row as the record and hands it to the form.
    return {
        {ItemType::Product, Kind::of<Product, ProductFormView>(QStringLiteral("products"), tr("Loading product..."),
                                                               QStringLiteral("bag"), tr("Product not found"))},
        {ItemType::Post, Kind::of<Post, PostFormView>(QStringLiteral("posts"), tr("Loading post..."),
                                                      QStringLiteral("doc.text"), tr("Post not found"))},
        {ItemType::Event, Kind::of<Event, EventFormView>(QStringLiteral("events"), tr("Loading event..."),
                                                         QStringLiteral("calendar"), tr("Event not found"))},
        {ItemType::Testimonial,
         Kind::of<Testimonial, TestimonialFormView>(QStringLiteral("testimonials"), tr("Loading testimonial..."),
                                                    QStringLiteral("star"), tr("Testimonial not found"))},
        {ItemType::Tag, Kind::of<Tag, TagFormView>(QStringLiteral("tags"), tr("Loading tag..."),
                                                   QStringLiteral("tag"), tr("Tag not found"))},
        {ItemType::PodcastEpisode,
         Kind::of<PodcastEpisode, PodcastEpisodeFormView>(QStringLiteral("podcast_episodes"), tr("Loading episode..."),
                                                          QStringLiteral("mic"), tr("Episode not found"))},
        {ItemType::ProductVariant,
         Kind::of<ProductVariant, ProductVariantFormView>(QStringLiteral("product_variants"), tr("Loading variant..."),
                                                          QStringLiteral("square.stack.3d.up"), tr("Variant not found"))},
        {ItemType::ShippingOption,
         Kind::of<ShippingOption, ShippingOptionFormView>(QStringLiteral("shipping_options"),
                                                          tr("Loading shipping option..."), QStringLiteral("shippingbox"),
                                                          tr("Shipping option not found"))},
    };
}

} // namespace

const ItemEditorKind *ItemEditorKinds::find(ItemType type)
{
    // A function-local static is initialised once and lives until the program exits, so a window
    // may keep the returned pointer for its whole life.
    static const std::map<ItemType, ItemEditorKind> kinds = makeKinds();
    const auto found = kinds.find(type);
    return found == kinds.end() ? nullptr : &found->second;
}
