#include "backend/RowsDecoding.h"

#include "backend/BackendClient.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace RowsDecoding {

namespace {

// Below this an answer is read in one go. Read directly, a part of this size
// takes a few milliseconds; smaller ones gained nothing over waking threads on
// a busy machine, and often lost.
constexpr qsizetype smallestPart = 2 * 1024 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The end of the string whose opening quote is at `quote`: just past its
// closing quote, or -1 when it does not close.
qsizetype stringEnd(const char *data, qsizetype size, qsizetype quote)
{
    qsizetype from = quote + 1;
    while (from < size) {
        const void *found = std::memchr(data + from, '"', size_t(size - from));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char *>(found) - data;
        // A quote after an odd number of backslashes is part of the text.
        qsizetype backslashes = 0;
        while (at - backslashes - 1 > quote && data[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at + 1;
        from = at + 1;
    }
    return -1;
}

} // namespace

int partsFor(qsizetype size)
{
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    return int(std::clamp<qsizetype>(size / smallestPart, 1, threads));
}

QList<Part> cut(const QByteArray &body, int parts)
{
    if (parts < 2)
        return {};
    const char *data = body.constData();
    const qsizetype size = body.size();
    qsizetype at = 0;
    while (at < size && isSpace(data[at]))
        ++at;
    if (at >= size || data[at] != '[')
        return {};
    ++at;

    // The rows, found by walking the text once; strings are skipped whole.
    QList<QPair<qsizetype, qsizetype>> rows;
    int depth = 0;
    qsizetype rowBegin = -1;
    for (; at < size; ++at) {
        const char c = data[at];
        if (c == '"') {
            at = stringEnd(data, size, at);
            if (at < 0)
                return {};
            --at;
        } else if (c == '{' || c == '[') {
            if (depth == 0) {
                if (c != '{')
                    return {};
                rowBegin = at;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                if (c != ']')
                    return {};
                break;
            }
            if (--depth == 0)
                rows.append({rowBegin, at + 1});
        } else if (depth == 0 && c != ',' && !isSpace(c)) {
            return {};
        }
    }
    if (at >= size || rows.size() < 2)
        return {};

    const qsizetype count = std::min<qsizetype>(parts, rows.size());
    QList<Part> cutParts;
    cutParts.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype first = rows.size() * index / count;
        const qsizetype last = rows.size() * (index + 1) / count - 1;
        cutParts.append({rows.at(first).first, rows.at(last).second, first, last - first + 1});
    }
    return cutParts;
}

void runAll(int count, const std::function<void(int)> &work)
{
    // Shared with the pool's threads, which may start after every call is done.
    struct Progress
    {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };
    const auto progress = std::make_shared<Progress>();
    const std::function<void(int)> *calls = &work;
    // Only a thread that took an index before the last one was taken calls
    // `work`, and this function waits for it: later ones find nothing left.
    const auto takeAll = [progress, calls, count] {
        for (int index = progress->next.fetch_add(1); index < count; index = progress->next.fetch_add(1)) {
            (*calls)(index);
            if (progress->done.fetch_add(1) + 1 == count)
                progress->done.notify_all();
        }
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    for (int helper = 1; helper < count; ++helper)
        pool->start(takeAll);
    takeAll();
    for (int done = progress->done.load(); done < count; done = progress->done.load())
        progress->done.wait(done);
}

QJsonValue parsedWhole(const QByteArray &body)
{
    return BackendClient::parseJson(body);
}

QJsonValue parsedValue(QByteArrayView text)
{
    QByteArray array;
    array.reserve(text.size() + 2);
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
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    if (end - begin < 2 || *begin != '[' || end[-1] != ']')
        return false;
    ++begin;
    --end;
    return true;
}

bool isGap(const char *begin, const char *end, bool comma)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    if (comma) {
        if (begin == end || *begin != ',')
            return false;
        ++begin;
    }
    while (begin < end && isSpace(*begin))
        ++begin;
    return begin == end;
}

} // namespace RowsDecoding
