// A large list answer decoded on several threads gives what decoding it on one
// gives: the same rows in order, and the same failure when it has one.
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/RowsDecoding.h"
#include "models/Post.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int rowCount = 3000;

// A post row as the server writes it; its texts hold what a cut must not be
// fooled by: the text between rows, escaped quotes and backslashes, brackets.
QByteArray postRow(int index, const QByteArray &authorId = "3")
{
    const QByteArray id = QByteArray::number(index + 1);
    // Escapes spelled out, as the server writes them: \" \\ \u00e9 and a surrogate pair.
    const QByteArray quote = "\\\"", backslash = "\\\\";
    const QByteArray title = "A title }, {" + quote + "id" + quote + ": 1} with " + backslash + quote + " and ] [";
    const QByteArray excerpt = "Short \\u00e9t\\u00e9 \\ud83d\\ude00 }]";
    const QByteArray body = QByteArray("text }, \\n{ ").repeated(30);
    return "{\"id\": " + id + ", \"slug\": \"post-" + id + "\", \"created_at\": \"2024-05-01T09:30:00+00:00\", "
        + "\"title\": \"" + title + "\", \"edited_at\": null, \"main_image\": "
        + (index % 2 ? id : QByteArray("null")) + ", \"excerpt\": \"" + excerpt + "\", \"body\": \"" + body
        + "\", \"publish_date\": \"2024-05-01T09:30:00+00:00\", \"draft\": false, \"website_id\": 1, "
        + "\"author_id\": " + authorId + ", \"external_video_url\": null}";
}

// `count` rows written as json_agg writes them; `change` may replace a row's text.
QByteArray postsBody(int count, const std::function<QByteArray(int)> &change = {})
{
    QByteArray body = "[";
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            body += ", \n ";
        const QByteArray changed = change ? change(index) : QByteArray();
        body += changed.isEmpty() ? postRow(index) : changed;
    }
    return body + "]";
}

// The failure's text, or none when it decoded.
std::optional<QString> failureOf(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const DecodingError &error) {
        return QString::fromUtf8(error.what());
    } catch (const BackendError &error) {
        return error.description();
    }
    return std::nullopt;
}

} // namespace

class RowsDecodingTest : public QObject
{
    Q_OBJECT

private slots:
    void sameRowsAsOneThread()
    {
        const QByteArray body = postsBody(rowCount);
        QVERIFY(RowsDecoding::cut(body, RowsDecoding::partsFor(body.size())).size() > 1);
        const QList<Post> alone = decodeRecords<Post>(BackendClient::parseJson(body));
        const QList<Post> rows = decodeRecordsOfBody<Post>(body);
        QCOMPARE(rows.size(), rowCount);
        QCOMPARE(rows, alone);
        QCOMPARE(rows.at(7).title, QStringLiteral("A title }, {\"id\": 1} with \\\" and ] ["));
        QCOMPARE(rows.at(7).excerpt, QString::fromUtf8("Short \u00e9t\u00e9 \U0001F600 }]"));
    }

    // Parts hold whole rows, in order, each row once; rows' own arrays and
    // objects are never cut.
    void partsHoldWholeRows()
    {
        const QByteArray body = postsBody(10, [](int index) {
            return index == 4 ? QByteArray("{\"tags\": [{\"id\": 1}, {\"id\": 2}], \"nested\": {\"a\": [1, {\"b\": \"}]\"}]}}")
                              : QByteArray();
        });
        const QList<RowsDecoding::Part> parts = RowsDecoding::cut(body, 4);
        QCOMPARE(parts.size(), 4);
        qsizetype nextRow = 0;
        for (const RowsDecoding::Part &part : parts) {
            QCOMPARE(part.firstRow, nextRow);
            const QJsonValue rows = BackendClient::parseJson('[' + body.mid(part.begin, part.end - part.begin) + ']');
            QVERIFY(rows.isArray());
            QCOMPARE(rows.toArray().size(), part.rowCount);
            nextRow += part.rowCount;
        }
        QCOMPARE(nextRow, 10);
        QCOMPARE(RowsDecoding::cut(body, 40).size(), 10);
    }

    void notCut_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("parts");
        QTest::newRow("one part wanted") << QByteArray("[{}, {}]") << 1;
        QTest::newRow("object") << QByteArray("{\"a\": [{}, {}]}") << 4;
        QTest::newRow("scalars") << QByteArray("[1, 2, 3]") << 4;
        QTest::newRow("one row") << QByteArray("[{}]") << 4;
        QTest::newRow("unclosed") << QByteArray("[{}, {\"a\": \"b}]") << 4;
        QTest::newRow("empty") << QByteArray() << 4;
    }
    void notCut()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, parts);
        QVERIFY(RowsDecoding::cut(body, parts).isEmpty());
    }

    // The first bad row fails the list, numbered in the whole answer; an
    // answer that does not parse fails with the message of parsing it whole.
    void sameFailureAsOneThread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("bad rows in two parts") << postsBody(rowCount, [](int index) {
            return index == 2100 || index == 2900 ? postRow(index, "null") : QByteArray();
        });
        QTest::newRow("not JSON in a late part") << postsBody(rowCount, [](int index) {
            return index == 2500 ? QByteArray("{\"id\": 1, \"title\": tru}") : QByteArray();
        });
        QTest::newRow("not JSON after a bad row") << postsBody(rowCount, [](int index) {
            if (index == 10)
                return postRow(index, "null");
            return index == 2500 ? QByteArray("{\"id\": 1,, \"title\": 2}") : QByteArray();
        });
    }
    void sameFailureAsOneThread()
    {
        QFETCH(QByteArray, body);
        const std::optional<QString> alone =
            failureOf([&] { decodeRecords<Post>(BackendClient::parseJson(body)); });
        QVERIFY(alone);
        QCOMPARE(failureOf([&] { decodeRecordsOfBody<Post>(body); }), alone);
    }

    // Every call is made once, also with more calls than threads.
    void runAllCallsEachOnce()
    {
        std::vector<std::atomic<int>> calls(64);
        RowsDecoding::runAll(int(calls.size()), [&](int index) { calls[index].fetch_add(1); });
        for (const std::atomic<int> &count : calls)
            QCOMPARE(count.load(), 1);
    }
};

QTEST_GUILESS_MAIN(RowsDecodingTest)
#include "tst_rowsdecoding.moc"
