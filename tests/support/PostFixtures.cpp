/*
 * Prepares backend data for post tests and reads back what the application asked for. Rows are
 * written through a client holding the service key, while tests acting as a user get a client
 * signed in by one-time code. The row builders only make JSON, which goes to insert() or
 * setPostLocks(). The query helpers read the development backend's request log, so their results
 * cover whatever that log holds at the time.
 */
#include "support/PostFixtures.h"

#include "backend/Auth.h"
#include "backend/MemorySessionStore.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"

namespace PostFixtures {

namespace {

// Each client gets a session store of its own, so signing in on one leaves the others as they
// were.
std::unique_ptr<BackendClient> newClient(const QString &key)
{
    return std::make_unique<BackendClient>(QUrl(DevBackend::url()), key, std::make_unique<MemorySessionStore>());
}

} // namespace

std::unique_ptr<BackendClient> serviceClient()
{
    return newClient(DevBackend::serviceKey());
}

std::unique_ptr<BackendClient> signedInClient(const QString &email)
{
    auto client = newClient(DevBackend::anonKey());
    awaitTask(client->auth().signInWithOtp(email));
    // The sign-in request has to be awaited first, since the code looked up here is the one it
    // causes to be sent.
    awaitTask(client->auth().verifyOtp(email, DevBackend::latestCode(email)));
    return client;
}

Website website(BackendClient &client, qint64 id)
{
    return awaitTask(client.from(QStringLiteral("websites"))
                         .select(QStringLiteral("*"))
                         .eq(QStringLiteral("id"), id)
                         .fetchOne<Website>());
}

// Returns the ids in the order of the rows in the backend's reply.
QList<qint64> insert(const QString &table, const QJsonArray &rows)
{
    auto service = serviceClient();
    const QJsonArray written =
        awaitTask(service->from(table).insert(rows).returning(QStringLiteral("id")).execute()).toArray();
    QList<qint64> ids;
    for (const QJsonValue &row : written)
        ids.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return ids;
}

// Replaces all locks on posts, whatever their website; locks on other document types stay. An
// empty array just clears them.
void setPostLocks(const QJsonArray &rows)
{
    auto service = serviceClient();
    awaitTask(service->from(QStringLiteral("document_locks"))
                  .remove()
                  .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                  .executeWithoutResult());
    if (!rows.isEmpty())
        insert(QStringLiteral("document_locks"), rows);
}

QJsonObject postRow(qint64 websiteId, const QString &title, const QString &publishDate)
{
    // "My First Post" gives the slug my-first-post; only spaces are replaced, so other punctuation
    // in a title stays in it.
    return {{QStringLiteral("slug"), title.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), QStringLiteral("Body of ") + title},
            {QStringLiteral("publish_date"), publishDate},
            {QStringLiteral("website_id"), websiteId},
            {QStringLiteral("author_id"), 1}};
}

QJsonObject lockRow(qint64 websiteId, qint64 postId, qint64 userId, int ageSeconds)
{
    // An ageSeconds of 90 dates both the lock and its heartbeat 90 seconds back, by this machine's
    // clock.
    const QString heartbeat =
        DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
    return {{QStringLiteral("website_id"), websiteId},
            {QStringLiteral("document_type"), QStringLiteral("post")},
            {QStringLiteral("document_id"), postId},
            {QStringLiteral("locked_by_user_id"), userId},
            {QStringLiteral("locked_at"), heartbeat},
            {QStringLiteral("last_heartbeat"), heartbeat}};
}

QList<QUrlQuery> getsOf(const QString &path)
{
    QList<QUrlQuery> queries;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QStringLiteral("method")).toString() == u"GET"
            && request.value(QStringLiteral("path")).toString() == path)
            queries.append(QUrlQuery(request.value(QStringLiteral("query")).toString()));
    }
    return queries;
}

// Writes ids as the backend's filter value: 3 and 5 give in.(3,5).
QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return QStringLiteral("in.(") + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Collects the ids asked for over several requests, in log order and with repeats kept. An empty
// list means that the ids were not split up or that a request was too long, so comparing with the
// expected ids covers both.
QList<qint64> idsAskedInBatches(const QString &path, const QString &column)
{
    QList<qint64> ids;
    int requests = 0;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        if (request.value(QStringLiteral("path")).toString() != path)
            continue;
        const QString query = request.value(QStringLiteral("query")).toString();
        // The log's query text is percent-encoded again to measure the length in encoded form; =
        // and & stay single characters, as they separate the items. The limit holds for every
        // request to this path, with or without the id filter.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query, "=&"));
        if ((path + u'?' + encoded).size() > 8000)
            return {};
        QString list = QUrlQuery(query).queryItemValue(column);
        if (!list.startsWith(u"in.("))
            continue; // a form's own reads, should one run
        ++requests;
        // Cuts off the 4 characters in front and the closing bracket: in.(3,5) has 8 characters,
        // so 3 from position 4 leave 3,5.
        list = list.mid(4, list.size() - 5);
        for (const QString &part : list.split(QLatin1Char(',')))
            ids.append(part.toLongLong());
    }
    return requests > 1 ? ids : QList<qint64>();
}

} // namespace PostFixtures
