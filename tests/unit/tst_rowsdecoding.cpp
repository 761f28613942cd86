// A list answer read straight from its text gives what parsing it whole and
// decoding its rows gives: the same rows in order, and the same failure when
// it has one.
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/RowsDecoding.h"
#include "models/Post.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// Must stay above 2900, because sameFailureAsParsedWhole_data spoils rows up to that index.
constexpr int rowCount = 3000;

// A post row as the server writes it; its texts hold what a cut must not be
// fooled by: the text between rows, escaped quotes and backslashes, brackets.
QByteArray postRow(int index, const QByteArray &authorId = "3")
{
    // Ids start at 1, so the row at index 7 has id 8 and the slug "post-8".
    const QByteArray id = QByteArray::number(index + 1);
    // Escapes spelled out, as the server writes them: \" \\ \u00e9 and a surrogate pair.
    const QByteArray quote = "\\\"", backslash = "\\\\";
    // A backslash followed by a quote comes out as three backslashes and a quote. A scan that
    // looks just at the byte before a quote can misjudge where the text ends; it has to pair the
    // backslashes.
    const QByteArray title = "A title }, {" + quote + "id" + quote + ": 1} with " + backslash + quote + " and ] [";
    const QByteArray excerpt = "Short \\u00e9t\\u00e9 \\ud83d\\ude00 }]";
    // The repeated piece imitates the break between two rows, a closing brace, comma, line break
    // and opening brace, thirty times inside one text.
    const QByteArray body = QByteArray("text }, \\n{ ").repeated(30);
    // Odd rows get a number for main_image and even ones null, so both forms of an optional field
    // occur. authorId goes in as raw text: "null" makes a required field null and so a bad row.
    return "{\"id\": " + id + ", \"slug\": \"post-" + id + "\", \"created_at\": \"2024-05-01T09:30:00+00:00\", "
        + "\"title\": \"" + title + "\", \"edited_at\": null, \"main_image\": "
        + (index % 2 ? id : QByteArray("null")) + ", \"excerpt\": \"" + excerpt + "\", \"body\": \"" + body
        + "\", \"publish_date\": \"2024-05-01T09:30:00+00:00\", \"draft\": false, \"website_id\": 1, "
        + "\"author_id\": " + authorId + ", \"external_video_url\": null}";
}

// A record with every kind of field the field lists use.
enum class Shade { Light, Dark };

// Small nested record, used both as an optional field and as list element. The visitor in fields
// ties each JSON key to its member, and both ways of decoding work from that same list.
struct Inner
{
    static constexpr const char *recordName = "Inner";
    qint64 id = 0;
    std::optional<QString> name;
    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("name", name);
    }
    bool operator==(const Inner &) const = default;
};

// Holds numbers, texts and booleans in a required and an optional form, besides an enum, a nested
// record and lists. A new field must also be passed to the visitor in fields, and a required one
// added to sampleRow, or the plain rows stop decoding.
struct Sample
{
    static constexpr const char *recordName = "Sample";
    qint64 id = 0;
    std::optional<qint64> count;
    double amount = 0;
    std::optional<double> ratio;
    QString title;
    std::optional<QString> note;
    bool draft = false;
    std::optional<bool> flag;
    Shade shade = Shade::Light;
    std::optional<Inner> owner;
    // A required list may be empty, but its key must be there; sampleRow therefore writes "items":
    // [].
    QList<Inner> items;
    std::optional<QList<QString>> tags;
    std::optional<QList<qint64>> ids;
    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("count", count);
        v("amount", amount);
        v("ratio", ratio);
        v("title", title);
        v("note", note);
        v("draft", draft);
        v("flag", flag);
        v("shade", shade);
        v("owner", owner);
        v("items", items);
        v("tags", tags);
        v("ids", ids);
    }
    // Compares each member, doubles exactly. The two ways of reading must therefore round a number
    // alike, since a difference in the last digit makes the records unequal.
    bool operator==(const Sample &) const = default;
};

// `count` rows written as json_agg writes them; `change` may replace a row's text.
QByteArray postsBody(int count, const std::function<QByteArray(int)> &change = {})
{
    QByteArray body = "[";
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            body += ", \n ";
        // An empty result means that the row stays as it is, so a change function needs to return
        // text just for the rows it spoils.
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
        // A row that does not fit its record ends up here, while an answer that is not valid JSON
        // is reported as a BackendError below. Keeping just the text lets both kinds be compared
        // in the same way.
        return QString::fromUtf8(error.what());
    } catch (const BackendError &error) {
        return error.description();
    }
    return std::nullopt;
}

