/*
 * Answers PostgREST-style requests: handle() passes a path to table() or rpc(), which build one
 * SQL statement that returns finished JSON, and run() executes it in a transaction under the
 * request's role. The helpers that build clauses return SQL text; request values go into the
 * SqlStatement as bound parameters, while table and column names are looked up in the SchemaCache
 * and quoted. Refusals and database errors leave as HttpError exceptions, so a caller never has to
 * check a clause for failure.
 */
#include "RestHandler.h"

#include "HttpError.h"
#include "SqlError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <chrono>

namespace {

// Query keys that are not column filters. whereClause() skips them and table() uses the same set
// to decide whether a write is filtered, so both must keep sharing it.
const QSet<QString> reservedParameters{"select", "order", "limit", "offset", "columns", "on_conflict"};

// The status PostgREST answers for a database error.
int statusFor(const QString &state, const QString &role)
{
    // Exact states are tested before their two-character classes, because some differ from their
    // class: 25006 gives 405 while the rest of class 25 gives 500, and P0001 gives 400 while the
    // rest of P0 gives 500. A state that matches nothing, such as 23502, ends as 400. Missing
    // rights are 401 for anon, who may still log in, and 403 for other roles.
    if (state == "42501")
        return role == "anon" ? 401 : 403;
    if (state == "23503" || state == "23505")
        return 409;
    if (state == "42P01" || state == "42883")
        return 404;
    if (state == "25006")
        return 405;
    if (state == "P0001")
        return 400;
    const QString cls = state.left(2);
    if (cls == "08" || cls == "53")
        return 503;
    if (cls == "0L" || cls == "0P" || cls == "28")
        return 403;
    if (cls == "54")
        return 413;
    if (cls == "09" || cls == "25" || cls == "2D" || cls == "38" || cls == "39" || cls == "3B" || cls == "40"
        || cls == "55" || cls == "57" || cls == "58" || cls == "F0" || cls == "HV" || cls == "P0" || cls == "XX")
        return 500;
    return 400;
}

HttpError restError(const SqlError &e, const QString &role)
{
    // Detail and hint appear in the answer as JSON null when the database gave none, not as empty
    // strings.
    auto orNull = [](const QString &s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    return HttpError::rest(statusFor(e.sqlState, role), e.sqlState, e.message, orNull(e.detail), orNull(e.hint));
}

// Callers rely on this not returning: whereClause(), for example, dereferences its parsed list
// right after the call. The quotes are part of the message, so "order" and "id.up" give "failed to
// parse order (id.up)" with the quotation marks included.
[[noreturn]] void parseFailure(const QString &what, const QString &text, const QString &details)
{
    throw HttpError::rest(400, "PGRST100", QStringLiteral("\"failed to parse %1 (%2)\"").arg(what, text), details);
}

[[noreturn]] void unknownColumn(const SchemaCache::Table &table, const QString &column)
{
    throw HttpError::rest(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table.name, column));
}

// The name in the returned column comes from the schema, so a name that passes here is known to
// exist before it is put into SQL. The reference points into the given table and lives as long as
// that does.
const SchemaCache::Column &columnOf(const SchemaCache::Table &table, const QString &name)
{
    const SchemaCache::Column *column = table.column(name);
    if (!column)
        unknownColumn(table, name);
    return *column;
}

// Splits `(a,"b,c",d)` into its values; double quotes keep commas and
// parentheses, a backslash escapes the next character inside them.
std::optional<QStringList> parseList(const QString &text)
{
    if (!text.startsWith('(') || !text.endsWith(')'))
        return std::nullopt;
    const QString inner = text.mid(1, text.size() - 2);
    QStringList values;
    // Empty parentheses are an empty list, not a list with one empty value; `(,)` on the other
    // hand gives two empty values. Malformed text gives nullopt, which callers must tell apart
    // from the empty list.
    if (inner.isEmpty())
        return values;
    QString current;
    bool quoted = false;
    // Remembers that the current value was quoted, since after the closing quote only a comma or
    // the end may follow: `("a"b)` is refused. It is reset at each comma.
    bool wasQuoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (quoted) {
            if (c == '\\' && i + 1 < inner.size())
                current += inner[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"' && current.isEmpty()) {
            // A quote opens a quoted value only at the start of that value; in `(a"b)` it is an
            // ordinary character. For `(a,"b,c",d)` the values are a, then b,c and then d.
            quoted = wasQuoted = true;
        } else if (c == ',') {
            values.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted)
                return std::nullopt;  // text after a closing quote
            current += c;
        }
    }
    // The closing quote never came. This also catches `("a\")`, where the backslash turns the last
    // quote into plain text.
    if (quoted)
        return std::nullopt;
    values.append(current);
    return values;
}

