#pragma once

#include "backend/JsonFields.h"
#include "backend/JsonReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

// Decoding of a JSON array answer straight from its text: each row is read
// into its record through the record's field list, with no QJsonDocument in
// between; a large answer is cut between its rows into parts read on several
// threads. Whatever the direct reading is not sure to read exactly as
// QJsonDocument and decodeRecords would (odd text, a row that does not decode)
// sends the whole answer down that path instead, which gives the result or
// the message. So the result and every failure are those of parsing the whole
// answer and then decoding its rows in order.
namespace RowsDecoding {

// Where the rows of a JSON array text lie, grouped into at most `parts`
// runs of whole rows (each without the commas around it), in order; none when
// the text is no array of objects or not worth cutting.
struct Part
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype firstRow = 0;
    qsizetype rowCount = 0;
};
QList<Part> cut(const QByteArray &body, int parts);

// How many parts an answer of `size` bytes is worth cutting into: one below
// some megabytes, at most one per thread of the global pool.
int partsFor(qsizetype size);

// Runs work(0) .. work(count - 1), on the calling thread and on threads of
// the global pool, and returns once every call is done. A call waiting for a
// busy pool is made by the calling thread instead.
void runAll(int count, const std::function<void(int)> &work);

// The whole answer parsed on this thread (BackendClient::parseJson).
QJsonValue parsedWhole(const QByteArray &body);

// The value QJsonDocument reads from `text`; undefined when it reads none.
QJsonValue parsedValue(QByteArrayView text);

// The position of `key` among `keys`, looked for from `from` on first; -1
// when it is not there.
qsizetype keyIndex(const QList<QByteArrayView> &keys, QByteArrayView key, qsizetype from);

// Where the rows of `body` lie between its brackets; false when it is no array.
bool rowsText(const QByteArray &body, const char *&begin, const char *&end);

// Whether `begin`..`end` is whitespace only, or one comma with whitespace
// around it when `comma`.
bool isGap(const char *begin, const char *end, bool comma);

// Collects the keys of a record's field list.
struct KeyLister
{
    QList<QByteArrayView> keys;
    template<class F>
    void operator()(const char *key, F &, WhenAbsent = WhenAbsent::Omit)
    {
        keys.append(QByteArrayView(key, qstrlen(key)));
    }
};

// The keys of a record's field list, in order.
template<class T>
const QList<QByteArrayView> &fieldKeys()
{
    static const QList<QByteArrayView> keys = [] {
        KeyLister lister;
        T record{};
        record.fields(lister);
        return std::move(lister.keys);
    }();
    return keys;
}

// A value read into a field; false when it is not one QJsonValue decoding
// would take as it stands.
inline bool readValue(const JsonReader::Value &value, QString &out)
{
    if (value.kind != JsonReader::Value::String)
        return false;
    out = JsonReader::stringOf(value);
    return true;
}

inline bool readValue(const JsonReader::Value &value, qint64 &out)
{
    if (value.kind != JsonReader::Value::Integer)
        return false;
    out = value.integer;
    return true;
}

inline bool readValue(const JsonReader::Value &value, double &out)
{
    if (value.kind == JsonReader::Value::Integer)
        out = double(value.integer);
    else if (value.kind == JsonReader::Value::Number)
        out = value.number;
    else
        return false;
    return true;
}

inline bool readValue(const JsonReader::Value &value, bool &out)
{
    if (value.kind != JsonReader::Value::True && value.kind != JsonReader::Value::False)
        return false;
    out = value.kind == JsonReader::Value::True;
    return true;
}

