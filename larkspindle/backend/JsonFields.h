#pragma once

// Strict JSON mapping of records driven by each record's one field list:
//
//     struct Tag {
//         static constexpr const char *recordName = "Tag";   // used in error messages
//         qint64 id = 0;
//         std::optional<QString> slug;
//         template<class V> void fields(V &v) { v("id", id); v("slug", slug); }
//     };
//
// Decoding: a required field needs its key with a non-null value of its type; an
// optional field is absent when its key is missing or null, and a present value of
// another type still fails; keys the record does not list are ignored. Integers are
// read exactly as 64-bit values (QJsonDocument keeps integer literals as qint64).
// Encoding writes every required field; an absent optional field is left out unless
// its field list entry says WhenAbsent::WriteNull (payloads that clear columns).
//
// Field types: qint64, double, bool, QString, std::optional<X>, QList<X>, nested
// records and enums coded as text (specialise JsonEnumValues). The same non-const
// field list serves reading and writing: the encoding visitors never modify the record.
//
// Records compared by value declare `bool operator==(const T &) const = default;`
// (every field, in declaration order) and a qHash calling hashRecord(), which walks
// the field list.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

struct DecodingError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// How an absent optional field is written by encodeRecord.
enum class WhenAbsent { Omit, WriteNull };

// Specialise for an enum coded as its raw text:
//     template<> struct JsonEnumValues<ItemType> {
//         static constexpr std::pair<ItemType, const char *> values[] = {{ItemType::Post, "post"}, ...};
//     };
template<class E>
struct JsonEnumValues;

namespace JsonFields {

// Where a value sits in the document being decoded; only turned into text on failure.
struct Path
{
    const Path *parent = nullptr;
    const char *key = nullptr;   // a field key, or nullptr for a list element / the root
    qsizetype index = -1;        // a row or list element index, or -1
    const char *record = nullptr; // the root record's name (root only)
};

[[noreturn]] void fail(const Path &path, const QString &problem);
QString jsonTypeName(const QJsonValue &value);

struct FieldProbe
{
    template<class T>
    void operator()(const char *, T &, WhenAbsent = WhenAbsent::Omit) {}
};

template<class T>
concept Record = std::is_class_v<T> && requires(T &record, FieldProbe &probe) { record.fields(probe); };

template<class E>
concept TextEnum = std::is_enum_v<E> && requires { JsonEnumValues<E>::values; };

template<class T>
constexpr const char *recordName()
{
    if constexpr (requires { T::recordName; })
        return T::recordName;
    else
        return "record";
}

// The record's field list, run with a visitor; encoding visitors only read.
template<class T, class V>
void visitFields(const T &record, V &visitor)
{
    if constexpr (requires(const T &r) { r.fields(visitor); })
        record.fields(visitor);
    else
        const_cast<T &>(record).fields(visitor);
}

template<class T>
struct Codec;

template<>
struct Codec<QString>
{
    static void decode(const QJsonValue &v, QString &out, const Path &path)
    {
        if (!v.isString())
            fail(path, QStringLiteral("is not a string (got %1)").arg(jsonTypeName(v)));
        out = v.toString();
    }
    static QJsonValue encode(const QString &value) { return value; }
};

template<>
struct Codec<bool>
{
    static void decode(const QJsonValue &v, bool &out, const Path &path)
    {
        if (!v.isBool())
            fail(path, QStringLiteral("is not a boolean (got %1)").arg(jsonTypeName(v)));
        out = v.toBool();
    }
    static QJsonValue encode(bool value) { return value; }
};

template<>
struct Codec<double>
{
    static void decode(const QJsonValue &v, double &out, const Path &path)
    {
        if (!v.isDouble())
            fail(path, QStringLiteral("is not a number (got %1)").arg(jsonTypeName(v)));
        out = v.toDouble();
    }
    static QJsonValue encode(double value) { return value; }
};

template<>
struct Codec<qint64>
{
    static void decode(const QJsonValue &v, qint64 &out, const Path &path)
    {
        if (!v.isDouble())
            fail(path, QStringLiteral("is not an integer (got %1)").arg(jsonTypeName(v)));
        // toInteger() answers its default for a fraction or a value out of range;
        // two different defaults tell that apart from a stored 0 or 1.
        const qint64 value = v.toInteger(0);
        if (value != v.toInteger(1))
            fail(path, QStringLiteral("is not a 64-bit integer (got %1)").arg(v.toDouble(), 0, 'g', 17));
        out = value;
    }
    static QJsonValue encode(qint64 value) { return value; }
};

template<class T>
struct Codec<QList<T>>
{
    static void decode(const QJsonValue &v, QList<T> &out, const Path &path)
    {
        if (!v.isArray())
            fail(path, QStringLiteral("is not an array (got %1)").arg(jsonTypeName(v)));
        const QJsonArray array = v.toArray();
        out.clear();
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Path element{&path, nullptr, i};
            const QJsonValue item = array.at(i);
            if (item.isNull())
                fail(element, QStringLiteral("is null"));
            T value{};
            Codec<T>::decode(item, value, element);
            out.append(std::move(value));
        }
    }
    static QJsonValue encode(const QList<T> &values)
    {
        QJsonArray array;
        for (const T &value : values)
            array.append(Codec<T>::encode(value));
        return array;
    }
};

