#pragma once

#include "backend/JsonFields.h"
#include "backend/JsonReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <algorithm>
#include <optional>

// Decoding of a JSON array answer straight from its text: each row is read
// into its record through the record's field list, with no QJsonDocument in
// between. Whatever the direct reading is not sure to read exactly as
// QJsonDocument and decodeRecords would (odd text, a row that does not decode)
// sends the whole answer down that path instead, which gives the result or
// the message. So the result and every failure are those of parsing the whole
// answer and then decoding its rows in order.
namespace RowsDecoding {

// The whole answer parsed on this thread (BackendClient::parseJson).
QJsonValue parsedWhole(const QByteArray &body);

// The value QJsonDocument reads from `text`; undefined when it reads none.
QJsonValue parsedValue(QByteArrayView text);

// The position of `key` among `keys`, tried at `from` first; -1 when it is
// not there.
qsizetype keyIndex(const QList<QByteArrayView> &keys, QByteArrayView key, qsizetype from);

// Where the rows of `body` lie between its brackets; false when it is no array.
bool rowsText(const QByteArray &body, const char *&begin, const char *&end);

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

// A list of texts, numbers or truth values is read in place, each item as a
// field of its type is: a row with such a list (pictures of a gallery) would
// otherwise build a document of its own for it.
template<class T>
    requires(std::is_same_v<T, QString> || std::is_same_v<T, qint64> || std::is_same_v<T, double>
             || std::is_same_v<T, bool>)
bool readValue(const JsonReader::Value &value, QList<T> &out)
{
    if (value.kind != JsonReader::Value::Array)
        return false;
    JsonReader::Reader reader(value.begin, value.end);
    if (!reader.take('['))
        return false;
    out.clear();
    if (!reader.take(']')) {
        JsonReader::Value item;
        do {
            T read{};
            if (!reader.value(item) || !readValue(item, read))
                return false;
            out.append(std::move(read));
        } while (reader.take(','));
        if (!reader.take(']'))
            return false;
    }
    reader.skipSpace();
    return reader.atEnd();
}

// Anything else (nested records, lists of them) goes through its QJsonValue codec.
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
        if (m_filled)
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
    // Room for as many rows as the first one's size says there are: growing
    // the list step by step takes fresh memory each time, which is slow to touch.
    const char *first = reader.position();
    do {
        if (!readRow(reader, rows.emplace_back(), values))
            return false;
        if (rows.size() == 1)
            rows.reserve((end - begin) * 9 / 8 / std::max<qsizetype>(1, reader.position() - first) + 1);
    } while (reader.take(','));
    reader.skipSpace();
    return reader.atEnd();
}

// The rows of `body` read directly; none when they cannot be. One thread
// does it: cutting large answers into parts read on several threads lost
// more to waking them than it gained, up to answers of ten megabytes.
template<class T>
std::optional<QList<T>> readRowsOfBody(const QByteArray &body)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    QList<T> rows;
    if (!rowsText(body, begin, end) || !readRows(begin, end, rows))
        return std::nullopt;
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