bool wantsObject(const GatewayRequest &request)
{
    return request.header("Accept").contains("application/vnd.pgrst.object+json");
}

// Answers are JSON only: a client that accepts nothing of the kind is told so.
void checkAccept(const GatewayRequest &request)
{
    const QString accept = request.header("Accept").trimmed();
    if (accept.isEmpty())
        return;
    // Parameters after the semicolon are dropped, so `application/json;q=0.9` matches, and the
    // order or weight of the types plays no part: one acceptable type is enough. A request without
    // an Accept header takes anything.
    for (const QString &range : accept.split(',')) {
        const QString type = range.section(';', 0, 0).trimmed().toLower();
        if (type == "*/*" || type == "application/*" || type == "application/json"
            || type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object")
            return;
    }
    throw HttpError::rest(406, "PGRST107", QStringLiteral("None of these media types are available: %1").arg(accept));
}

QString preference(const QString &preferHeader, const QString &name)
{
    // The first item with this name wins. From `return=representation, count=exact` the name count
    // yields exact; a missing name yields an empty string, which callers read as no preference.
    for (const QString &item : preferHeader.split(',')) {
        const QString p = item.trimmed();
        if (p.startsWith(name + '='))
            return p.mid(name.size() + 1).trimmed();
    }
    return {};
}

} // namespace

RestHandler::RestHandler(DatabasePool &pool, const SchemaCache &schema) : m_pool(pool), m_schema(schema)
{
    auto conn = m_pool.acquire();
    // PostgreSQL reports this setting in milliseconds, and 0 means no limit. The value is read
    // once and serves as the limit for roles that have none of their own, see timeLimitMs().
    m_sessionTimeLimitMs =
        conn->exec("SELECT setting FROM pg_settings WHERE name = 'statement_timeout'").value().value_or("0").toLongLong();
}

qint64 RestHandler::timeLimitMs(const QString &role) const
{
    return m_schema.statementTimeout(role).value_or(m_sessionTimeLimitMs);
}

const SchemaCache::Table &RestHandler::findTable(const QString &name) const
{
    // The result refers to an entry of the schema cache, not to a copy. A table the cache does not
    // know is a 404 before any SQL is built.
    const SchemaCache::Table *table = m_schema.table(name);
    if (!table)
        throw HttpError::rest(404, "PGRST205",
                              QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
    return *table;
}

GatewayResponse RestHandler::handle(const GatewayRequest &request, const QStringList &segments)
{
    checkAccept(request);
    // Function calls have two segments and tables exactly one, so a table named rpc could still be
    // reached as a single segment. An empty segment, from a path with nothing after the prefix, is
    // refused here and not looked up as a table.
    if (segments.size() == 2 && segments[0] == "rpc") {
        if (request.method != "POST")
            throw HttpError::rest(405, "PGRST101", "Only POST is supported for this function");
        return rpc(request, segments[1]);
    }
    if (segments.size() != 1 || segments[0].isEmpty())
        throw HttpError::rest(404, "PGRST125", "Invalid path specified in request URL");
    return table(request, findTable(segments[0]));
}

// Builds the SQL expression that turns one row into one JSON object. For the items id and name on
// alias t0 it is roughly `json_build_object($1::text, t0.id, $2::text, t0.name)`. The keys are
// bound parameters and need the ::text cast because json_build_object accepts arguments of any
// type, which leaves PostgreSQL nothing to infer theirs from. Embedded tables recurse through
// embed(), which calls back here for the child's own items.
QByteArray RestHandler::rowObject(SqlStatement &st, const SchemaCache::Table &table, const QByteArray &alias,
                                  const QList<SelectItem> &items, int &aliasCounter) const
{
    // Each entry holds a key and its value, two arguments, so 50 entries fill the limit of 100
    // checked below. A star counts with every column of the table, and an embedded table counts as
    // one entry here whatever it selects itself.
    QList<QByteArray> pairs;
    for (const SelectItem &item : items) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            for (const SchemaCache::Column &column : table.columns)
                pairs.append(st.bind(column.name) + "::text, " + alias + '.' + SqlStatement::ident(column.name));
            break;
        case SelectItem::Kind::Column: {
            const SchemaCache::Column &column = columnOf(table, item.name);
            pairs.append(st.bind(item.key()) + "::text, " + alias + '.' + SqlStatement::ident(column.name));
            break;
        }
        case SelectItem::Kind::Embed:
            pairs.append(st.bind(item.key()) + "::text, " + embed(st, table, alias, item, aliasCounter));
            break;
        }
    }
    // json_build_object takes at most 100 arguments.
    if (pairs.size() > 50)
        throw HttpError::rest(400, "PGRST100", "Too many columns selected (at most 50 per object)");
    return "json_build_object(" + pairs.join(", ") + ')';
}

