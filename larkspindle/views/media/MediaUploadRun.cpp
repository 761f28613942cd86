/*
 * Uploads the chosen files one at a time, storing each object first and then inserting the `media`
 * row that points to its path. The first BackendError ends the run, and the outcome still lists
 * the files finished before it.
 */
#include "views/media/MediaUploadRun.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Storage.h"
#include "views/media/MediaFileTypes.h"
#include "views/media/MediaInsert.h"

#include <QCoreApplication>
#include <QDateTime>

// Website 7 at 1700000000000 ms with extension "png" gives "7/1700000000000-", the lower-case UUID
// and ".png". The dot is added here, so the extension comes without one.
QString MediaUploadRun::objectPath(qint64 websiteId, qint64 msecsSinceEpoch, const QUuid &uuid,
                                   const QString &extension)
{
    return QString::number(websiteId) + QLatin1Char('/') + QString::number(msecsSinceEpoch) + QLatin1Char('-')
           + uuid.toString(QUuid::WithoutBraces).toLower() + QLatin1Char('.') + extension;
}

QString MediaUploadRun::newObjectPath(qint64 websiteId, const QString &extension)
{
    return objectPath(websiteId, QDateTime::currentMSecsSinceEpoch(), QUuid::createUuid(), extension);
}

// The list is taken by value and lives in the coroutine, while client is a reference and must
// outlive the task.
QCoro::Task<MediaUploadOutcome> MediaUploadRun::run(BackendClient &client, qint64 websiteId,
                                                     QList<SelectedFile> files)
{
    MediaUploadOutcome outcome;
    try {
        for (const SelectedFile &file : std::as_const(files)) {
            const QString path = newObjectPath(websiteId, file.fileExtension);
            co_await client.storage().upload(path, file.data, MediaFileTypes::mimeType(file.fileExtension));

            // Taken after the upload, so never earlier than the time in the path.
            const MediaInsert insert = MediaInsert::make(path, file.caption, file.description, websiteId,
                                                         QDateTime::currentDateTimeUtc());
            const QList<Media> rows =
                co_await client.from(QStringLiteral("media")).insert(encodeRecord(insert)).returning(QStringLiteral("*")).fetch<Media>();
            // Reached only after both steps succeeded, so a file whose insert failed is not
            // listed.
            outcome.storedFileIds.append(file.id);
            outcome.lastRow = rows.isEmpty() ? std::nullopt : std::optional<Media>(rows.first());
        }
        // An empty list also gets here and counts as completed.
        outcome.completed = true;
    } catch (const BackendError &error) {
        outcome.errorMessage =
            QCoreApplication::translate("MediaUploadView", "Failed to upload: %1").arg(error.description());
    }
    co_return outcome;
}
