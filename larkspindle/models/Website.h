/*
 * Holds plain records for websites and the roles users have on them. A record's fields() hands
 * each stored key, with a reference to its member, to whatever visitor is passed in, so one list
 * can serve any operation over the record, writing included. PermissionType takes part through its
 * table of text values, and WebsiteWithPermission pairs the two records without a field list of
 * its own.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

// A website an editor administers (table `websites`). A feature flag is on only when
// present and true.
struct Website
{
    static constexpr const char *recordName = "Website";

    qint64 id = 0;
    QString title;
    std::optional<QString> appIconUrl;
    // Absent, false and true stay distinct here; isOn() folds the first two together. Testing the
    // optional itself would be wrong, since one holding false still converts to true.
    std::optional<bool> enableAds;
    std::optional<bool> enableMedia;
    std::optional<bool> enablePodcastEpisodes;
    std::optional<bool> enablePosts;
    std::optional<bool> enableProducts;
    std::optional<bool> enableTags;
    std::optional<bool> enableNewsletter;
    std::optional<bool> enablePages;
    std::optional<bool> enableEvents;
    std::optional<bool> enableVideos;
    std::optional<bool> enableTestimonials;
    std::optional<bool> enableProductImageCard;
    std::optional<bool> enableProductActivecampaignTags;
    std::optional<bool> enableProductExternalStore;
    std::optional<bool> enableStock;
    std::optional<bool> enableProductGalleries;
    std::optional<bool> enableProductAssets;
    std::optional<bool> enableProductVariants;
    std::optional<QString> productsUrl;

    template<class V>
    void fields(V &v)
    {
        // Key and member are paired by hand: two swapped members of the same type would still
        // compile and silently exchange their values.
        v("id", id);
        v("title", title);
        v("app_icon_url", appIconUrl);
        v("enable_ads", enableAds);
        v("enable_media", enableMedia);
        v("enable_podcast_episodes", enablePodcastEpisodes);
        v("enable_posts", enablePosts);
        v("enable_products", enableProducts);
        v("enable_tags", enableTags);
        v("enable_newsletter", enableNewsletter);
        v("enable_pages", enablePages);
        v("enable_events", enableEvents);
        v("enable_videos", enableVideos);
        v("enable_testimonials", enableTestimonials);
        v("enable_product_image_card", enableProductImageCard);
        v("enable_product_activecampaign_tags", enableProductActivecampaignTags);
        v("enable_product_external_store", enableProductExternalStore);
        v("enable_stock", enableStock);
        v("enable_product_galleries", enableProductGalleries);
        v("enable_product_assets", enableProductAssets);
        v("enable_product_variants", enableProductVariants);
        v("products_url", productsUrl);
    }

    // Whether a feature flag is on: present and true.
    static bool isOn(const std::optional<bool> &flag) { return flag.value_or(false); }
};

// A user's role on a website.
enum class PermissionType { Admin, User };

template<>
struct JsonEnumValues<PermissionType>
{
    // The size is written out, so a new role needs both a row and a larger count; a count too
    // large would leave a row with a null text.
    static constexpr std::array<std::pair<PermissionType, const char *>, 2> values{{
        {PermissionType::Admin, "admin"},
        {PermissionType::User, "user"},
    }};
};

inline size_t qHash(PermissionType type, size_t seed = 0)
{
    // The cast selects the integer overload; passing the enum itself would call this function
    // again without end.
    return qHash(static_cast<int>(type), seed);
}

// One user's role on one website (table `website_permissions`).
struct WebsitePermission
{
    static constexpr const char *recordName = "WebsitePermission";

    qint64 id = 0;
    QString createdAt;
    std::optional<qint64> userId;
    std::optional<qint64> websiteId;
    // Stays User, not Admin, until something assigns a role.
    PermissionType permissionType = PermissionType::User;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("user_id", userId);
        v("website_id", websiteId);
        v("permission_type", permissionType);
    }
};

// A website with the signed-in user's permission on it; identified by the permission.
struct WebsiteWithPermission
{
    Website website;
    WebsitePermission permission;

    // Two users' entries for one website share website.id but differ here.
    qint64 id() const { return permission.id; }
};
