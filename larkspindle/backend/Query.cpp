/*
 * Turns a chain of calls into one PostgREST request and sends it through the client. The builder
 * methods just record state: filters and sort keys are encoded as they are added, the table and
 * column list when request() assembles the URL, headers and body. The three execute methods call
 * request() before they suspend and differ in what they do with the answer: parse it, hand back
 * its bytes or ignore it.
 */
#include "backend/Query.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/UrlEncoding.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Characters that give a select text its structure stay readable; the rest
// of it is encoded like any value.
QString encodedColumns(const QString &columns)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(columns, "*,():!"));
}

// Inside in.(...) a text is always double-quoted so that , . : ( ) in it stay
// part of the value; " and \ are escaped with a backslash.
QString quotedListItem(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled first; done second, this would also double the ones put before
    // quotes. The text a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A value that is neither array nor object is written as an empty object, since toObject() yields
// one for it.
QByteArray compactJson(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

Query::Query(BackendClient *client, QString table)
    : m_client(client)
    , m_table(std::move(table))
{
}

// Sets the operation as well as the columns, so a call after insert, update or remove turns the
// write into a read. To choose the columns a write answers with, use returning().
Query &Query::select(const QString &columns)
{
    m_operation = Operation::Select;
    m_columns = columns;
    return *this;
}

Query &Query::insert(const QJsonValue &rows)
{
    m_operation = Operation::Insert;
    m_body = rows;
    return *this;
}

Query &Query::update(const QJsonObject &values)
{
    m_operation = Operation::Update;
    m_body = values;
    return *this;
}

Query &Query::remove()
{
    m_operation = Operation::Delete;
    m_body = QJsonValue();
    return *this;
}

// The operator and its dot are joined on after the value is encoded: comparing website_id with 7
// is sent as website_id=eq.7.
Query &Query::eq(const QString &column, const FilterValue &value)
{
    return addFilter(column, QStringLiteral("eq.") + UrlEncoding::component(value.text()));
}

Query &Query::gte(const QString &column, const FilterValue &value)
{
    return addFilter(column, QStringLiteral("gte.") + UrlEncoding::component(value.text()));
}

// The commas and parentheses of the list stay unencoded while each text item is quoted and then
// encoded, so a comma inside an item cannot split it. The numbers 1 and 2 give in.(1,2); an empty
// list gives in.() and still counts as a filter in request().
Query &Query::inList(const QString &column, const QList<FilterValue> &values)
{
    QStringList items;
    items.reserve(values.size());
    for (const FilterValue &value : values)
        items.append(value.isText() ? UrlEncoding::component(quotedListItem(value.text())) : value.text());
    return addFilter(column, QStringLiteral("in.(") + items.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// Filters add up, even on the same column, and PostgREST requires a row to meet them all.
Query &Query::addFilter(const QString &column, const QString &encodedCondition)
{
    m_filters.append({UrlEncoding::component(column), encodedCondition});
    return *this;
}

// Calls add up, the first being the main sort key. Sorting publish_date descending gives
// publish_date.desc.nullslast.
Query &Query::order(const QString &column, SortOrder direction, Nulls nulls)
{
    m_order.append(UrlEncoding::component(column)
                   + (direction == SortOrder::Ascending ? QLatin1String(".asc") : QLatin1String(".desc"))
                   + (nulls == Nulls::First ? QLatin1String(".nullsfirst") : QLatin1String(".nullslast")));
    return *this;
}

Query &Query::limit(qint64 count)
{
    m_limit = count;
    return *this;
}

Query &Query::single()
{
    m_single = true;
    return *this;
}

Query &Query::returning(const QString &columns)
{
    m_returning = true;
    m_columns = columns;
    return *this;
}

// Each double quote flips the state, so spaces in a quoted name survive: id, "my col" becomes
// id,"my col".
QString Query::cleanedColumns(const QString &columns)
{
    QString cleaned;
    cleaned.reserve(columns.size());
    bool quoted = false;
    for (QChar c : columns) {
        if (c.isSpace() && !quoted)
            continue;
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        cleaned.append(c);
    }
    return cleaned;
}

Query &Query::asSessionOf(const QString &authUserId)
{
    m_sessionUserId = authUserId;
    return *this;
}

BackendRequest Query::request() const
{
    BackendRequest request;
    const bool writes = m_operation != Operation::Select;

    // An order or limit does not count here; just a filter lets an update or delete through.
    if ((m_operation == Operation::Update || m_operation == Operation::Delete) && m_filters.isEmpty()) {
        throw BackendError(m_operation == Operation::Update
                               ? QCoreApplication::translate("Query", "Refusing to update every row of “%1”: the update has no filter.").arg(m_table)
                               : QCoreApplication::translate("Query", "Refusing to delete every row of “%1”: the delete has no filter.").arg(m_table));
    }

    // A write names columns only when its rows are wanted back; an empty column list stands for
    // all of them.
    QStringList parts;
    if (!writes || m_returning)
        parts.append(QStringLiteral("select=")
                     + encodedColumns(cleanedColumns(m_columns.isEmpty() ? QStringLiteral("*") : m_columns)));
    for (const auto &[column, condition] : m_filters)
        parts.append(column + QLatin1Char('=') + condition);
    if (!m_order.isEmpty())
        parts.append(QStringLiteral("order=") + m_order.join(QLatin1Char(',')));
    if (m_limit)
        parts.append(QStringLiteral("limit=") + QString::number(*m_limit));

    // Without a client the URL is a bare path, enough to inspect a request; sending one needs the
    // client.
    QUrl url = m_client ? m_client->restURL(UrlEncoding::component(m_table))
                        : QUrl(QStringLiteral("/rest/v1/") + UrlEncoding::component(m_table));
    // The parts are already encoded, so strict mode takes them as valid instead of repairing stray
    // percent signs.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    request.url = url;
    request.sessionUserId = m_sessionUserId;

    switch (m_operation) {
    case Operation::Select: request.method = "GET"; break;
    case Operation::Insert: request.method = "POST"; break;
    case Operation::Update: request.method = "PATCH"; break;
    case Operation::Delete: request.method = "DELETE"; break;
    }

    using Header = QPair<QByteArray, QByteArray>;
    request.headers.append(Header("Accept", m_single ? "application/vnd.pgrst.object+json" : "application/json"));
    if (writes) {
        request.headers.append(Header("Prefer", m_returning ? "return=representation" : "return=minimal"));
        if (m_operation != Operation::Delete) {
            request.headers.append(Header("Content-Type", "application/json"));
            request.body = compactJson(m_body);
        }
    }
    return request;
}

QCoro::Task<QJsonValue> Query::execute() const
{
    // Copied before the first suspension: the query is often a temporary.
    const BackendRequest built = request();
    BackendClient *client = m_client;
    const Operation operation = m_operation;
    const bool returning = m_returning;
    // An array of three rows counts as 3, a single object as 1.
    const qsizetype rowsSent = m_body.isArray() ? m_body.toArray().size() : 1;
    const QString table = m_table;
    const BackendResponse response = co_await client->send(built);
    if (operation == Operation::Select)
        co_return BackendClient::parseJson(response.body);

    // A write the server accepted but whose answer is unreadable or short may
    // still have been stored: the caller has to find out before writing again.
    QJsonValue answer;
    try {
        answer = BackendClient::parseJson(response.body);
    } catch (const BackendError &error) {
        throw BackendError::outcomeUnknown(error.description(), response.httpStatus);
    }
    // Only an insert knows beforehand how many rows to expect; an update or delete may rightly
    // match none. Three rows sent and two returned is reported as an unknown outcome, not as a
    // plain failure.
    if (operation == Operation::Insert && returning) {
        const qsizetype rowsBack = answer.isArray() ? answer.toArray().size() : (answer.isObject() ? 1 : 0);
        if (rowsBack < rowsSent) {
            throw BackendError::outcomeUnknown(
                QCoreApplication::translate("Query", "The server did not return the rows written to “%1”.").arg(table),
                response.httpStatus);
        }
    }
    co_return answer;
}

// Leaves the bytes unparsed, so malformed JSON surfaces in the caller's decoding rather than here.
QCoro::Task<QByteArray> Query::executeForBody() const
{
    const BackendRequest built = request();
    BackendClient *client = m_client;
    const BackendResponse response = co_await client->send(built);
    co_return response.body;
}

// Errors thrown by send still reach the caller, but the answer's body is not looked at.
QCoro::Task<void> Query::executeWithoutResult() const
{
    const BackendRequest built = request();
    BackendClient *client = m_client;
    co_await client->send(built);
}
