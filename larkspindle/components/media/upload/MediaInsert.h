#pragma once

#include "backend/JsonFields.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body of a new `media` row; the backend assigns the id and the uploader.
struct MediaInsert
{
    static constexpr const char *recordName = "MediaInsert";

    QString filename;
    std::optional<QString> caption;       // left out when empty; " " is kept
    std::optional<QString> description;   // likewise
    qint64 websiteId = 0;
    QString createdAt;                    // UTC, whole seconds, ending in "Z"

    template<class V>
    void fields(V &v)
    {
        v("filename", filename);
        v("caption", caption);
        v("description", description);
        v("website_id", websiteId);
        v("created_at", createdAt);
    }

    static MediaInsert make(const QString &objectPath, const QString &caption, const QString &description,
                            qint64 websiteId, const QDateTime &now)
    {
        MediaInsert insert;
        insert.filename = objectPath;
        if (!caption.isEmpty())
            insert.caption = caption;
        if (!description.isEmpty())
            insert.description = description;
        insert.websiteId = websiteId;
        insert.createdAt = now.toUTC().toString(Qt::ISODate);
        return insert;
    }
};
