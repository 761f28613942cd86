/*
 * Loads the public schema's tables, foreign keys and functions, plus each role's statement time
 * limit, from the PostgreSQL catalogs, and answers lookups by name from memory. load() fills the
 * four containers over one connection. The lookups read only those containers, so they find
 * nothing before a load, and the pointers they return don't survive the next one.
 */
#include "SchemaCache.h"

namespace {
// A missing value becomes a null string, which the numeric conversions in load() turn into 0.
QString text(const std::optional<QByteArray> &value)
{
    return value ? QString::fromUtf8(*value) : QString();
}

// Splits a text array as PostgreSQL prints it ({a,b,"c d"}); catalog names only.
QStringList parseArray(const QString &literal)
{
    QStringList out;
    if (literal.size() < 2)
        return out;
    // Skipping empty parts makes {} an empty list. An unnamed argument prints as "" with its
    // quotes, so it survives the split and keeps its position as an empty name.
    for (QString item : literal.mid(1, literal.size() - 2).split(',', Qt::SkipEmptyParts)) {
        if (item.startsWith('"') && item.endsWith('"'))
            item = item.mid(1, item.size() - 2);
        out.append(item);
    }
    return out;
}
} // namespace

const SchemaCache::Column *SchemaCache::Table::column(const QString &name) const
{
    for (const Column &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

void SchemaCache::load(DatabasePool::Connection &conn)
{
    // Tables and foreign keys are appended to below, so a reload without clearing would double
    // them.
    m_tables.clear();
    m_functions.clear();
    m_foreignKeys.clear();
    m_statementTimeouts.clear();

    const SqlRows columns = conn.exec(R"(
        SELECT c.relname, a.attname, a.atttypid
        FROM pg_attribute a
        JOIN pg_class c ON c.oid = a.attrelid
        JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p') AND a.attnum > 0 AND NOT a.attisdropped
        ORDER BY c.relname, a.attnum)");
    for (const auto &row : columns.rows) {
        // The first column row creates the table's entry, so a relation without columns is never
        // listed. Rows arrive by attnum, which keeps the columns in table order.
        Table &table = m_tables[text(row[0])];
        table.name = text(row[0]);
        table.columns.append({text(row[1]), Oid(text(row[2]).toUInt())});
    }

    // Only single-column keys are read, which is why the first element of conkey and confkey is
    // enough.
    const SqlRows keys = conn.exec(R"(
        SELECT con.conname, src.relname, sa.attname, dst.relname, da.attname
        FROM pg_constraint con
        JOIN pg_class src ON src.oid = con.conrelid
        JOIN pg_namespace sn ON sn.oid = src.relnamespace
        JOIN pg_class dst ON dst.oid = con.confrelid
        JOIN pg_namespace dn ON dn.oid = dst.relnamespace
        JOIN pg_attribute sa ON sa.attrelid = con.conrelid AND sa.attnum = con.conkey[1]
        JOIN pg_attribute da ON da.attrelid = con.confrelid AND da.attnum = con.confkey[1]
        WHERE con.contype = 'f' AND sn.nspname = 'public' AND dn.nspname = 'public'
          AND array_length(con.conkey, 1) = 1
        ORDER BY con.conname)");
    for (const auto &row : keys.rows)
        m_foreignKeys.append({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4])});

    const SqlRows functions = conn.exec(R"(
        SELECT p.proname, p.pronargs, coalesce(p.proargnames, '{}'), p.proargtypes::oid[]::text, p.proretset,
               t.typtype IN ('c', 'p') OR p.proargmodes IS NOT NULL
        FROM pg_proc p
        JOIN pg_namespace n ON n.oid = p.pronamespace
        JOIN pg_type t ON t.oid = p.prorettype
        WHERE n.nspname = 'public' AND p.prokind = 'f')");
    for (const auto &row : functions.rows) {
        Function f;
        f.name = text(row[0]);
        const int inputs = text(row[1]).toInt();
        // The catalog lists output names too, while pronargs counts inputs: f(a int) RETURNS
        // TABLE(b int) has names {a,b} and 1 input, so only a is kept.
        f.argNames = parseArray(text(row[2])).mid(0, inputs);
        for (const QString &oid : parseArray(text(row[3])))
            f.argTypes.append(Oid(oid.toUInt()));
        f.returnsSet = text(row[4]) == "t";
        f.returnsRecord = text(row[5]) == "t";
        // Functions with unnamed arguments have no name list and drop out here; one without
        // arguments passes as 0 equals 0.
        if (f.argNames.size() == inputs && f.argTypes.size() == inputs)
            m_functions.insert(f.name, f);
    }

    // As the hosted REST service applies them: a role's own settings, one for
    // this database over one for every database. A bare number is
    // milliseconds; anything else is an interval such as 3s or 1min.
    const SqlRows timeouts = conn.exec(R"(
        SELECT r.rolname,
               CASE WHEN v ~ '^\s*[0-9]+\s*$' THEN v::bigint
                    ELSE (extract(epoch FROM v::interval) * 1000)::bigint END
        FROM pg_db_role_setting s
        JOIN pg_roles r ON r.oid = s.setrole
        CROSS JOIN LATERAL unnest(s.setconfig) AS c(setting)
        CROSS JOIN LATERAL (SELECT substr(c.setting, strpos(c.setting, '=') + 1)) AS val(v)
        WHERE split_part(c.setting, '=', 1) = 'statement_timeout'
          AND s.setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database()))
        ORDER BY s.setdatabase)");
    // The row for every database has setdatabase 0 and sorts first, so this database's own row
    // overwrites it. A setting of 3s is stored as 3000.
    for (const auto &row : timeouts.rows)
        m_statementTimeouts.insert(text(row[0]), text(row[1]).toLongLong());
}

const SchemaCache::Table *SchemaCache::table(const QString &name) const
{
    const auto it = m_tables.constFind(name);
    return it == m_tables.cend() ? nullptr : &*it;
}

const SchemaCache::Function *SchemaCache::function(const QString &name) const
{
    const auto it = m_functions.constFind(name);
    return it == m_functions.cend() ? nullptr : &*it;
}

// An empty result means the role has no setting of its own, which differs from a stored 0.
std::optional<qint64> SchemaCache::statementTimeout(const QString &role) const
{
    const auto it = m_statementTimeouts.constFind(role);
    return it == m_statementTimeouts.cend() ? std::nullopt : std::optional<qint64>(*it);
}
