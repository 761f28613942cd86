#include "views/media/MediaDeletion.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Storage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>

QCoro::Task<MediaDeletionOutcome> MediaDeletion::run(BackendClient &client, Media media)
{
    MediaDeletionOutcome outcome;
    try {
        const QJsonValue deletedRows = co_await client.from(QStringLiteral("media"))
                                           .remove()
                                           .eq(QStringLiteral("id"), media.id)
                                           .returning(QStringLiteral("id"))
                                           .execute();
        // No row deleted: it is gone already, or this user may not delete it. The
        // stored object stays either way: a row may still point at it.
        if (deletedRows.toArray().isEmpty()) {
            outcome.errorMessage = QCoreApplication::translate(
                "MediaDeletion", "The file could not be deleted: it no longer exists, or you are not allowed to delete it.");
            co_return outcome;
        }
        outcome.rowDeleted = true;
        const QStringList paths{media.filename};
        co_await client.storage().remove(paths);
    } catch (const BackendError &error) {
        outcome.errorMessage = error.description();
    }
    co_return outcome;
}