// Returns a correlated subquery that yields the related rows of another table as JSON: one object
// when the parent holds the foreign key, an array when the child does. Exactly one foreign key
// must fit; none and several are both errors, because guessing would silently return the wrong
// rows.
QByteArray RestHandler::embed(SqlStatement &st, const SchemaCache::Table &parent, const QByteArray &parentAlias,
                              const SelectItem &item, int &aliasCounter) const
{
    const SchemaCache::Table *child = m_schema.table(item.name);
    struct Match
    {
        SchemaCache::ForeignKey key;
        bool toOne;
    };
    QList<Match> matches;
    if (child) {
        for (const SchemaCache::ForeignKey &fk : m_schema.foreignKeys()) {
            // Without a hint every key between the two tables is a candidate; a hint narrows them
            // down by constraint name or by the column that holds the key.
            const bool hinted = item.hint.isEmpty() || item.hint == fk.name || item.hint == fk.column;
            if (!hinted)
                continue;
            // The direction of the key decides the shape of the result. A key from a table to
            // itself meets this first test and is therefore treated as to-one.
            if (fk.table == parent.name && fk.refTable == child->name)
                matches.append({fk, true});
            else if (fk.table == child->name && fk.refTable == parent.name)
                matches.append({fk, false});
        }
    }
    if (matches.isEmpty())
        throw HttpError::rest(
            400, "PGRST200",
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(parent.name, item.name),
            QStringLiteral("Searched for a foreign key relationship between '%1' and '%2'%3 in the schema 'public', "
                           "but no matches were found.")
                .arg(parent.name, item.name,
                     item.hint.isEmpty() ? QString() : QStringLiteral(" using the hint '%1'").arg(item.hint)));
    // The answer lists each candidate, and the hint spells them in the form the client can put
    // into select, as in `'child!constraint_name'`, which then comes back as item.hint.
    if (matches.size() > 1) {
        QJsonArray details;
        for (const Match &m : matches)
            details.append(QJsonObject{{"cardinality", m.toOne ? "many-to-one" : "one-to-many"},
                                       {"embedding", QStringLiteral("%1 with %2").arg(parent.name, child->name)},
                                       {"relationship", QStringLiteral("%1 using %2(%3) and %4(%5)")
                                                            .arg(m.key.name, m.key.table, m.key.column,
                                                                 m.key.refTable, m.key.refColumn)}});
        throw HttpError::rest(
            300, "PGRST201",
            QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                .arg(parent.name, child->name),
            details,
            QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired relationship in the "
                           "'details' key.")
                .arg(child->name,
                     [&] {
                         QStringList options;
                         for (const Match &m : matches)
                             options.append(QStringLiteral("'%1!%2'").arg(child->name, m.key.name));
                         return options.join(", ");
                     }()));
    }
    const Match &m = matches.first();
    // The counter is shared by reference through the whole recursion, so aliases stay unique: the
    // root is t0, its first embedded table t1, and a table inside that one t2. The number must be
    // taken before rowObject() recurses, and the nested subquery refers back to this alias as its
    // parent.
    const QByteArray alias = "t" + QByteArray::number(++aliasCounter);
    const QByteArray object = rowObject(st, *child, alias, item.children, aliasCounter);
    const QByteArray from = " FROM public." + SqlStatement::ident(child->name) + " AS " + alias;
    // A subquery without a row is NULL, so a missing parent shows up as null in the object. LIMIT
    // 1 keeps PostgreSQL from raising an error should more than one row match.
    if (m.toOne)
        return "(SELECT " + object + from + " WHERE " + alias + '.' + SqlStatement::ident(m.key.refColumn) + " = "
               + parentAlias + '.' + SqlStatement::ident(m.key.column) + " LIMIT 1)";
    // json_agg over no rows is NULL, so coalesce turns a parent without children into an empty
    // array.
    return "(SELECT coalesce(json_agg(" + object + "), '[]'::json)" + from + " WHERE " + alias + '.'
           + SqlStatement::ident(m.key.column) + " = " + parentAlias + '.' + SqlStatement::ident(m.key.refColumn)
           + ')';
}

