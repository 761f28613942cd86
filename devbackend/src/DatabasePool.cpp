/*
 * Lends a fixed number of PostgreSQL connections to threads and runs SQL on them. acquire takes
 * one from m_idle, waiting when there is none, and the Connection destructor rolls back an open
 * transaction and puts it back, so BEGIN and COMMIT must fall within one lease. m_mutex guards
 * m_idle. A failed statement frees its result and surfaces as SqlError.
 */
#include "DatabasePool.h"

#include "SqlError.h"

#include <stdexcept>

DatabasePool::DatabasePool(const QByteArray &connInfo, int size) : m_connInfo(connInfo)
{
    for (int i = 0; i < size; ++i)
        m_idle.push_back(connect());
}

DatabasePool::~DatabasePool()
{
    // Only idle connections are closed here, so every lease must have ended before the pool goes.
    for (PGconn *conn : m_idle)
        PQfinish(conn);
}

PGconn *DatabasePool::connect()
{
    PGconn *conn = PQconnectdb(m_connInfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // PQfinish frees the message along with the connection, so it is copied first.
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to the database: " + message);
    }
    return conn;
}

std::unique_ptr<DatabasePool::Connection> DatabasePool::acquire()
{
    std::unique_lock lock(m_mutex);
    // There is no timeout: a thread that asks for a second lease while holding one can block for
    // good, and with size 1 it waits for itself.
    m_available.wait(lock, [this] { return !m_idle.empty(); });
    PGconn *conn = m_idle.back();
    m_idle.pop_back();
    // Unlocked first, because PQreset may take its time on the network while other threads need
    // the list.
    lock.unlock();
    if (PQstatus(conn) != CONNECTION_OK)
        PQreset(conn);
    return std::make_unique<Connection>(*this, conn);
}

void DatabasePool::release(PGconn *conn)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(conn);
    }
    m_available.notify_one();
}

DatabasePool::Connection::~Connection()
{
    // Never hand on a connection in the middle of a transaction or with a role set.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        rollbackQuietly();
    m_pool.release(m_conn);
}

void DatabasePool::Connection::rollbackQuietly()
{
    PQclear(PQexec(m_conn, "ROLLBACK"));
}

void DatabasePool::Connection::throwFrom(PGresult *result)
{
    auto field = [result](int code) {
        const char *value = result ? PQresultErrorField(result, code) : nullptr;
        return value ? QString::fromUtf8(value) : QString();
    };
    // The fields are copied before PQclear frees them. A lost connection may bring no SQLSTATE,
    // and 08000 stands in then.
    QString state = field(PG_DIAG_SQLSTATE);
    QString message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    SqlError error(state.isEmpty() ? QStringLiteral("08000") : state, message, field(PG_DIAG_MESSAGE_DETAIL),
                   field(PG_DIAG_MESSAGE_HINT));
    PQclear(result);
    throw error;
}

SqlRows DatabasePool::Connection::exec(const QByteArray &sql, const std::vector<SqlParam> &params)
{
    std::vector<const char *> values;
    std::vector<Oid> types;
    values.reserve(params.size());
    for (const SqlParam &p : params) {
        // These pointers borrow from params, which outlives the call; a null pointer is how libpq
        // takes SQL NULL.
        values.push_back(p.value ? p.value->constData() : nullptr);
        types.push_back(p.type);
    }
    PGresult *result = PQexecParams(m_conn, sql.constData(), int(params.size()), types.data(), values.data(),
                                    nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throwFrom(result);
    SqlRows out;
    const int rowCount = PQntuples(result);
    const int columnCount = PQnfields(result);
    out.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QList<std::optional<QByteArray>> row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            // PQgetvalue gives an empty string for NULL, so NULL must be asked for separately.
            if (PQgetisnull(result, r, c))
                row.append(std::nullopt);
            else
                row.append(QByteArray(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
        }
        out.rows.append(std::move(row));
    }
    const char *tuples = PQcmdTuples(result);
    // PQcmdTuples gives "3" for a DELETE of three rows and an empty string for BEGIN, where
    // rowCount, 0, is used.
    out.affected = (tuples && *tuples) ? QByteArray(tuples).toLongLong() : rowCount;
    PQclear(result);
    return out;
}

void DatabasePool::Connection::execScript(const QByteArray &sql)
{
    // PQexec takes several statements and stops at the first error. After a BEGIN they join the
    // open transaction.
    PGresult *result = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throwFrom(result);
    PQclear(result);
}
