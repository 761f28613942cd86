#pragma once

#include "backend/JsonFields.h"

#include <QString>
#include <QUrl>

#include <optional>

// One file of a website's media library (table `media`); the file itself lies in the
// storage bucket `media` under `filename`.
struct Media
{
    static constexpr const char *recordName = "Media";

    qint64 id = 0;
    QString createdAt;
    QString filename;
    std::optional<QString> description;
    std::optional<QString> caption;
    qint64 websiteId = 0;
    std::optional<qint64> uploadedByUserId;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("filename", filename);
        v("description", description);
        v("caption", caption);
        v("website_id", websiteId);
        v("uploaded_by_user_id", uploadedByUserId);
    }

    std::optional<QUrl> publicURL() const;
    // A 240 by 240 thumbnail rendered by the storage server.
    std::optional<QUrl> thumbnailURL() const;
    QString formattedDate() const;
};
