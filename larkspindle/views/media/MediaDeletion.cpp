#include "views/media/MediaDeletion.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Storage.h"

#include <QStringList>

QCoro::Task<MediaDeletionOutcome> MediaDeletion::run(BackendClient &client, Media media)
{
    MediaDeletionOutcome outcome;
    try {
        co_await client.from(QStringLiteral("media")).remove().eq(QStringLiteral("id"), media.id).executeWithoutResult();
        outcome.rowDeleted = true;
        const QStringList paths{media.filename};
        co_await client.storage().remove(paths);
    } catch (const BackendError &error) {
        outcome.errorMessage = error.description();
    }
    co_return outcome;
}
