#include "components/media/upload/MediaUploadRun.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Storage.h"
#include "components/media/upload/MediaFileTypes.h"
#include "components/media/upload/MediaInsert.h"

#include <QCoreApplication>
#include <QDateTime>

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

namespace {

// Object paths are new for every upload, so "already exists" for one can only
// mean that this upload's own earlier attempt was stored.
bool isAlreadyStored(const BackendError &error)
{
    return error.code() == QLatin1String("Duplicate")
           || (error.httpStatus() == 409 && error.description().contains(QLatin1String("already exists")));
}

// An answer that arrived but could not be read tells as little of what was
// written as one that never arrived.
bool outcomeUnknown(const BackendError &error)
{
    return error.mayHaveReachedServer() || error.code() == QLatin1String("decoding");
}

// Stores the object. An attempt whose answer was lost is sent once more under
// the same path: the object is there afterwards either way.
QCoro::Task<void> storeObject(BackendClient &client, QString path, QByteArray data, QString mimeType)
{
    for (int attempt = 1;; ++attempt) {
        std::optional<BackendError> failure;
        try {
            co_await client.storage().upload(path, data, mimeType);
            co_return;
        } catch (const BackendError &error) {
            failure = error;
        }
        if (attempt > 1 && isAlreadyStored(*failure))
            co_return;
        if (attempt > 1 || !failure->mayHaveReachedServer())
            throw *failure;
    }
}

// The row of a stored object, when one exists (an insert whose answer was lost).
QCoro::Task<std::optional<Media>> rowOfObject(BackendClient &client, QString path)
{
    const QList<Media> rows =
        co_await client.from(QStringLiteral("media")).select().eq(QStringLiteral("filename"), path).fetch<Media>();
    co_return rows.isEmpty() ? std::nullopt : std::optional<Media>(rows.first());
}

// The row could not be written: the object goes too, so no file is left
// without a library entry. A failed removal changes nothing for the user.
QCoro::Task<void> removeObject(BackendClient &client, QString path)
{
    try {
        const QStringList paths{path};
        co_await client.storage().remove(paths);
    } catch (const BackendError &) {
    }
}

} // namespace

QCoro::Task<MediaUploadOutcome> MediaUploadRun::run(BackendClient &client, qint64 websiteId,
                                                     QList<SelectedFile> files)
{
    MediaUploadOutcome outcome;
    try {
        for (const SelectedFile &file : std::as_const(files)) {
            const QString path = newObjectPath(websiteId, file.fileExtension);
            const QString mimeType = MediaFileTypes::mimeType(file.fileExtension);
            co_await storeObject(client, path, file.data, mimeType);

            // Taken after the upload, so never earlier than the time in the path.
            const MediaInsert insert = MediaInsert::make(path, file.caption, file.description, websiteId,
                                                         QDateTime::currentDateTimeUtc());
            std::optional<Media> row;
            std::optional<BackendError> insertFailure;
            try {
                const QList<Media> rows = co_await client.from(QStringLiteral("media"))
                                              .insert(encodeRecord(insert))
                                              .returning(QStringLiteral("*"))
                                              .fetch<Media>();
                row = rows.first();
            } catch (const BackendError &error) {
                insertFailure = error;
            }
            if (insertFailure) {
                // Whether the row was written is not known: look for it before giving up.
                if (outcomeUnknown(*insertFailure)) {
                    try {
                        row = co_await rowOfObject(client, path);
                    } catch (const BackendError &) {
                        throw *insertFailure;   // still unknown: the object stays for its possible row
                    }
                }
                if (!row) {
                    co_await removeObject(client, path);
                    throw *insertFailure;
                }
            }
            outcome.storedFileIds.append(file.id);
            outcome.lastRow = row;
        }
        outcome.completed = true;
    } catch (const BackendError &error) {
        outcome.errorMessage =
            QCoreApplication::translate("MediaUploadView", "Failed to upload: %1").arg(error.description());
    }
    co_return outcome;
}
