/*
 * Plain records for assets and their links to products. Each pairs its JSON keys with its members
 * in one `fields` template, which a visitor walks in the order written.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// An item of a website's asset collection (table `assets`).
struct Asset
{
    static constexpr const char *recordName = "Asset";

    qint64 id = 0;
    QString createdAt;
    QString title;
    qint64 websiteId = 0;
    std::optional<qint64> file;
    std::optional<QString> description;
    std::optional<QString> externalVideoUrl;
    std::optional<qint64> customOrder;

    // A member left out here is invisible to every visitor, so a new column needs a line here as
    // well as a member.
    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("title", title);
        v("website_id", websiteId);
        v("file", file);
        v("description", description);
        v("external_video_url", externalVideoUrl);
        v("custom_order", customOrder);
    }

    bool operator==(const Asset &) const = default;
    // Equality compares all members; the hash must not depend on anything equality ignores, or
    // equal assets could land in different buckets.
    friend size_t qHash(const Asset &asset, size_t seed = 0) { return hashRecord(asset, seed); }
};

// An asset attached to a product (table `products_assets`).
struct ProductAsset
{
    static constexpr const char *recordName = "ProductAsset";

    qint64 id = 0;
    QString createdAt;
    qint64 productId = 0;
    qint64 assetId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("product_id", productId);
        v("asset_id", assetId);
    }
};