QByteArray RestHandler::whereClause(SqlStatement &st, const GatewayRequest &request, const SchemaCache::Table &table,
                                    const QByteArray &alias) const
{
    // Each filter adds one condition and they are joined with AND. The result starts with a space,
    // or is empty without filters, so that callers can append it directly to a statement.
    QList<QByteArray> conditions;
    for (const auto &[key, value] : request.query) {
        if (reservedParameters.contains(key))
            continue;
        const QByteArray column = alias + '.' + SqlStatement::ident(columnOf(table, key).name);
        // Only the first dot separates operator and operand: `gte.2.5` is the operator gte with
        // the operand 2.5. A value without a dot is refused below, so a plain `id=5` is an error
        // and not taken as equality.
        const int dot = value.indexOf('.');
        const QString op = dot < 0 ? value : value.left(dot);
        const QString operand = dot < 0 ? QString() : value.mid(dot + 1);
        static const QHash<QString, QByteArray> comparisons{{"eq", "="},  {"neq", "<>"}, {"gt", ">"},
                                                            {"gte", ">="}, {"lt", "<"},   {"lte", "<="}};
        if (dot < 0)
            parseFailure("filter", value, QStringLiteral("unexpected end of input expecting operator (eq, gt, ...)"));
        // The operator text comes from the fixed table above and the operand is bound, so nothing
        // the client wrote becomes part of the SQL.
        if (comparisons.contains(op)) {
            conditions.append(column + ' ' + comparisons[op] + ' ' + st.bind(operand));
        } else if (op == "in") {
            const auto values = parseList(operand);
            if (!values)
                parseFailure("filter", value, "expecting a list in parentheses, as in (1,2,3)");
            // `IN ()` is a syntax error in PostgreSQL, so an empty list becomes a condition that
            // matches no row.
            if (values->isEmpty()) {
                conditions.append("false");
            } else {
                QList<QByteArray> placeholders;
                for (const QString &v : *values)
                    placeholders.append(st.bind(v));
                conditions.append(column + " IN (" + placeholders.join(", ") + ')');
            }
        } else if (op == "is") {
            // IS takes keywords and not parameters, so the operand is compared with the three
            // words allowed and the SQL is written out for each.
            const QString lowered = operand.toLower();
            if (lowered == "null")
                conditions.append(column + " IS NULL");
            else if (lowered == "true")
                conditions.append(column + " IS TRUE");
            else if (lowered == "false")
                conditions.append(column + " IS FALSE");
            else
                parseFailure("filter", value, "expecting null, true or false after is.");
        } else {
            parseFailure("filter", value, QStringLiteral("unknown operator \"%1\"").arg(op));
        }
    }
    return conditions.isEmpty() ? QByteArray() : " WHERE " + conditions.join(" AND ");
}

QByteArray RestHandler::orderClause(const GatewayRequest &request, const SchemaCache::Table &table,
                                    const QByteArray &alias) const
{
    if (!request.hasQuery("order"))
        return {};
    const QString text = request.queryValue("order");
    QList<QByteArray> terms;
    // A term is a column, then optionally a direction, then optionally the place of nulls.
    // `name.desc.nullslast,id` becomes ` ORDER BY t0.name DESC NULLS LAST, t0.id`, apart from
    // quoting. An order parameter that is present but empty gives one empty term and is refused.
    for (const QString &term : text.split(',')) {
        const QStringList parts = term.trimmed().split('.');
        if (parts.isEmpty() || parts[0].isEmpty() || parts.size() > 3)
            parseFailure("order", text, QStringLiteral("unexpected term \"%1\"").arg(term));
        QByteArray sql = alias + '.' + SqlStatement::ident(columnOf(table, parts[0]).name);
        // A direction may only come directly after the column, while the place of nulls may also
        // stand there without a direction, as in `name.nullsfirst`.
        for (int i = 1; i < parts.size(); ++i) {
            const QString &modifier = parts[i];
            if (i == 1 && modifier == "asc")
                sql += " ASC";
            else if (i == 1 && modifier == "desc")
                sql += " DESC";
            else if (modifier == "nullsfirst")
                sql += " NULLS FIRST";
            else if (modifier == "nullslast")
                sql += " NULLS LAST";
            else
                parseFailure("order", text, QStringLiteral("unexpected \"%1\" expecting asc, desc, nullsfirst or nullslast").arg(modifier));
            if (i == 2 && !(modifier == "nullsfirst" || modifier == "nullslast"))
                parseFailure("order", text, "unexpected modifier");
        }
        terms.append(sql);
    }
    return " ORDER BY " + terms.join(", ");
}

QByteArray RestHandler::limitClause(SqlStatement &st, const GatewayRequest &request) const
{
    QByteArray out;
    for (const char *name : {"limit", "offset"}) {
        if (!request.hasQuery(name))
            continue;
        const QString text = request.queryValue(name);
        bool ok = false;
        // Text that is no number, is empty or does not fit 64 bits leaves ok false. Zero is
        // allowed, so `limit=0` asks for no rows but can still be counted.
        const qint64 n = text.toLongLong(&ok);
        if (!ok || n < 0)
            parseFailure(QStringLiteral("%1 parameter").arg(name), text, "expecting a non-negative integer");
        out += ' ' + QByteArray(name).toUpper() + ' ' + st.bind(QString::number(n)) + "::bigint";
    }
    return out;
}