template<TextEnum E>
struct Codec<E>
{
    static void decode(const QJsonValue &v, E &out, const Path &path)
    {
        if (!v.isString())
            fail(path, QStringLiteral("is not a string (got %1)").arg(jsonTypeName(v)));
        const QString text = v.toString();
        for (const auto &[value, raw] : JsonEnumValues<E>::values) {
            if (text == QLatin1String(raw)) {
                out = value;
                return;
            }
        }
        fail(path, QStringLiteral("has the unknown value \"%1\"").arg(text));
    }
    static QJsonValue encode(E value) { return QLatin1String(rawValue(value)); }
    static const char *rawValue(E value)
    {
        for (const auto &[candidate, raw] : JsonEnumValues<E>::values) {
            if (candidate == value)
                return raw;
        }
        return "";
    }
};

class Decoder
{
public:
    Decoder(const QJsonObject &object, const Path &path) : m_object(object), m_path(path) {}

    template<class T>
    void operator()(const char *key, T &field, WhenAbsent = WhenAbsent::Omit)
    {
        const Path path{&m_path, key};
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            fail(path, QStringLiteral("is missing"));
        if (value.isNull())
            fail(path, QStringLiteral("is null"));
        Codec<T>::decode(value, field, path);
    }

    template<class T>
    void operator()(const char *key, std::optional<T> &field, WhenAbsent = WhenAbsent::Omit)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            field.reset();
            return;
        }
        T decoded{};
        Codec<T>::decode(value, decoded, Path{&m_path, key});
        field = std::move(decoded);
    }

private:
    const QJsonObject &m_object;
    const Path &m_path;
};

class Encoder
{
public:
    template<class T>
    void operator()(const char *key, const T &field, WhenAbsent = WhenAbsent::Omit)
    {
        m_object.insert(QLatin1String(key), Codec<T>::encode(field));
    }

    template<class T>
    void operator()(const char *key, const std::optional<T> &field, WhenAbsent whenAbsent = WhenAbsent::Omit)
    {
        if (field)
            m_object.insert(QLatin1String(key), Codec<T>::encode(*field));
        else if (whenAbsent == WhenAbsent::WriteNull)
            m_object.insert(QLatin1String(key), QJsonValue::Null);
    }

    QJsonObject take() { return std::move(m_object); }

private:
    QJsonObject m_object;
};

template<Record T>
struct Codec<T>
{
    static void decode(const QJsonValue &v, T &out, const Path &path)
    {
        if (!v.isObject())
            fail(path, QStringLiteral("is not an object (got %1)").arg(jsonTypeName(v)));
        const QJsonObject object = v.toObject();
        Decoder decoder(object, path);
        out.fields(decoder);
    }
    static QJsonValue encode(const T &record)
    {
        Encoder encoder;
        visitFields(record, encoder);
        return encoder.take();
    }
};

inline size_t combineHash(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template<class T>
size_t hashValue(const T &value, size_t seed);

class Hasher
{
public:
    explicit Hasher(size_t seed) : m_seed(seed) {}
    template<class T>
    void operator()(const char *, const T &field, WhenAbsent = WhenAbsent::Omit)
    {
        m_seed = combineHash(m_seed, hashValue(field, 0));
    }
    size_t result() const { return m_seed; }

private:
    size_t m_seed;
};

template<class T>
size_t hashValue(const T &value, size_t seed)
{
    if constexpr (Record<T>) {
        Hasher hasher(seed);
        visitFields(value, hasher);
        return hasher.result();
    } else if constexpr (std::is_enum_v<T>) {
        return qHash(static_cast<std::underlying_type_t<T>>(value), seed);
    } else if constexpr (requires { value.has_value(); *value; }) {
        // Absent and present hash apart, so an absent field never collides with a default value.
        return value ? combineHash(seed ^ 1, hashValue(*value, 0)) : seed;
    } else if constexpr (requires { qHash(value, seed); }) {
        return qHash(value, seed);
    } else {
        size_t h = combineHash(seed, size_t(value.size()));
        for (const auto &item : value)
            h = combineHash(h, hashValue(item, 0));
        return h;
    }
}

} // namespace JsonFields

// Decodes one record from a JSON object; throws DecodingError naming the record and the key.
template<class T>
T decodeRecord(const QJsonValue &value)
{
    const JsonFields::Path root{nullptr, nullptr, -1, JsonFields::recordName<T>()};
    T record{};
    JsonFields::Codec<T>::decode(value, record, root);
    return record;
}

// Decodes every row of a JSON array; one bad row fails the whole list. Rows
// are numbered from `firstRow` in messages (the array being part of a longer one).
template<class T>
QList<T> decodeRecords(const QJsonValue &array, qsizetype firstRow = 0)
{
    const JsonFields::Path root{nullptr, nullptr, -1, JsonFields::recordName<T>()};
    if (!array.isArray())
        JsonFields::fail(root, QStringLiteral("is not a list (got %1)").arg(JsonFields::jsonTypeName(array)));
    const QJsonArray rows = array.toArray();
    QList<T> records;
    records.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const JsonFields::Path row{&root, nullptr, firstRow + i};
        T record{};
        JsonFields::Codec<T>::decode(rows.at(i), record, row);
        records.append(std::move(record));
    }
    return records;
}

template<class T>
QJsonObject encodeRecord(const T &record)
{
    JsonFields::Encoder encoder;
    JsonFields::visitFields(record, encoder);
    return encoder.take();
}

template<class T>
QJsonArray encodeRecords(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(encodeRecord(record));
    return array;
}

// A hash over every field of the record's field list, for records compared by value.
template<class T>
size_t hashRecord(const T &record, size_t seed = 0)
{
    return JsonFields::hashValue(record, seed);
}

// The raw text of an enum coded as text (the key of a pop-out window, for example).
template<JsonFields::TextEnum E>
QString enumRawValue(E value)
{
    return QLatin1String(JsonFields::Codec<E>::rawValue(value));
}
