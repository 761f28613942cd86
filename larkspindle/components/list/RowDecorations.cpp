#include "components/list/RowDecorations.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/list/RowThumbnail.h"
#include "models/DateFormatting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTextStream>

#include <qcoro/qcorotimer.h>

namespace {

// Room for the ids of one in-list request. Servers refuse addresses longer
// than about 8 KB, and the ids of a website with thousands of rows would pass
// that in one request; the rest of the address stays well under 2 KB.
constexpr qsizetype idListBudget = 6000;

void printFailure(const QString &prefix, const std::exception &error)
{
    QTextStream(stdout) << prefix << QString::fromUtf8(error.what()) << Qt::endl;
}

// The keys held by one map and not the other.
template<class Map>
QList<qint64> keysInOne(const Map &a, const Map &b)
{
    QList<qint64> keys;
    for (auto it = a.keyBegin(); it != a.keyEnd(); ++it) {
        if (!b.contains(*it))
            keys.append(*it);
    }
    for (auto it = b.keyBegin(); it != b.keyEnd(); ++it) {
        if (!a.contains(*it))
            keys.append(*it);
    }
    return keys;
}

// The keys whose counts differ, a missing count being none: a count's badge
// comes, goes or changes its text.
QList<qint64> changedCounts(const QHash<qint64, qint64> &before, const QHash<qint64, qint64> &after)
{
    QList<qint64> keys = keysInOne(before, after);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto held = before.constFind(it.key());
        if (held != before.cend() && *held != it.value())
            keys.append(it.key());
    }
    return keys;
}

QList<qint64> distinct(const QList<qint64> &ids)
{
    QList<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

struct Links
{
    QHash<qint64, qint64> counts;
    QHash<qint64, QSet<qint64>> linked;
};

// Queries are named locals: g++ 12 mishandles some temporaries that live across a co_await.
QCoro::Task<Links> readLinks(BackendClient &client, QString table, QString keyColumn, QString linkedColumn,
                             QList<qint64> ids)
{
    Links links;
    for (const QList<qint64> &part : RowDecorations::batches(ids)) {
        Query query = client.from(table);
        // The link rows are read whole, whether counted or their linked ids kept.
        query.select(QStringLiteral("*")).in(keyColumn, part);
        const QJsonValue rows = co_await query.execute();
        for (const QJsonValue &row : rows.toArray()) {
            const QJsonObject link = row.toObject();
            const qint64 key = link.value(keyColumn).toInteger();
            ++links.counts[key];
            if (!linkedColumn.isEmpty())
                links.linked[key].insert(link.value(linkedColumn).toInteger());
        }
    }
    co_return links;
}

} // namespace

RowDecorations::RowDecorations(qint64 websiteId, std::function<BackendClient &()> client, QObject *parent)
    : QObject(parent), m_websiteId(websiteId), m_client(std::move(client)), m_images(new RowImages(this))
{
}

std::optional<Media> RowDecorations::mediaOf(std::optional<qint64> mediaId) const
{
    if (!mediaId)
        return std::nullopt;
    const auto found = m_media.constFind(*mediaId);
    return found == m_media.cend() ? std::nullopt : std::optional<Media>(*found);
}

std::optional<DocumentLock> RowDecorations::lockOf(qint64 id) const
{
    const auto found = m_locks.constFind(id);
    return found == m_locks.cend() ? std::nullopt : std::optional<DocumentLock>(*found);
}

QList<QList<qint64>> RowDecorations::batches(const QList<qint64> &ids)
{
    QList<QList<qint64>> parts;
    qsizetype used = 0;
    for (qint64 id : ids) {
        // The digits and the comma, which travels percent-encoded.
        const qsizetype cost = QString::number(id).size() + 3;
        if (parts.isEmpty() || used + cost > idListBudget) {
            parts.append(QList<qint64>());
            used = 0;
        }
        parts.last().append(id);
        used += cost;
    }
    return parts;
}

QString RowDecorations::lockCutoffText(const QDateTime &now)
{
    // isoText drops the fraction of the second.
    return DateFormatting::isoText(now.addSecs(-lockLifetimeSeconds));
}

