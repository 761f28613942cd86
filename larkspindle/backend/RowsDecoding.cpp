/*
 * Supports the direct row reader with the steps that need no record type: finding the array's
 * contents, matching keys to fields and handing text to Qt's parser.
 */
#include "backend/RowsDecoding.h"

#include "backend/BackendClient.h"

namespace RowsDecoding {

QJsonValue parsedWhole(const QByteArray &body)
{
    return BackendClient::parseJson(body);
}

QJsonValue parsedValue(QByteArrayView text)
{
    QByteArray array;
    array.reserve(text.size() + 2);
    // The brackets let a bare value such as 7 be parsed as a document, [7]. Empty text then gives
    // no element and 1,2 gives two, so the size check refuses both.
    array.append('[').append(text).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(array, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

qsizetype keyIndex(const QList<QByteArrayView> &keys, QByteArrayView key, qsizetype from)
{
    // Rows mostly list their keys in the field list's order.
    if (from < keys.size() && keys.at(from) == key)
        return from;
    for (qsizetype index = 0; index < keys.size(); ++index) {
        if (keys.at(index) == key)
            return index;
    }
    return -1;
}

bool rowsText(const QByteArray &body, const char *&begin, const char *&end)
{
    begin = body.constData();
    end = begin + body.size();
    while (begin < end && JsonReader::isSpace(*begin))
        ++begin;
    while (end > begin && JsonReader::isSpace(end[-1]))
        --end;
    // The length check keeps a lone bracket from serving as both ends.
    if (end - begin < 2 || *begin != '[' || end[-1] != ']')
        return false;
    ++begin;
    --end;
    return true;
}

} // namespace RowsDecoding
