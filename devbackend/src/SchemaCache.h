#pragma once

#include "DatabasePool.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the REST interface may name: the tables, columns, foreign keys and
// functions of the `public` schema, and the settings of the roles requests
// run under, read from the catalog at start-up.
class SchemaCache
{
public:
    struct Column
    {
        QString name;
        Oid type = 0;
    };
    struct Table
    {
        QString name;
        QList<Column> columns;
        const Column *column(const QString &name) const;
    };
    struct ForeignKey
    {
        QString name;
        QString table;
        QString column;
        QString refTable;
        QString refColumn;
    };
    struct Function
    {
        QString name;
        QStringList argNames;
        QList<Oid> argTypes;
        bool returnsSet = false;
        bool returnsRecord = false;
    };

    void load(DatabasePool::Connection &conn);

    const Table *table(const QString &name) const;
    const Function *function(const QString &name) const;
    const QList<ForeignKey> &foreignKeys() const { return m_foreignKeys; }
    // The statement time limit a role sets for itself (ALTER ROLE ... SET
    // statement_timeout), in milliseconds; none when the role sets none.
    std::optional<qint64> statementTimeout(const QString &role) const;

private:
    QHash<QString, Table> m_tables;
    QHash<QString, Function> m_functions;
    QList<ForeignKey> m_foreignKeys;
    QHash<QString, qint64> m_statementTimeouts;
};
