#pragma once

#include "backend/JsonFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

// Decoding of a large JSON array answer on several threads: the answer is cut
// between its rows into parts, and each part is parsed and mapped on its own.
// The result and every failure are those of parsing the whole answer and then
// decoding its rows in order: a part that does not parse sends the whole
// answer down the one-thread path, for its message; of the rows that do not
// decode, the first one fails the list.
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
// some hundred kilobytes, at most one per thread of the global pool.
int partsFor(qsizetype size);

// Runs work(0) .. work(count - 1), on the calling thread and on threads of
// the global pool, and returns once every call is done. A call waiting for a
// busy pool is made by the calling thread instead.
void runAll(int count, const std::function<void(int)> &work);

// The whole answer parsed on this thread (BackendClient::parseJson).
QJsonValue parsedWhole(const QByteArray &body);

} // namespace RowsDecoding

// decodeRecords<T>(BackendClient::parseJson(body)), on several threads for a large answer.
template<class T>
QList<T> decodeRecordsOfBody(const QByteArray &body)
{
    const QList<RowsDecoding::Part> parts = RowsDecoding::cut(body, RowsDecoding::partsFor(body.size()));
    if (parts.size() < 2)
        return decodeRecords<T>(RowsDecoding::parsedWhole(body));

    struct Decoded
    {
        QList<T> rows;
        bool unreadable = false;
        std::optional<DecodingError> failure;
    };
    std::vector<Decoded> decoded(size_t(parts.size()));
    // The list handed back is made beside the parts' work: filling megabytes of
    // fresh memory costs as much as moving the rows into it.
    QList<T> rows;
    const qsizetype total = parts.last().firstRow + parts.last().rowCount;
    RowsDecoding::runAll(int(parts.size()) + 1, [&](int index) {
        if (index == 0) {
            rows.resize(total);
            return;
        }
        const RowsDecoding::Part &part = parts.at(index - 1);
        Decoded &out = decoded[size_t(index - 1)];
        QByteArray text;
        text.reserve(part.end - part.begin + 2);
        text.append('[').append(QByteArrayView(body).sliced(part.begin, part.end - part.begin)).append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            out.unreadable = true;
            return;
        }
        try {
            out.rows = decodeRecords<T>(QJsonValue(document.array()), part.firstRow);
        } catch (const DecodingError &failure) {
            out.failure = failure;
        }
    });
    for (size_t index = 0; index < decoded.size(); ++index) {
        const Decoded &part = decoded.at(index);
        const bool complete = part.failure || part.rows.size() == parts.at(qsizetype(index)).rowCount;
        if (part.unreadable || !complete)
            return decodeRecords<T>(RowsDecoding::parsedWhole(body));
    }
    for (const Decoded &part : decoded) {
        if (part.failure)
            throw *part.failure;
    }
    auto next = rows.begin();
    for (Decoded &part : decoded)
        next = std::move(part.rows.begin(), part.rows.end(), next);
    return rows;
}
