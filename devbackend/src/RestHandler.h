#pragma once

#include "DatabasePool.h"
#include "GatewayRequest.h"
#include "SchemaCache.h"
#include "SelectParser.h"
#include "SqlStatement.h"

// Tables and remote functions under /rest/v1, as the hosted PostgREST serves them.
class RestHandler
{
public:
    RestHandler(DatabasePool &pool, const SchemaCache &schema);

    // `segments` are the path segments after /rest/v1.
    GatewayResponse handle(const GatewayRequest &request, const QStringList &segments);

private:
    struct Prefer
    {
        bool representation = false;
    };
    struct Outcome
    {
        QByteArray array;
        QByteArray first;
        qint64 count = 0;
        qint64 total = 0;  // the rows matching the filters, when counted
    };

    GatewayResponse table(const GatewayRequest &request, const SchemaCache::Table &table);
    GatewayResponse rpc(const GatewayRequest &request, const QString &name);

    const SchemaCache::Table &findTable(const QString &name) const;
    QByteArray rowObject(SqlStatement &st, const SchemaCache::Table &table, const QByteArray &alias,
                         const QList<SelectItem> &items, int &aliasCounter) const;
    QByteArray embed(SqlStatement &st, const SchemaCache::Table &parent, const QByteArray &parentAlias,
                     const SelectItem &item, int &aliasCounter) const;
    QByteArray whereClause(SqlStatement &st, const GatewayRequest &request, const SchemaCache::Table &table,
                           const QByteArray &alias) const;
    QByteArray orderClause(const GatewayRequest &request, const SchemaCache::Table &table,
                           const QByteArray &alias) const;
    QByteArray limitClause(SqlStatement &st, const GatewayRequest &request) const;
    QByteArray writeColumns(const GatewayRequest &request, const SchemaCache::Table &table, QByteArray &payload,
                            bool array) const;

    Outcome run(const GatewayRequest &request, const SqlStatement &st, bool readOnly, bool wantFirst,
                bool checkSingle, bool minimal);
    // How long a request under `role` may take from its head on, in ms (0: no
    // limit): the role's own statement time limit, else that of the sessions
    // the gateway logs in with, as the hosted service bounds its statements.
    qint64 timeLimitMs(const QString &role) const;

    DatabasePool &m_pool;
    const SchemaCache &m_schema;
    qint64 m_sessionTimeLimitMs = 0;
};
