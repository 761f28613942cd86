#pragma once

#include "models/DocumentLock.h"
#include "models/Media.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>

class BackendClient;
class RowImages;

// What a list's rows show beyond their records, read after the rows arrived:
// the media rows of their images (for thumbnails), how many links each row has
// in a join table (tag counts), and the live edit locks of a document type.
// Ids travel in in-list reads cut so every address stays short. Each read
// replaces its map only when it succeeds; a failure is printed with the
// caller's prefix and the map keeps what it held.
class RowDecorations : public QObject
{
    Q_OBJECT
public:
    // A lock is live while its heartbeat is at most this old.
    static constexpr qint64 lockLifetimeSeconds = 180;

    // `client` is asked for at each read (a missing configuration fails that read).
    RowDecorations(qint64 websiteId, std::function<BackendClient &()> client, QObject *parent = nullptr);

    BackendClient &client() const { return m_client(); }

    const QHash<qint64, Media> &media() const { return m_media; }
    const QHash<qint64, qint64> &counts() const { return m_counts; }
    // The distinct linked ids of each row, read with the counts when a linked
    // column is named (the tags of each product, for a tag filter).
    const QHash<qint64, QSet<qint64>> &linked() const { return m_linked; }
    const QHash<qint64, DocumentLock> &locks() const { return m_locks; }
    // The media row of an image id, and the live lock of a row, when held.
    std::optional<Media> mediaOf(std::optional<qint64> mediaId) const;
    std::optional<DocumentLock> lockOf(qint64 id) const;
    // The pictures of the rows, loaded as they get painted.
    RowImages *images() const { return m_images; }

    // The media rows of these ids (repeats are read once); none: the map empties.
    QCoro::Task<> loadMedia(QList<qint64> mediaIds, QString failurePrefix);
    // Rows of `table` whose `keyColumn` is one of `ids`, counted by key; with a
    // `linkedColumn`, also the distinct values of that column by key. A key
    // without rows has an entry in neither map.
    QCoro::Task<> loadCounts(QString table, QString keyColumn, QList<qint64> ids, QString failurePrefix,
                             QString linkedColumn = {});
    // The same for a few rows (after a save), merged into the maps held.
    QCoro::Task<> refreshCounts(QString table, QString keyColumn, QList<qint64> ids, QString failurePrefix,
                                QString linkedColumn = {});
    // Locks of these documents whose heartbeat is live now.
    QCoro::Task<> loadLocks(QString documentType, QList<qint64> ids, QString failurePrefix);
    // Half a second from now, re-reads the locks of the ids `ids` gives then,
    // so a lock taken by a form that just opened shows up.
    void reloadLocksSoon(QString documentType, std::function<QList<qint64>()> ids, QString failurePrefix);

    // A lock is live while its heartbeat is at or after this text: `now` minus
    // the lifetime in UTC, whole seconds (2024-05-01T09:27:00Z).
    static QString lockCutoffText(const QDateTime &now);
    // Ids cut into batches whose in-list filters fit an address, in order.
    static QList<QList<qint64>> batches(const QList<qint64> &ids);

signals:
    // A map changed; the rows of `resizedIds` gained, lost or changed a
    // decoration their height may follow (a count's badge, a lock).
    void changed(const QList<qint64> &resizedIds);

private:
    qint64 m_websiteId;
    std::function<BackendClient &()> m_client;
    RowImages *m_images;
    QHash<qint64, Media> m_media;
    QHash<qint64, qint64> m_counts;
    QHash<qint64, QSet<qint64>> m_linked;
    QHash<qint64, DocumentLock> m_locks;
};
