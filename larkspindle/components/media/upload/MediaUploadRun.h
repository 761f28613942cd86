#pragma once

#include "models/Media.h"
#include "components/media/upload/SelectedFile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class BackendClient;

// How an upload run ended.
struct MediaUploadOutcome
{
    bool completed = false;
    std::optional<Media> lastRow;     // the row of the last file, when its insert returned one
    QList<QUuid> storedFileIds;       // files whose object and row were both stored
    QString errorMessage;             // "Failed to upload: …" when the run stopped
};

// Stores files one after the other in the media bucket, each followed by its
// `media` row. The first failure stops the run; what was stored stays stored
// and is named in the outcome, so the caller can take it out of the selection
// and a second attempt does not store it twice. An object whose row cannot be
// written is removed again; an upload or insert whose answer was lost is
// settled first (the object sent again under its path, the row looked up).
class MediaUploadRun
{
public:
    // "<website id>/<ms since 1970>-<lower-case uuid>.<extension>"
    static QString objectPath(qint64 websiteId, qint64 msecsSinceEpoch, const QUuid &uuid, const QString &extension);
    static QString newObjectPath(qint64 websiteId, const QString &extension);

    static QCoro::Task<MediaUploadOutcome> run(BackendClient &client, qint64 websiteId, QList<SelectedFile> files);
};