QCoro::Task<> RowDecorations::loadMedia(QList<qint64> mediaIds, QString failurePrefix)
{
    QPointer<RowDecorations> guard(this);
    const QList<qint64> ids = distinct(mediaIds);
    if (ids.isEmpty()) {
        m_media.clear();
        emit changed({});
        co_return;
    }
    // The list may close while a batch is under way: the loop holds what it
    // needs itself and stops as soon as this object is gone.
    const std::function<BackendClient &()> clientOf = m_client;
    try {
        QHash<qint64, Media> byId;
        for (const QList<qint64> &part : batches(ids)) {
            Query query = clientOf().from(QStringLiteral("media"));
            query.select(QStringLiteral("*")).in(QStringLiteral("id"), part);
            const QList<Media> rows = co_await query.fetch<Media>();
            if (!guard)
                co_return;
            for (const Media &media : rows)
                byId.insert(media.id, media);
        }
        m_media = std::move(byId);
        emit changed({});
    } catch (const std::exception &error) {
        printFailure(failurePrefix, error);
    }
}

QCoro::Task<> RowDecorations::loadCounts(QString table, QString keyColumn, QList<qint64> ids, QString failurePrefix,
                                         QString linkedColumn)
{
    QPointer<RowDecorations> guard(this);
    if (ids.isEmpty())
        co_return;
    try {
        Links links = co_await readLinks(client(), table, keyColumn, linkedColumn, ids);
        if (!guard)
            co_return;
        const QList<qint64> resized = changedCounts(m_counts, links.counts);
        m_counts = std::move(links.counts);
        m_linked = std::move(links.linked);
        emit changed(resized);
    } catch (const std::exception &error) {
        printFailure(failurePrefix, error);
    }
}

QCoro::Task<> RowDecorations::refreshCounts(QString table, QString keyColumn, QList<qint64> ids,
                                            QString failurePrefix, QString linkedColumn)
{
    QPointer<RowDecorations> guard(this);
    if (ids.isEmpty())
        co_return;
    try {
        const Links links = co_await readLinks(client(), table, keyColumn, linkedColumn, ids);
        if (!guard)
            co_return;
        QList<qint64> resized;
        for (qint64 id : ids) {
            const qint64 count = links.counts.value(id, 0);
            if (count != m_counts.value(id, 0))
                resized.append(id);
            if (count > 0)
                m_counts.insert(id, count);
            else
                m_counts.remove(id);
            if (!linkedColumn.isEmpty() && count > 0)
                m_linked.insert(id, links.linked.value(id));
            else
                m_linked.remove(id);
        }
        emit changed(resized);
    } catch (const std::exception &error) {
        printFailure(failurePrefix, error);
    }
}

QCoro::Task<> RowDecorations::loadLocks(QString documentType, QList<qint64> ids, QString failurePrefix)
{
    QPointer<RowDecorations> guard(this);
    if (ids.isEmpty()) {
        const QList<qint64> resized = m_locks.keys();
        m_locks.clear();
        emit changed(resized);
        co_return;
    }
    // As in loadMedia: nothing of this object is used once a batch has been awaited and it is gone.
    const std::function<BackendClient &()> clientOf = m_client;
    const qint64 websiteId = m_websiteId;
    try {
        // One cut-off for every batch.
        const QString cutoff = lockCutoffText(QDateTime::currentDateTimeUtc());
        QHash<qint64, DocumentLock> byDocument;
        for (const QList<qint64> &part : batches(ids)) {
            Query query = clientOf().from(QStringLiteral("document_locks"));
            query.select(QString::fromLatin1(DocumentLock::selection))
                .eq(QStringLiteral("website_id"), websiteId)
                .eq(QStringLiteral("document_type"), documentType)
                .in(QStringLiteral("document_id"), part)
                .gte(QStringLiteral("last_heartbeat"), cutoff);
            const QList<DocumentLock> locks = co_await query.fetch<DocumentLock>();
            if (!guard)
                co_return;
            // Should two rows name one document, the later one wins.
            for (const DocumentLock &lock : locks)
                byDocument.insert(lock.documentId, lock);
        }
        const QList<qint64> resized = keysInOne(byDocument, m_locks);
        m_locks = std::move(byDocument);
        emit changed(resized);
    } catch (const std::exception &error) {
        printFailure(failurePrefix, error);
    }
}

void RowDecorations::reloadLocksSoon(QString documentType, std::function<QList<qint64>()> ids, QString failurePrefix)
{
    [](QPointer<RowDecorations> guard, QString documentType, std::function<QList<qint64>()> ids,
       QString failurePrefix) -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!guard)
            co_return;
        co_await guard->loadLocks(documentType, ids(), failurePrefix);
    }(QPointer<RowDecorations>(this), std::move(documentType), std::move(ids), std::move(failurePrefix));
}
