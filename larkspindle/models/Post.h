/*
 * Keeps one post as plain values that fields() offers to a visitor under their column keys. The
 * keys are written out apart from the member names, so renaming a member leaves the stored form
 * alone, while changing a key does not.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// One blog post of a website (table `posts`).
struct Post
{
    static constexpr const char *recordName = "Post";

    qint64 id = 0;
    QString slug;
    QString createdAt;
    QString title;
    // Absent and empty text are different values here, also for equality.
    std::optional<QString> editedAt;
    std::optional<qint64> mainImage;
    std::optional<QString> excerpt;
    QString body;
    QString publishDate;
    // An absent flag differs from false; value_or(false) would treat both alike.
    std::optional<bool> draft;
    qint64 websiteId = 0;
    qint64 authorId = 0;
    std::optional<QString> externalVideoUrl;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("slug", slug);
        v("created_at", createdAt);
        v("title", title);
        v("edited_at", editedAt);
        v("main_image", mainImage);
        v("excerpt", excerpt);
        v("body", body);
        v("publish_date", publishDate);
        v("draft", draft);
        v("website_id", websiteId);
        v("author_id", authorId);
        v("external_video_url", externalVideoUrl);
    }

    // The publish date as a medium date in the user's locale, or the stored text.
    QString formattedPublishDate() const;

    bool operator==(const Post &) const = default;
    friend size_t qHash(const Post &post, size_t seed = 0) { return hashRecord(post, seed); }
};
