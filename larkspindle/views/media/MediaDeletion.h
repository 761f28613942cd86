#pragma once

#include "models/Media.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class BackendClient;

// How a delete ended: whether the row is gone (the screen drops the item) and
// the failure to show, if any.
struct MediaDeletionOutcome
{
    bool rowDeleted = false;
    std::optional<QString> errorMessage;
};

// Deletes a media file: its row first, then its stored object. A row pointing
// at a deleted file would break every page that shows it, so the object goes
// only once the row is gone; a failed row delete leaves both in place.
class MediaDeletion
{
public:
    static QCoro::Task<MediaDeletionOutcome> run(BackendClient &client, Media media);
};
