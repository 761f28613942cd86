#pragma once

#include "backend/BackendError.h"
#include "backend/BackendRequest.h"
#include "backend/JsonFields.h"
#include "backend/RowsDecoding.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

class BackendClient;

// While one is alive, the table reads that start (fetch<T>()) are for
// `owner`: an answer that arrives after the owner is gone is dropped unread,
// and the read ends with an error nobody waits for. A list left while its
// rows are on the way then spends no time reading them.
class AnswersFor
{
public:
    explicit AnswersFor(QObject *owner) : m_previous(std::exchange(s_owner, owner)) {}
    ~AnswersFor() { s_owner = m_previous; }
    AnswersFor(const AnswersFor &) = delete;
    AnswersFor &operator=(const AnswersFor &) = delete;

    static QObject *owner() { return s_owner; }

private:
    static inline thread_local QObject *s_owner = nullptr;
    QObject *m_previous;
};

enum class SortOrder { Ascending, Descending };
// Where rows whose sort column is null go; the client always says so
// explicitly (nulls last unless asked), whatever the direction.
enum class Nulls { First, Last };

// A value compared by a filter, written as PostgREST text.
class FilterValue
{
public:
    FilterValue(const QString &text) : m_text(text), m_isText(true) {}
    FilterValue(const char *text) : m_text(QString::fromUtf8(text)), m_isText(true) {}
    template<std::integral I>
    FilterValue(I number)
    {
        if constexpr (std::same_as<I, bool>)
            m_text = number ? QStringLiteral("true") : QStringLiteral("false");
        else
            m_text = QString::number(number);
    }

    QString text() const { return m_text; }
    bool isText() const { return m_isText; }

private:
    QString m_text;
    bool m_isText = false;
};

// A PostgREST request on one table, built by chaining:
//   client.from("posts").select("*").eq("website_id", 7).order("publish_date", SortOrder::Descending)
// and sent by execute() / executeWithoutResult() / fetch<T>() / fetchOne<T>().
class Query
{
public:
    Query(BackendClient *client, QString table);

    Query &select(const QString &columns = QStringLiteral("*"));
    Query &insert(const QJsonValue &rows);   // one object or an array of objects
    Query &update(const QJsonObject &values);
    Query &remove();

    Query &eq(const QString &column, const FilterValue &value);
    // Integers go in as they are, texts double-quoted: in("id", ids),
    // in("id", {1, 2}), in("slug", QStringList{...}).
    Query &in(const QString &column, std::initializer_list<FilterValue> values)
    {
        return inList(column, QList<FilterValue>(values));
    }
    template<class Container>
        requires requires(const Container &c) { FilterValue(*std::begin(c)); }
    Query &in(const QString &column, const Container &values)
    {
        QList<FilterValue> list;
        for (const auto &value : values)
            list.append(FilterValue(value));
        return inList(column, list);
    }
    Query &gte(const QString &column, const FilterValue &value);

    Query &order(const QString &column, SortOrder direction = SortOrder::Ascending, Nulls nulls = Nulls::Last);
    Query &limit(qint64 count);
    // Asks for one object instead of an array; the server refuses (406)
    // unless exactly one row matches.
    Query &single();
    // After insert/update/remove: answer with the written rows.
    Query &returning(const QString &columns = QStringLiteral("*"));
    // Sends it only with the session of this auth user (BackendRequest::sessionUserId).
    Query &asSessionOf(const QString &authUserId);

    // The request as it will be sent (without key and token). Throws
    // BackendError for an update or delete without a filter.
    BackendRequest request() const;

    QCoro::Task<QJsonValue> execute() const;
    QCoro::Task<void> executeWithoutResult() const;
    // A read's answer as it came, for the caller to parse (fetch<T>).
    QCoro::Task<QByteArray> executeForBody() const;

    template<class T>
    QCoro::Task<QList<T>> fetch() const;
    template<class T>
    QCoro::Task<T> fetchOne() const;

    // Whitespace outside double quotes removed, as PostgREST expects.
    static QString cleanedColumns(const QString &columns);

private:
    enum class Operation { Select, Insert, Update, Delete };

    Query &inList(const QString &column, const QList<FilterValue> &values);
    Query &addFilter(const QString &column, const QString &encodedCondition);

    BackendClient *m_client = nullptr;
    QString m_table;
    Operation m_operation = Operation::Select;
    QString m_columns;
    bool m_returning = false;
    std::optional<QString> m_sessionUserId;
    QJsonValue m_body;
    QList<QPair<QString, QString>> m_filters;   // encoded column, encoded condition
    QStringList m_order;                        // encoded keys
    std::optional<qint64> m_limit;
    bool m_single = false;
};

// A response that does not decode fails as a whole, as a BackendError the
// caller shows like any other load failure.
template<class T, class Decode>
T decodedOrThrow(Decode decode)
{
    try {
        return decode();
    } catch (const DecodingError &error) {
        throw BackendError(QString::fromUtf8(error.what()), 0, QStringLiteral("decoding"));
    }
}

template<class T>
QCoro::Task<QList<T>> Query::fetch() const
{
    // A write's rows come through execute(), which tells an answer that does
    // not show the write from a refused one.
    if (m_operation != Operation::Select) {
        const QJsonValue rows = co_await execute();
        co_return decodedOrThrow<QList<T>>([&] { return decodeRecords<T>(rows); });
    }
    const QPointer<QObject> owner(AnswersFor::owner());
    const bool owned = !owner.isNull();
    const QByteArray body = co_await executeForBody();
    if (owned && !owner)
        throw BackendError(QStringLiteral("The answer was no longer wanted."), 0, QStringLiteral("unwanted"));
    co_return decodedOrThrow<QList<T>>([&] { return decodeRecordsOfBody<T>(body); });
}

template<class T>
QCoro::Task<T> Query::fetchOne() const
{
    Query one = *this;
    one.single();
    const QJsonValue row = co_await one.execute();
    co_return decodedOrThrow<T>([&] { return decodeRecord<T>(row); });
}