// The rows decoded, or the failure's text.
template<class T>
std::pair<QList<T>, std::optional<QString>> outcomeOf(const std::function<QList<T>()> &decode)
{
    QList<T> rows;
    // When decode throws, the assignment does not happen and rows stays empty. Two failing ways of
    // reading then have equal lists, and their texts decide.
    const std::optional<QString> failure = failureOf([&] { rows = decode(); });
    return {rows, failure};
}

// A row with every required field, `extra` inserted after its first key.
QByteArray sampleRow(const QByteArray &extra = {}, const QByteArray &id = "1")
{
    // The piece in extra must start with a comma, and it comes before the other fixed keys.
    return "{\"id\": " + id + extra + ", \"amount\": 2.5, \"title\": \"Plain\", \"draft\": false, "
        + "\"shade\": \"dark\", \"items\": []}";
}

// The plain row comes first, so trouble in extra lies in row 1 and its number can be told from a
// default of 0. The ids 1 and 2 let a replacement of "id": 2 change the second row alone.
QByteArray sampleBody(const QByteArray &extra)
{
    return "[" + sampleRow() + ", " + sampleRow(extra, "2") + "]";
}

} // namespace

// A specialization has to stand in the namespace of its template, and before the first use that
// decodes a Shade. That is why the unnamed namespace is closed above and opened again below.
template<>
struct JsonEnumValues<Shade>
{
    static constexpr std::pair<Shade, const char *> values[] = {{Shade::Light, "light"}, {Shade::Dark, "dark"}};
};