// Checks a JSON body and returns its keys as a quoted column list. The payload comes back through
// the reference, as an array of objects even when the body was a single object, so POST can treat
// both alike; PATCH passes array as false and takes one object only.
QByteArray RestHandler::writeColumns(const GatewayRequest &request, const SchemaCache::Table &table,
                                     QByteArray &payload, bool array) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        throw HttpError::rest(400, "PGRST102", "Empty or invalid json", error.errorString());
    QList<QJsonObject> objects;
    if (doc.isObject()) {
        objects.append(doc.object());
    } else if (array) {
        for (const QJsonValue &v : doc.array()) {
            if (!v.isObject())
                throw HttpError::rest(400, "PGRST102", "All object keys must match");
            objects.append(v.toObject());
        }
    } else {
        throw HttpError::rest(400, "PGRST102", "Empty or invalid json");
    }
    // One column list serves the whole statement, so each object must have the keys of the first.
    // keys() is sorted, so `{"a":1,"b":2}` and `{"b":3,"a":4}` agree. An empty array passes with
    // no columns and the payload `[]`, which inserts nothing.
    QStringList keys = objects.isEmpty() ? QStringList() : objects.first().keys();
    for (const QJsonObject &o : objects)
        if (o.keys() != keys)
            throw HttpError::rest(400, "PGRST102", "All object keys must match");
    QList<QByteArray> columns;
    // Keep the body's key order: QJsonObject sorts keys, which is as good as any.
    for (const QString &key : keys) {
        // Checking the keys here gives the client a clear 400 and keeps unknown names out of the
        // column list.
        if (!table.column(key))
            throw HttpError::rest(
                400, "PGRST204",
                QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(key, table.name));
        columns.append(SqlStatement::ident(key));
    }
    QJsonArray rows;
    for (const QJsonObject &o : objects)
        rows.append(o);
    payload = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    return columns.join(", ");
}

