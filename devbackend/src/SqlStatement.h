#pragma once

#include "DatabasePool.h"

#include <QByteArray>
#include <vector>

// SQL text with its bound parameters. Request values only ever enter
// through `bind`; the text holds catalog names and placeholders.
struct SqlStatement
{
    QByteArray sql;
    std::vector<SqlParam> params;

    QByteArray bind(const std::optional<QByteArray> &value, Oid type = 0)
    {
        params.push_back({value, type});
        return '$' + QByteArray::number(qsizetype(params.size()));
    }
    QByteArray bind(const QString &value) { return bind(std::optional<QByteArray>(value.toUtf8())); }
    QByteArray bind(const QByteArray &value) { return bind(std::optional<QByteArray>(value)); }

    // A catalog name (table, column, constraint) as a quoted identifier.
    static QByteArray ident(const QString &name)
    {
        return '"' + name.toUtf8().replace('"', "\"\"") + '"';
    }
};