namespace {

// Answers of Sample rows, and whether the direct reading takes each.
void addSampleAnswers()
{
    QTest::addColumn<QByteArray>("body");
    // False says that the direct reading declines the answer, not that the answer is bad. An
    // escaped enum value, for one, is well-formed JSON and is still left to the parsing of the
    // whole.
    QTest::addColumn<bool>("direct");
    const auto row = [](const char *name, const QByteArray &extra, bool direct) {
        QTest::newRow(name) << sampleBody(extra) << direct;
    };
    QTest::newRow("empty array") << QByteArray("[]") << true;
    QTest::newRow("empty array with whitespace") << QByteArray(" \n[ \t]\r\n") << true;
    row("plain rows", "", true);
    row("every field", R"(, "count": 7, "ratio": -0.25, "note": "n", "flag": true, "owner": {"id": 3, "name": "O"},
        "tags": ["a", "b"])", true);
    row("optionals null", R"(, "count": null, "ratio": null, "note": null, "flag": null, "owner": null, "tags": null)",
        true);
    // Written out in full because sampleBody fixes the order of the keys.
    QTest::newRow("keys in another order")
        << QByteArray(R"([{"items": [{"id": 4}], "shade": "light", "draft": true, "title": "T", "amount": 1, "id": 9}])")
        << true;
    row("escapes", R"(, "note": "q\" b\\ s\/ \b\f\n\r\t end")", true);
    // Mixes upper and lower case hex digits and ends in an escaped NUL, which must not end the
    // text early.
    row("unicode escapes and a surrogate pair", R"(, "note": "\u00e9\u20AC\ud83d\ude00\u0000")", true);
    row("non-ASCII text", ", \"note\": \"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", true);
    row("lone high surrogate", R"(, "note": "\ud83d x")", false);
    row("lone low surrogate", R"(, "note": "\ude00")", false);
    row("escaped non-character", R"(, "note": "\uffff")", false);
    row("unknown escape", R"(, "note": "\x")", false);
    row("invalid UTF-8", ", \"note\": \"\xc3\x28\"", false);
    // The two bytes are an overlong form of the slash, which UTF-8 forbids although the bits would
    // decode.
    row("overlong UTF-8", ", \"note\": \"\xc0\xaf\"", false);
    // These three bytes would encode U+D800, a surrogate, which has no place in UTF-8.
    row("UTF-8 surrogate", ", \"note\": \"\xed\xa0\x80\"", false);
    row("truncated UTF-8", ", \"note\": \"\xe2\x82\"", false);
    row("control character in text", ", \"note\": \"a\x01\"", false);
    // The limits of 64 bits are tested from both sides: 9223372036854775807 is read, and one more
    // is declined, as is one below the smallest.
    QTest::newRow("largest integer") << sampleBody("").replace("\"id\": 2", "\"id\": 9223372036854775807") << true;
    QTest::newRow("smallest integer") << sampleBody("").replace("\"id\": 2", "\"id\": -9223372036854775808") << true;
    QTest::newRow("integer past 64 bits") << sampleBody("").replace("\"id\": 2", "\"id\": 9223372036854775808") << false;
    QTest::newRow("integer below 64 bits") << sampleBody("").replace("\"id\": 2", "\"id\": -9223372036854775809")
                                           << false;
    row("fraction for an integer", R"(, "count": 1.5)", false);
    // Declined for its form: the value is a whole number, but the text has a fraction.
    row("whole fraction for an integer", R"(, "count": 2.0)", false);
    row("exponent for an integer", R"(, "count": 1e3)", false);
    row("minus zero", R"(, "count": -0, "ratio": -0.0)", true);
    row("integer for a double", R"(, "ratio": 3)", true);
    row("exponents", R"(, "ratio": 1.25e-3, "unknown": [1E+2, -5e0, 0.1])", true);
    // Far past 64 bits, yet taken, because ratio is a double and the integer range does not apply.
    row("many digits", R"(, "ratio": 123456789012345678901234567890)", true);
    row("overflowing double", R"(, "ratio": 1e400)", false);
    row("underflowing double", R"(, "ratio": 1e-400)", false);
    row("subnormal double", R"(, "ratio": 4.9e-324)", false);
    row("leading zero", R"(, "count": 01)", false);
    row("bare fraction", R"(, "ratio": .5)", false);
    row("fraction without digits", R"(, "ratio": 1.)", false);
    row("plus sign", R"(, "ratio": +1)", false);
    // The replacement hits both rows, since sampleBody writes the same title in each, so row 0 is
    // the first to fail.
    QTest::newRow("missing required") << sampleBody("").replace(", \"title\": \"Plain\"", "") << false;
    QTest::newRow("null required") << sampleBody("").replace("\"Plain\"", "null") << false;
    QTest::newRow("mistyped required") << sampleBody("").replace("\"Plain\"", "5") << false;
    row("mistyped optional", R"(, "note": 5)", false);
    row("mistyped boolean", R"(, "flag": "true")", false);
    row("unknown enum value", R"(, "shade": "grey")", false);
    QTest::newRow("escaped enum value") << sampleBody("").replace("\"dark\"", "\"d\\u0061rk\"") << false;
    // The text "}]" within the skipped object must not be taken for its end.
    row("unknown keys holding objects and arrays",
        R"(, "extra": {"a": [1, {"b": "}]"}], "c": null, "d": {}}, "more": [[], {}, true, false], "x": "y")", true);
    // A value that no field wants still has to be valid JSON, so skipping it includes checking it.
    row("unknown key holding bad JSON", R"(, "extra": {"a": tru})", false);
    row("non-ASCII unknown key", ", \"cl\xc3\xa9\": 1", true);
    row("nested record and list", R"(, "owner": {"id": 2, "name": "N", "more": [1]}, "tags": ["x", "\u00e9"])", true);
    row("mistyped nested field", R"(, "owner": {"id": "x"})", false);
    row("null list element", R"(, "tags": ["a", null])", false);
    row("lists of texts and numbers", R"(, "tags": [ "a" ,"b\n", "\u00e9" ], "ids": [1, -2, 9223372036854775807])", true);
    row("empty lists", R"(, "tags": [], "ids": [ ])", true);
    row("fraction in a list of integers", R"(, "ids": [1, 2.5])", false);
    row("integer past 64 bits in a list", R"(, "ids": [9223372036854775808])", false);
    row("text in a list of integers", R"(, "ids": [1, "2"])", false);
    row("list in a list of texts", R"(, "tags": [["a"]])", false);
    row("null list element of integers", R"(, "ids": [null])", false);
    row("text for a list", R"(, "ids": "1, 2")", false);
    // Taken although the key is repeated, whereas a repeated count in the row itself, in the next
    // case, is declined.
    row("nested duplicate key", R"(, "owner": {"id": 2, "id": 3})", true);
    row("duplicate key", R"(, "count": 1, "count": 2)", false);
    row("duplicate unknown key", R"(, "x": 1, "x": [2])", true);
    // The escape spells the letter c, so the key is count once decoded. It must not pass for an
    // unknown key and be skipped.
    row("escaped key", R"(, "\u0063ount": 4)", false);
    row("deep nesting", ", \"deep\": " + QByteArray(100, '[') + QByteArray(100, ']'), false);
    QTest::newRow("whitespace everywhere")
        << QByteArray("\r\n\t[ {\n\"id\"\t:\r1 ,\"amount\" : 2 , \"title\":\"T\",\"draft\":false,\"shade\":\"light\","
                      "\"items\":[ { \"id\" : 1 } ] }\n,\n{\"id\":2,\"amount\":0,\"title\":\"\",\"draft\":true,"
                      "\"shade\":\"dark\",\"items\":[]} ]\n")
        << true;
    // JSON knows four whitespace characters: space, tab, line feed and carriage return. The form
    // feed is not one of them.
    row("form feed between tokens", ", \"count\":\f1", false);
    QTest::newRow("form feed around the answer") << "\f" + sampleBody("") + "\v" << false;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + sampleBody("") << false;
    row("bad row", R"(, "shade": 1)", false);
    // Both rows fail on the same key, so the row number is what shows that the first failure is
    // the one reported.
    QTest::newRow("two bad rows") << QByteArray("[" + sampleRow(", \"count\": \"a\"") + ", " + sampleRow(", \"count\": \"b\"")
                                                + "]")
                                  << false;
    QTest::newRow("truncated") << sampleBody("").chopped(10) << false;
    QTest::newRow("unclosed text") << QByteArray("[{}, {\"a\": \"b}]") << false;
    QTest::newRow("trailing comma") << QByteArray("[" + sampleRow() + ",]") << false;
    QTest::newRow("missing comma") << QByteArray("[" + sampleRow() + " " + sampleRow() + "]") << false;
    QTest::newRow("text after the array") << sampleBody("") + " x" << false;
    QTest::newRow("second array after it") << sampleBody("") + "[]" << false;
    QTest::newRow("object instead of an array") << sampleRow() << false;
    QTest::newRow("scalar rows") << QByteArray("[1, 2]") << false;
    QTest::newRow("null row") << QByteArray("[" + sampleRow() + ", null]") << false;
    QTest::newRow("not JSON") << QByteArray("hello") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}