// Handles reads and writes on one table. Each method builds its own SQL, but whatever returns rows
// goes through wrap, so selection and embedding work the same for reads and for written rows. The
// preferences are checked before anything runs, so a request with a wrong one changes nothing.
GatewayResponse RestHandler::table(const GatewayRequest &request, const SchemaCache::Table &table)
{
    const QString method = request.method;
    const bool single = wantsObject(request);
    const QString preferHeader = request.header("Prefer");
    const bool representation = preferHeader.contains("return=representation");
    // Planned and estimated counts may be exact, so every count is.
    const QString countPreference = preference(preferHeader, "count");
    if (!countPreference.isEmpty() && countPreference != "exact" && countPreference != "planned"
        && countPreference != "estimated")
        throw HttpError::rest(400, "PGRST100", QStringLiteral("Unknown count preference: %1").arg(countPreference));
    const bool wantCount = !countPreference.isEmpty();
    const QString resolution = preference(preferHeader, "resolution");
    const QString selectText = request.hasQuery("select") ? request.queryValue("select") : QStringLiteral("*");
    const QList<SelectItem> items = SelectParser::parse(selectText);

    SqlStatement st;
    int aliasCounter = 0;
    const QByteArray root = "t0";
    const QByteArray tableName = "public." + SqlStatement::ident(table.name);

    // The inner query makes one object per row as _j, with tail adding filters, order and limit
    // before the rows are aggregated. The outer query always gives one row: the array as text, the
    // number of rows, and with single the first object. run() reads these columns by position, so
    // their order must not change. Calling wrap also binds the keys of the selected items into st.
    auto wrap = [&](const QByteArray &from, const QByteArray &tail) {
        const QByteArray object = rowObject(st, table, root, items, aliasCounter);
        return "SELECT coalesce(json_agg(_q._j), '[]'::json)::text, count(*)"
               + QByteArray(single ? ", (json_agg(_q._j) -> 0)::text" : "") + " FROM (SELECT " + object
               + " AS _j FROM " + from + " AS " + root + tail + ") _q";
    };

    GatewayResponse response;
    QStringList appliedPreferences;
    qint64 lastCount = 0;
    if (method == "GET" || method == "HEAD") {
        // Built once and used twice when a count is wanted: both copies refer to the same
        // placeholders, so the values are bound only once. Order and limit stay out of the
        // counting copy.
        const QByteArray where = whereClause(st, request, table, root);
        const QByteArray order = orderClause(request, table, root);
        const QByteArray limit = limitClause(st, request);
        st.sql = wrap(tableName, where + order + limit);
        if (wantCount) {
            // The total of matching rows, whatever the limit: a second column of the same statement.
            st.sql = "SELECT _page.*, (SELECT count(*) FROM " + tableName + " AS " + root + where + ") FROM ("
                     + st.sql + ") _page";
        }
        const Outcome out = run(request, st, true, single, single, false);
        // limitClause() has already refused anything but a non-negative integer, so this
        // conversion cannot fail.
        const qint64 offset = request.hasQuery("offset") ? request.queryValue("offset").toLongLong() : 0;
        const QString total = wantCount ? QString::number(out.total) : QStringLiteral("*");
        const QString range = out.count ? QStringLiteral("%1-%2").arg(offset).arg(offset + out.count - 1)
                                        : QStringLiteral("*");
        // As the hosted service: a counted answer that holds only part of the rows is partial content.
        const bool partial = wantCount && !single && out.count < out.total;
        response = GatewayResponse::json(partial ? 206 : 200, single ? out.first : out.array);
        response.headers.emplace("Content-Range", (range + '/' + total).toStdString());
    } else if (method == "POST") {
        QByteArray payload;
        const QByteArray columns = writeColumns(request, table, payload, true);
        // The whole body is one parameter that json_populate_recordset turns into typed rows. Only
        // columns named in the body are listed in the INSERT, so the others get their defaults and
        // not the NULLs that function would supply. Without columns, json_array_elements yields
        // one row per object: `[{},{}]` inserts two rows of defaults.
        const QByteArray payloadParam = st.bind(payload);
        // Objects without keys insert rows of defaults.
        QByteArray insert = columns.isEmpty()
            ? "INSERT INTO " + tableName + " SELECT FROM json_array_elements(" + payloadParam + "::json)"
            : "INSERT INTO " + tableName + " (" + columns + ") SELECT " + columns
                  + " FROM json_populate_recordset(NULL::" + tableName + ", " + payloadParam + "::json)";
        if (!resolution.isEmpty()) {
            // Upserts resolve conflicts on the primary key only.
            if (resolution != "merge-duplicates" && resolution != "ignore-duplicates")
                throw HttpError::rest(400, "PGRST100", QStringLiteral("Unknown resolution preference: %1").arg(resolution));
            const QString target = request.hasQuery("on_conflict") ? request.queryValue("on_conflict") : QStringLiteral("id");
            if (target != "id" || !table.column("id"))
                throw HttpError::rest(400, "PGRST100",
                                      QStringLiteral("Upserts are supported on the primary key only, not on_conflict=%1")
                                          .arg(target));
            // The id is the conflict key itself, so it is left out of the update. A body of id and
            // name gives `name = EXCLUDED.name`; a body with only an id leaves nothing to set, and
            // since an empty SET is no valid SQL it falls back to DO NOTHING.
            QList<QByteArray> sets;
            for (const QByteArray &c : columns.split(','))
                if (!c.trimmed().isEmpty() && c.trimmed() != SqlStatement::ident("id"))
                    sets.append(c.trimmed() + " = EXCLUDED." + c.trimmed());
            insert += resolution == "ignore-duplicates" || sets.isEmpty()
                ? QByteArray(" ON CONFLICT (id) DO NOTHING")
                : " ON CONFLICT (id) DO UPDATE SET " + sets.join(", ");
            appliedPreferences.append("resolution=" + resolution);
        }
        // With a representation the write runs as the CTE _w and wrap selects from the rows it
        // returned. PostgreSQL runs both parts on one snapshot, so embedded tables are read as
        // they were before this statement.
        if (representation) {
            st.sql = "WITH _w AS (" + insert + " RETURNING *) ";
            st.sql += wrap("_w", {});
        } else {
            st.sql = insert;
        }
        // The first object is requested only with a representation, since a bare INSERT returns no
        // such column. The check for a single row applies either way; without a representation it
        // uses the number of affected rows.
        const Outcome out = run(request, st, false, single && representation, single, !representation);
        lastCount = out.count;
        if (representation)
            response = GatewayResponse::json(201, single ? out.first : out.array);
        else
            response = GatewayResponse::empty(201);
    } else if (method == "PATCH" || method == "DELETE") {
        // As the hosted service: a write to every row is refused, never carried out.
        bool filtered = false;
        // Any key outside the reserved set counts as a filter. whereClause() skips the same set
        // and refuses unknown columns, so a write that gets past this point either has a condition
        // or fails; it cannot reach the whole table through a misspelt column.
        for (const auto &pair : request.query)
            filtered = filtered || !reservedParameters.contains(pair.first);
        if (!filtered)
            throw HttpError::rest(400, "21000", QStringLiteral("%1 requires a WHERE clause")
                                                    .arg(method == "PATCH" ? "UPDATE" : "DELETE"));
        QByteArray statement;
        if (method == "PATCH") {
            QByteArray payload;
            const QByteArray columns = writeColumns(request, table, payload, false);
            if (columns.isEmpty())  // nothing to change: answered as if no row matched
                return representation ? GatewayResponse::json(200, "[]") : GatewayResponse::empty(204);
            const QByteArray object = payload.mid(1, payload.size() - 2);  // the one object of `[{...}]`
            QList<QByteArray> sets;
            for (const QByteArray &c : columns.split(','))
                sets.append(c.trimmed() + " = _v." + c.trimmed());
            const QByteArray payloadParam = st.bind(object);
            // The conditions are qualified with t0, which they must be here: _v has the table's
            // row type and so the same column names, and unqualified ones would be ambiguous.
            const QByteArray where = whereClause(st, request, table, root);
            statement = "UPDATE " + tableName + " AS " + root + " SET " + sets.join(", ")
                        + " FROM json_populate_record(NULL::" + tableName + ", " + payloadParam + "::json) AS _v"
                        + where;
        } else {
            statement = "DELETE FROM " + tableName + " AS " + root + whereClause(st, request, table, root);
        }
        if (representation) {
            // Returns only the columns of t0, because a plain star after UPDATE ... FROM would add
            // those of _v and give _w each name twice.
            st.sql = "WITH _w AS (" + statement + " RETURNING " + root + ".*) ";
            st.sql += wrap("_w", {});
        } else {
            st.sql = statement;
        }
        const Outcome out = run(request, st, false, single && representation, single, !representation);
        lastCount = out.count;
        if (representation)
            response = GatewayResponse::json(200, single ? out.first : out.array);
        else
            response = GatewayResponse::empty(204);
    } else {
        throw HttpError::rest(405, "PGRST117", QStringLiteral("Unsupported HTTP method: %1").arg(method));
    }
    if (single && !response.body.isEmpty())
        response.contentType = "application/vnd.pgrst.object+json; charset=utf-8";
    if (representation)
        appliedPreferences.append("return=representation");
    if (wantCount) {
        appliedPreferences.append("count=" + countPreference);
        if (method != "GET" && method != "HEAD")
            response.headers.emplace("Content-Range", QStringLiteral("*/%1").arg(lastCount).toStdString());
    }
    if (!appliedPreferences.isEmpty())
        response.headers.emplace("Preference-Applied", appliedPreferences.join(", ").toStdString());
    return response;
}

