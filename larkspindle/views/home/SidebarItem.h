#pragma once

#include <QList>
#include <QString>

#include <optional>

struct Website;

// The sections of the home window, in sidebar order.
enum class SidebarItem {
    PodcastEpisodes,
    Posts,
    Testimonials,
    Tags,
    Products,
    ProductVariants,
    ShippingOptions,
    Orders,
    Events,
    Media,
    Users,
};

namespace SidebarItems {

QList<SidebarItem> all();
// The section's identity, also its title in the sidebar ("Podcast Episodes").
QString rawValue(SidebarItem item);
// The title shown to the user.
QString title(SidebarItem item);
QString icon(SidebarItem item);
// Exact match only: "posts" or "Posts " is no section.
std::optional<SidebarItem> fromRawValue(const QString &rawValue);

// Whether the website's feature flags offer the section. A flag counts only when
// present and true; products, shipping options and orders share one flag, and
// users are always offered.
bool isEnabled(SidebarItem item, const Website &website);
// The offered sections in sidebar order; never empty, always ending with users.
QList<SidebarItem> visible(const Website &website);

} // namespace SidebarItems