template<JsonFields::TextEnum E>
bool readValue(const JsonReader::Value &value, E &out)
{
    if (value.kind != JsonReader::Value::String || !value.plain)
        return false;
    for (const auto &[candidate, raw] : JsonEnumValues<E>::values) {
        if (value.text() == QByteArrayView(raw, qstrlen(raw))) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// Anything else (nested records, lists) goes through its QJsonValue codec.
template<class F>
bool readValue(const JsonReader::Value &value, F &out)
{
    const QJsonValue parsed = parsedValue(value.text());
    if (parsed.isUndefined())
        return false;
    try {
        JsonFields::Codec<F>::decode(parsed, out, JsonFields::Path{});
    } catch (const DecodingError &) {
        return false;
    }
    return true;
}

// The most fields a record may list to be read directly.
constexpr qsizetype mostFields = 64;

// Runs over a record's field list and fills each field from the value read
// for its key; as decodeRecords, a required field needs a non-null value and
// an optional one is absent when missing or null.
class FieldFiller
{
public:
    FieldFiller(const JsonReader::Value *values, quint64 present) : m_values(values), m_present(present) {}

    template<class F>
    void operator()(const char *, F &field, WhenAbsent = WhenAbsent::Omit)
    {
        const JsonReader::Value *value = next();
        m_filled = m_filled && value && value->kind != JsonReader::Value::Null && readValue(*value, field);
    }

    template<class F>
    void operator()(const char *, std::optional<F> &field, WhenAbsent = WhenAbsent::Omit)
    {
        const JsonReader::Value *value = next();
        if (!m_filled)
            return;
        if (!value || value->kind == JsonReader::Value::Null) {
            field.reset();
            return;
        }
        F read{};
        m_filled = readValue(*value, read);
        field = std::move(read);
    }

    bool filled() const { return m_filled; }

private:
    // The value of the next field, or none when its key is missing.
    const JsonReader::Value *next()
    {
        const qsizetype index = m_index++;
        return (m_present >> index & 1) ? m_values + index : nullptr;
    }

    const JsonReader::Value *m_values;
    quint64 m_present;
    qsizetype m_index = 0;
    bool m_filled = true;
};

// Reads one row object into `record`; false when it cannot be read directly.
// `values` has room for one value per field.
template<class T>
bool readRow(JsonReader::Reader &reader, T &record, JsonReader::Value *values)
{
    const QList<QByteArrayView> &keys = fieldKeys<T>();
    if (!reader.take('{'))
        return false;
    quint64 present = 0;
    if (!reader.take('}')) {
        qsizetype expected = 0;
        JsonReader::Value key;
        JsonReader::Value ignored;
        do {
            // A key spelled with escapes could name a field twice over.
            if (!reader.key(key) || !key.plain)
                return false;
            const qsizetype index = keyIndex(keys, key.text(), expected);
            if (index < 0) {
                if (!reader.value(ignored))
                    return false;
                continue;
            }
            // Which of two values for one key counts is QJsonDocument's business.
            if (present >> index & 1)
                return false;
            present |= quint64(1) << index;
            if (!reader.value(values[index]))
                return false;
            expected = index + 1;
        } while (reader.take(','));
        if (!reader.take('}'))
            return false;
    }
    FieldFiller filler(values, present);
    record.fields(filler);
    return filler.filled();
}

// Reads the rows in `begin`..`end` (row objects with commas between them,
// perhaps none) and appends them to `rows`; false when they cannot be read directly.
template<class T>
bool readRows(const char *begin, const char *end, QList<T> &rows)
{
    if (fieldKeys<T>().size() > mostFields)
        return false;
    JsonReader::Value values[mostFields];
    JsonReader::Reader reader(begin, end);
    reader.skipSpace();
    if (reader.atEnd())
        return true;
    do {
        T record{};
        if (!readRow(reader, record, values))
            return false;
        rows.append(std::move(record));
    } while (reader.take(','));
    reader.skipSpace();
    return reader.atEnd();
}

// The rows of `body` read directly, on several threads for a large answer;
// none when they cannot be.
template<class T>
std::optional<QList<T>> readRowsOfBody(const QByteArray &body)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!rowsText(body, begin, end))
        return std::nullopt;
    const QList<Part> parts = cut(body, partsFor(body.size()));
    if (parts.size() < 2) {
        QList<T> rows;
        if (!readRows(begin, end, rows))
            return std::nullopt;
        return rows;
    }

    // The parts and the text between them make up the whole array.
    const char *data = body.constData();
    if (!isGap(begin, data + parts.first().begin, false) || !isGap(data + parts.last().end, end, false))
        return std::nullopt;
    for (qsizetype index = 1; index < parts.size(); ++index) {
        if (!isGap(data + parts.at(index - 1).end, data + parts.at(index).begin, true))
            return std::nullopt;
    }

    struct Read
    {
        QList<T> rows;
        bool whole = false;
    };
    std::vector<Read> read(size_t(parts.size()));
    // The list handed back is made beside the parts' work: filling megabytes of
    // fresh memory costs as much as moving the rows into it.
    QList<T> rows;
    const qsizetype total = parts.last().firstRow + parts.last().rowCount;
    runAll(int(parts.size()) + 1, [&](int index) {
        if (index == 0) {
            rows.resize(total);
            return;
        }
        const Part &part = parts.at(index - 1);
        Read &out = read[size_t(index - 1)];
        out.rows.reserve(part.rowCount);
        out.whole = readRows(data + part.begin, data + part.end, out.rows) && out.rows.size() == part.rowCount;
    });
    for (const Read &part : read) {
        if (!part.whole)
            return std::nullopt;
    }
    auto next = rows.begin();
    for (Read &part : read)
        next = std::move(part.rows.begin(), part.rows.end(), next);
    return rows;
}

} // namespace RowsDecoding

// decodeRecords<T>(BackendClient::parseJson(body)), read straight from the text where it can be.
template<class T>
QList<T> decodeRecordsOfBody(const QByteArray &body)
{
    if (std::optional<QList<T>> rows = RowsDecoding::readRowsOfBody<T>(body))
        return std::move(*rows);
    return decodeRecords<T>(RowsDecoding::parsedWhole(body));
}