GatewayResponse RestHandler::rpc(const GatewayRequest &request, const QString &name)
{
    // Function results are answered whole: filters, select, order and limit are refused rather than ignored.
    if (!request.query.isEmpty())
        throw HttpError::rest(400, "PGRST100",
                              QStringLiteral("Query parameters on a function call are not supported here (%1)")
                                  .arg(request.query.first().first));
    if (!preference(request.header("Prefer"), "count").isEmpty())
        throw HttpError::rest(400, "PGRST100", "Counting the rows of a function call is not supported here");
    // An empty body means a call without arguments, which fits functions that take none.
    QJsonObject args;
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw HttpError::rest(400, "PGRST102", "Empty or invalid json", error.errorString());
        args = doc.object();
    }
    const SchemaCache::Function *function = m_schema.function(name);
    // The names are compared as sets, so their order does not matter, but each parameter must be
    // given: calling f(a, b) with only a is a 404, even if b had a default in the database.
    QStringList given = args.keys();
    if (!function || QSet<QString>(given.begin(), given.end())
                         != QSet<QString>(function->argNames.begin(), function->argNames.end())) {
        given.sort();
        throw HttpError::rest(
            404, "PGRST202",
            QStringLiteral("Could not find the function public.%1(%2) in the schema cache").arg(name, given.join(", ")),
            QStringLiteral("Searched for the function public.%1 with parameters %2 or with a single unnamed "
                           "json/jsonb parameter, but no matches were found in the schema cache.")
                .arg(name, given.join(", ")));
    }
    SqlStatement st;
    QList<QByteArray> namedArgs;
    for (int i = 0; i < function->argNames.size(); ++i) {
        const QJsonValue v = args.value(function->argNames[i]);
        // Stays unset for JSON null, which keeps null apart from an empty string. QJsonDocument
        // holds only arrays and objects, so a number is written inside an array and the brackets
        // are cut off: 12.5 becomes `[12.5]`, then `12.5]`, then `12.5`. Objects and arrays are
        // passed as JSON text.
        std::optional<QByteArray> text;
        if (v.isString())
            text = v.toString().toUtf8();
        else if (v.isBool())
            text = v.toBool() ? "true" : "false";
        else if (v.isDouble())
            text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        else if (v.isObject())
            text = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        else if (v.isArray())
            text = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
        // Named notation ties each value to its parameter by name, and the type from the schema
        // goes along with it.
        namedArgs.append(SqlStatement::ident(function->argNames[i]) + " := " + st.bind(text, function->argTypes[i]));
    }
    const QByteArray call = "public." + SqlStatement::ident(function->name) + '(' + namedArgs.join(", ") + ')';
    // Both forms give the array-and-count columns run() expects. A set becomes a JSON array, empty
    // when there are no rows; a single value becomes plain JSON, where coalesce is needed because
    // to_json of NULL is NULL and not the JSON null.
    if (function->returnsSet)
        st.sql = "SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*) FROM " + call + " AS _r";
    else
        st.sql = "SELECT coalesce(to_json(" + call + "), 'null'::json)::text, 1";
    // Not read-only, because a function may write. No single-row check applies either, so its
    // result is returned whole.
    const Outcome out = run(request, st, false, false, false, false);
    return GatewayResponse::json(200, out.array);
}

