/*
 * Describes the sections of the home window from one constant table: a row ties a section to its
 * untranslated name and its icon, and the lookups, the full list and the search by name all read
 * it. Row order does double duty, giving both the order of the lists and the position at which a
 * section's row is found. Which sections a website offers is decided apart from the table, by a
 * switch over the website's flags, and visible() joins the two.
 */
#include "views/home/SidebarItem.h"

#include "models/Website.h"

#include <QCoreApplication>

#include <array>

namespace {

// The strings are literals, so a row holds plain pointers and the table can be constexpr.
struct SidebarItemInfo {
    SidebarItem item;
    const char *rawValue;
    const char *icon;
};

// Titles are marked for translation in the "SidebarItem" context.
constexpr std::array<SidebarItemInfo, 11> infos{{
    {SidebarItem::PodcastEpisodes, QT_TRANSLATE_NOOP("SidebarItem", "Podcast Episodes"), "mic.fill"},
    {SidebarItem::Posts, QT_TRANSLATE_NOOP("SidebarItem", "Posts"), "doc.text.fill"},
    {SidebarItem::Testimonials, QT_TRANSLATE_NOOP("SidebarItem", "Testimonials"), "star.fill"},
    {SidebarItem::Tags, QT_TRANSLATE_NOOP("SidebarItem", "Tags"), "tag.fill"},
    {SidebarItem::Products, QT_TRANSLATE_NOOP("SidebarItem", "Products"), "bag.fill"},
    {SidebarItem::ProductVariants, QT_TRANSLATE_NOOP("SidebarItem", "Product Variants"), "square.stack.3d.up"},
    {SidebarItem::ShippingOptions, QT_TRANSLATE_NOOP("SidebarItem", "Shipping Options"), "shippingbox"},
    {SidebarItem::Orders, QT_TRANSLATE_NOOP("SidebarItem", "Orders"), "cart.fill"},
    {SidebarItem::Events, QT_TRANSLATE_NOOP("SidebarItem", "Events"), "calendar"},
    {SidebarItem::Media, QT_TRANSLATE_NOOP("SidebarItem", "Media"), "photo.fill"},
    {SidebarItem::Users, QT_TRANSLATE_NOOP("SidebarItem", "Users"), "person.2.fill"},
}};

// The enum value is the row number: Tags has the value 3 and sits in the fourth row. A section
// added to the enum needs its row at the same place in the table; a value past the end makes at()
// throw std::out_of_range.
const SidebarItemInfo &infoOf(SidebarItem item)
{
    return infos.at(static_cast<size_t>(item));
}

} // namespace

namespace SidebarItems {

QList<SidebarItem> all()
{
    QList<SidebarItem> items;
    for (const SidebarItemInfo &info : infos)
        items.append(info.item);
    return items;
}

QString rawValue(SidebarItem item)
{
    return QString::fromLatin1(infoOf(item).rawValue);
}

QString title(SidebarItem item)
{
    // The untranslated name is the translation key, so with no translation loaded the title equals
    // rawValue().
    return QCoreApplication::translate("SidebarItem", infoOf(item).rawValue);
}

QString icon(SidebarItem item)
{
    return QString::fromLatin1(infoOf(item).icon);
}

std::optional<SidebarItem> fromRawValue(const QString &value)
{
    // Compares with the untranslated names, so a title shown in another language finds nothing.
    for (const SidebarItemInfo &info : infos) {
        if (value == QLatin1String(info.rawValue))
            return info.item;
    }
    return std::nullopt;
}

bool isEnabled(SidebarItem item, const Website &website)
{
    switch (item) {
    case SidebarItem::PodcastEpisodes:
        return Website::isOn(website.enablePodcastEpisodes);
    case SidebarItem::Posts:
        return Website::isOn(website.enablePosts);
    case SidebarItem::Testimonials:
        return Website::isOn(website.enableTestimonials);
    case SidebarItem::Tags:
        return Website::isOn(website.enableTags);
    case SidebarItem::Products:
    case SidebarItem::ShippingOptions:
    case SidebarItem::Orders:
        return Website::isOn(website.enableProducts);
    case SidebarItem::ProductVariants:
        return Website::isOn(website.enableProductVariants);
    case SidebarItem::Events:
        return Website::isOn(website.enableEvents);
    case SidebarItem::Media:
        return Website::isOn(website.enableMedia);
    case SidebarItem::Users:
        return true;
    }
    // Reached only by a value outside the enum, since every section has its case above.
    return false;
}

QList<SidebarItem> visible(const Website &website)
{
    QList<SidebarItem> items;
    for (SidebarItem item : all()) {
        if (isEnabled(item, website))
            items.append(item);
    }
    return items;
}

} // namespace SidebarItems