// An answer with a bit of everything, for spoiling.
QByteArray mutationBase()
{
    // Valid before it is spoilt, and short, so that a random edit often hits something that
    // matters: an escape, an exponent, a nested record, a list or an unknown key.
    return sampleBody(R"(, "count": -7, "ratio": 1.5e3, "note": "\u00e9\ud83d\ude00 \" \\",)"
                      R"( "owner": {"id": 3, "name": null}, "tags": ["a", "b"], "ids": [4, 5], "extra": [{"b": [true]}])");
}

// `body` with one to three random edits: a piece of JSON or of UTF-8
// inserted, a few bytes removed, or one byte changed.
QByteArray mutated(QByteArray body, QRandomGenerator &random)
{
    static const QList<QByteArray> pieces = {"\"", "\\", "\\u", "\\ud83d", "\\ude00", "{", "}", "[", "]", ",", ":",
                                             "null", "-", ".", "e", "0", "1e400", "\xc3", "\xa9", "\xed\xa0\x80",
                                             "\xef\xbf\xbf", " ", "\t", "\f", "\x01", "\"id\"", "99999999999999999999",
                                             "\"x\": {\"a\": [1]}", "\"\\u0069d\""};
    // The upper bound is exclusive, which gives one to three edits. Together they remove at most
    // 12 bytes, far fewer than the text has, so the body cannot become empty and the draw of a
    // position stays valid.
    for (int edit = random.bounded(1, 4); edit > 0; --edit) {
        const int at = random.bounded(int(body.size()));
        switch (random.bounded(3)) {
        case 0: body.insert(at, pieces.at(random.bounded(int(pieces.size())))); break;
        case 1: body.remove(at, random.bounded(1, 5)); break;
        // The drawn byte may equal the old one, so an edit can leave the text unchanged.
        default: body[at] = char(random.bounded(256)); break;
        }
    }
    return body;
}
} // namespace