// Runs one statement in its own transaction and reads the columns wrap laid out. readOnly makes
// PostgreSQL refuse writes; wantFirst says that the first object is in the third column;
// checkSingle demands exactly one row; minimal is for statements without result rows and takes the
// number of affected ones.
RestHandler::Outcome RestHandler::run(const GatewayRequest &request, const SqlStatement &st, bool readOnly,
                                      bool wantFirst, bool checkSingle, bool minimal)
{
    auto conn = m_pool.acquire();
    // The request's time counts from its head: what it spent waiting for a
    // worker, a connection or a test's hold is gone from its limit. One out of
    // time is refused, not carried out, and the database ends the statement
    // once the time left has run out; a client that lost the answer can count
    // on nothing of it landing later.
    const qint64 limitMs = timeLimitMs(request.role);
    // With a limit of 8000 ms and 1500 ms already spent, 6500 ms are left. Zero is returned only
    // when there is no limit, as statement_timeout also reads 0 as unlimited; a request whose time
    // is used up must therefore throw and never pass 0 on. The error has the same code and status
    // as a statement the database cancelled itself.
    const auto timeLeftMs = [&request, limitMs] {
        if (limitMs <= 0)
            return qint64(0);
        const qint64 spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - request.received)
                                 .count();
        if (spent >= limitMs)
            throw HttpError::rest(500, "57014", "canceling statement due to statement timeout");
        return limitMs - spent;
    };
    Outcome out;
    try {
        conn->exec(readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN ISOLATION LEVEL READ COMMITTED");
        // The last argument true limits each setting to this transaction, so BEGIN must come first
        // and the next user of the pooled connection does not inherit role or claims. set_config
        // is used because SET takes no parameters. From here on the statement runs with the rights
        // of the request's role.
        conn->exec("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                   "set_config('request.method', $3, true), set_config('request.path', $4, true), "
                   "set_config('statement_timeout', $5, true)",
                   {{request.role.toUtf8()},
                    {QJsonDocument(request.claims).toJson(QJsonDocument::Compact)},
                    {request.method.toUtf8()},
                    {request.path.toUtf8()},
                    {QByteArray::number(timeLeftMs())}});
        const SqlRows rows = conn->exec(st.sql, st.params);
        if (minimal) {
            out.count = rows.affected;
        } else {
            out.array = rows.value(0, 0).value_or("[]");
            out.count = rows.value(0, 1).value_or("0").toLongLong();
            // The total follows the first object if there is one, so it is in column 3 with
            // wantFirst and in column 2 without. table() uses it only when a count was asked for.
            int next = 2;
            if (wantFirst)
                out.first = rows.value(0, next++).value_or("null");
            out.total = rows.value(0, next).value_or("0").toLongLong();
        }
        // The row count is known only after the statement has run, so a write that hit no row or
        // several is undone here. This has to be explicit, because the handler below catches
        // SqlError and not HttpError.
        if (checkSingle && out.count != 1) {
            conn->exec("ROLLBACK");
            throw HttpError::rest(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                                  QStringLiteral("The result contains %1 rows").arg(out.count));
        }
        // Nothing is committed past the limit (the connection rolls back what it holds).
        timeLeftMs();
        // Stays inside the try because COMMIT can fail as well, for example on a deferred
        // constraint, and the client must then get an error and not a success.
        conn->exec("COMMIT");
    } catch (const SqlError &e) {
        // The transaction is ended before the error is translated, so that a failed statement does
        // not leave the connection in an aborted transaction.
        conn->rollbackQuietly();
        throw restError(e, request.role);
    }
    return out;
}
