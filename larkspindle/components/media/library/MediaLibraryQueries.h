#pragma once

#include "models/Media.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class BackendClient;

// The load and the search shared by the media library and the pickers.
class MediaLibraryQueries
{
public:
    // Every media row of the website, newest `created_at` first; throws BackendError.
    static QCoro::Task<QList<Media>> load(BackendClient &client, qint64 websiteId);

    // Whether the lower-cased file name, caption or description contains the
    // lower-cased search text (not trimmed); an empty text matches everything.
    static bool matches(const Media &media, const QString &searchText);
    static QList<Media> filtered(const QList<Media> &media, const QString &searchText);
};
