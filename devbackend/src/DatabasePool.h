#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One statement's result: rows of text values (null kept apart from empty).
struct SqlRows
{
    QList<QList<std::optional<QByteArray>>> rows;
    qint64 affected = 0;

    std::optional<QByteArray> value(int row = 0, int column = 0) const
    {
        if (row >= rows.size() || column >= rows[row].size())
            return std::nullopt;
        return rows[row][column];
    }
};

// A bound parameter: text, or SQL NULL; `type` 0 lets the server infer it.
struct SqlParam
{
    std::optional<QByteArray> value;
    Oid type = 0;
};

// A fixed set of libpq connections shared by the request threads.
class DatabasePool
{
public:
    DatabasePool(const QByteArray &connInfo, int size);
    ~DatabasePool();

    class Connection
    {
    public:
        Connection(DatabasePool &pool, PGconn *conn) : m_pool(pool), m_conn(conn) {}
        ~Connection();
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;

        // Runs one statement with bound parameters; throws SqlError.
        SqlRows exec(const QByteArray &sql, const std::vector<SqlParam> &params = {});
        // Runs a script of several statements without parameters (the seed file).
        void execScript(const QByteArray &sql);
        // Rolls back whatever transaction a failed request left open.
        void rollbackQuietly();

    private:
        void throwFrom(PGresult *result);

        DatabasePool &m_pool;
        PGconn *m_conn;
    };

    std::unique_ptr<Connection> acquire();

private:
    friend class Connection;
    void release(PGconn *conn);
    PGconn *connect();

    QByteArray m_connInfo;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<PGconn *> m_idle;
};
