#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// The body of a new `posts` row. An absent optional value leaves its key out, so
// the column keeps its default; the form always gives excerpt and video URL as text.
struct PostInsert
{
    static constexpr const char *recordName = "PostInsert";

    QString title;
    QString slug;
    std::optional<QString> excerpt;
    QString body;
    QString publishDate;    // UTC, whole seconds, ending in "Z"
    bool draft = false;
    qint64 websiteId = 0;
    qint64 authorId = 0;
    std::optional<qint64> mainImage;
    std::optional<QString> externalVideoUrl;
    QString createdAt;      // UTC, whole seconds, ending in "Z"

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("excerpt", excerpt);
        v("body", body);
        v("publish_date", publishDate);
        v("draft", draft);
        v("website_id", websiteId);
        v("author_id", authorId);
        v("main_image", mainImage);
        v("external_video_url", externalVideoUrl);
        v("created_at", createdAt);
    }

    bool operator==(const PostInsert &) const = default;
};
