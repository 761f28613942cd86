#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// The body of an update of one `posts` row. Every key is always written; an absent
// optional value is sent as null so the update clears the column (a removed image).
struct PostUpdate
{
    static constexpr const char *recordName = "PostUpdate";

    QString title;
    QString slug;
    std::optional<QString> excerpt;
    QString body;
    QString publishDate;    // UTC, whole seconds, ending in "Z"
    bool draft = false;
    std::optional<qint64> mainImage;
    std::optional<QString> externalVideoUrl;
    QString editedAt;       // UTC, whole seconds, ending in "Z"

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("excerpt", excerpt, WhenAbsent::WriteNull);
        v("body", body);
        v("publish_date", publishDate);
        v("draft", draft);
        v("main_image", mainImage, WhenAbsent::WriteNull);
        v("external_video_url", externalVideoUrl, WhenAbsent::WriteNull);
        v("edited_at", editedAt);
    }

    bool operator==(const PostUpdate &) const = default;
};