// Parsing with BackendClient::parseJson and then decoding with decodeRecords serves as the
// reference, and decodeRecordsOfBody is held against it. readRowsOfBody is asked separately
// whether the direct reading took the answer, which the equal results alone would not show.
class RowsDecodingTest : public QObject
{
    Q_OBJECT

private slots:
    // Each answer read directly (where `direct` says it may be) gives the rows
    // or the failure text of parsing it whole and decoding it.
    void sameAsParsedWhole_data() { addSampleAnswers(); }
    void sameAsParsedWhole()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, direct);
        const auto expected = outcomeOf<Sample>([&] { return decodeRecords<Sample>(BackendClient::parseJson(body)); });
        const auto actual = outcomeOf<Sample>([&] { return decodeRecordsOfBody<Sample>(body); });
        // The failures are compared first, so a mismatch prints the two texts and not just unequal
        // lists.
        QCOMPARE(actual.second, expected.second);
        QCOMPARE(actual.first, expected.first);
        QCOMPARE(RowsDecoding::readRowsOfBody<Sample>(body).has_value(), direct);
    }

    // Answers spoilt at random places, from a fixed seed, each give what the
    // document path gives, whichever of the two reads them.
    void mutatedAnswersSameAsParsedWhole()
    {
        const QByteArray base = mutationBase();
        QRandomGenerator random(7);
        int readDirectly = 0;
        for (int round = 0; round < 3000; ++round) {
            const QByteArray body = mutated(base, random);
            const auto expected = outcomeOf<Sample>([&] { return decodeRecords<Sample>(BackendClient::parseJson(body)); });
            const auto actual = outcomeOf<Sample>([&] { return decodeRecordsOfBody<Sample>(body); });
            // The spoilt answer is printed on a mismatch, up to its first NUL byte if an edit put
            // one in.
            QVERIFY2(actual == expected, body.constData());
            readDirectly += RowsDecoding::readRowsOfBody<Sample>(body).has_value();
        }
        // Enough of them stay readable for the direct reading to be tried.
        QVERIFY(readDirectly > 100);
    }

    // The texts read, beside the records they make.
    void readsTexts()
    {
        // The raw literal ends inside the note, and an ordinary one goes on with the euro sign as
        // plain UTF-8 bytes, so one text mixes escaped and unescaped characters.
        const QList<Sample> rows = decodeRecordsOfBody<Sample>(
            sampleBody(R"(, "note": "\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00 )" "\xe2\x82\xac\", \"ratio\": -1.5e2, "
                       R"("owner": {"id": -9223372036854775808})"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).note, QString::fromUtf8("\"\\/\b\f\n\r\t\u00e9\U0001F600 \u20ac"));
        QCOMPARE(rows.at(1).ratio, -150.0);
        QCOMPARE(rows.at(1).owner->id, std::numeric_limits<qint64>::min());
        QCOMPARE(rows.at(1).shade, Shade::Dark);
    }

    void largeAnswerSameAsParsedWhole()
    {
        const QByteArray body = postsBody(rowCount);
        // Without this the comparison below could hold merely because the answer was declined.
        QVERIFY(RowsDecoding::readRowsOfBody<Post>(body));
        const QList<Post> alone = decodeRecords<Post>(BackendClient::parseJson(body));
        const QList<Post> rows = decodeRecordsOfBody<Post>(body);
        QCOMPARE(rows.size(), rowCount);
        QCOMPARE(rows, alone);
        // The expected text has the three backslashes and quote of the row reduced to one
        // backslash and a quote.
        QCOMPARE(rows.at(7).title, QStringLiteral("A title }, {\"id\": 1} with \\\" and ] ["));
        QCOMPARE(rows.at(7).excerpt, QString::fromUtf8("Short \u00e9t\u00e9 \U0001F600 }]"));
    }

    // The first bad row fails the list, numbered in the whole answer; an
    // answer that does not parse fails with the message of parsing it whole.
    void sameFailureAsParsedWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The rows at 2100 and 2900 both have a null author_id, and the message must name the
        // earlier one.
        QTest::newRow("two bad rows far apart") << postsBody(rowCount, [](int index) {
            return index == 2100 || index == 2900 ? postRow(index, "null") : QByteArray();
        });
        QTest::newRow("not JSON late in the answer") << postsBody(rowCount, [](int index) {
            return index == 2500 ? QByteArray("{\"id\": 1, \"title\": tru}") : QByteArray();
        });
        // Parsing the whole answer comes before decoding a row, so the broken JSON at 2500 must
        // win over the bad row at 10. The direct reading may not report row 10 as soon as it meets
        // it.
        QTest::newRow("not JSON after a bad row") << postsBody(rowCount, [](int index) {
            if (index == 10)
                return postRow(index, "null");
            return index == 2500 ? QByteArray("{\"id\": 1,, \"title\": 2}") : QByteArray();
        });
    }
    void sameFailureAsParsedWhole()
    {
        QFETCH(QByteArray, body);
        const std::optional<QString> alone =
            failureOf([&] { decodeRecords<Post>(BackendClient::parseJson(body)); });
        // Makes sure that the reference failed; otherwise two successes would compare equal and
        // the case would show nothing.
        QVERIFY(alone);
        QCOMPARE(failureOf([&] { decodeRecordsOfBody<Post>(body); }), alone);
    }

};

QTEST_GUILESS_MAIN(RowsDecodingTest)
#include "tst_rowsdecoding.moc"
