#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// A label of one website (table `tags`).
struct Tag
{
    static constexpr const char *recordName = "Tag";

    qint64 id = 0;
    QString createdAt;
    qint64 websiteId = 0;
    QString tagName;
    std::optional<QString> internalDescription;
    std::optional<QString> slug;
    std::optional<qint64> image;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("website_id", websiteId);
        v("tag_name", tagName);
        v("internal_description", internalDescription);
        v("slug", slug);
        v("image", image);
    }

    bool operator==(const Tag &) const = default;
    friend size_t qHash(const Tag &tag, size_t seed = 0) { return hashRecord(tag, seed); }
};

// A product carries a tag (table `product_tags`).
struct ProductTag
{
    static constexpr const char *recordName = "ProductTag";

    qint64 productId = 0;
    qint64 tagId = 0;

    template<class V>
    void fields(V &v)
    {
        v("product_id", productId);
        v("tag_id", tagId);
    }
};

// A post carries a tag (table `posts_tags`); also inserted as is by the post form.
struct PostTag
{
    static constexpr const char *recordName = "PostTag";

    qint64 postId = 0;
    qint64 tagId = 0;

    template<class V>
    void fields(V &v)
    {
        v("post_id", postId);
        v("tag_id", tagId);
    }
};
