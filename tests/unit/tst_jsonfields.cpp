// The field-list JSON mapping: strict decoding, encoding of absent values, exact ids.
#include "backend/JsonFields.h"
#include "models/Post.h"
#include "models/Tag.h"
#include "support/JsonFixture.h"

#include <QJsonDocument>
#include <QtTest>

using JsonFixture::parse;

namespace {

// Fills every key the Post checks below rely on, optional ones included, so a test can remove or
// replace one key and know the rest are valid. view_count is extra: it is missing from the key
// list in optionalNullOrMissingIsAbsent, which holds only if decoding ignores keys a record does
// not list.
const QByteArray fullPost = R"({"id": 12, "slug": "hello", "created_at": "2024-05-01T09:30:00.123456+00:00",
    "title": "Hello", "edited_at": "2024-05-02T10:00:00Z", "main_image": 4, "excerpt": "Short",
    "body": "# Hi", "publish_date": "2024-05-01T09:30:00Z", "draft": false, "website_id": 1,
    "author_id": 3, "external_video_url": "https://video.example/1", "view_count": 99})";

// A valid post row with one key replaced (or removed when value is empty).
QByteArray postWith(const QByteArray &key, const QByteArray &value)
{
    // The value is parsed as JSON of its own, so a string has to carry its quotes: "7" inserts a
    // number, R"("1")" a string. The bytes "null" insert a JSON null, which is not the same as the
    // empty value that removes the key.
    QJsonObject row = parse(fullPost).toObject();
    if (value.isEmpty())
        row.remove(QLatin1String(key));
    else
        row.insert(QLatin1String(key), parse(value));
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

// A payload that clears a column by writing null.
struct Clearing
{
    // Both members are optional and start out absent, so Clearing{} stands for a payload with
    // nothing filled in.
    std::optional<qint64> mainImage;
    std::optional<QString> excerpt;
    template<class V>
    void fields(V &v)
    {
        // Absent columns are left out unless the field asks for WriteNull. With both members
        // absent only main_image reaches the object, as null, which payloadsMayWriteAbsentAsNull
        // checks.
        v("main_image", mainImage, WhenAbsent::WriteNull);
        v("excerpt", excerpt);
    }
};

} // namespace

// Each test goes through decodeRecord, decodeRecords or encodeRecord with a real model or with
// Clearing. Slots ending in _data fill a table for the slot of the same name, which Qt Test then
// runs once per row.
class JsonFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryField()
    {
        const Post post = decodeRecord<Post>(parse(fullPost));
        QCOMPARE(post.id, 12);
        QCOMPARE(post.slug, "hello");
        QCOMPARE(post.createdAt, "2024-05-01T09:30:00.123456+00:00"); // kept exactly as received
        QCOMPARE(post.editedAt, QString("2024-05-02T10:00:00Z"));
        QCOMPARE(post.mainImage, 4);
        QCOMPARE(post.draft, false);
        QCOMPARE(post.websiteId, 1);
        QCOMPARE(post.authorId, 3);
        QCOMPARE(post.externalVideoUrl, QString("https://video.example/1"));
    }

    void optionalNullOrMissingIsAbsent_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        // Each optional key gets two rows. An empty QByteArray makes postWith drop the key, while
        // "null" keeps it with a null value; both have to end up as an absent member.
        for (const char *key : {"edited_at", "main_image", "excerpt", "draft", "external_video_url"}) {
            QTest::addRow("%s null", key) << QByteArray(key) << QByteArray("null");
            QTest::addRow("%s missing", key) << QByteArray(key) << QByteArray();
        }
    }
    void optionalNullOrMissingIsAbsent()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const Post post = decodeRecord<Post>(parse(postWith(key, value)));
        // Every other key stays.
        QStringList kept{"author_id", "body", "created_at", "draft", "edited_at", "excerpt", "external_video_url",
                         "id", "main_image", "publish_date", "slug", "title", "website_id"};
        // QJsonObject::keys() returns the keys sorted, so the expected list is written in
        // alphabetical order. Taking out the key under test leaves 12 of the 13, and one more lost
        // key would fail the comparison.
        kept.removeOne(QString::fromLatin1(key));
        QCOMPARE(encodeRecord(post).keys(), kept);
    }

    // One bad row fails the whole list, with a message naming the record, the row and the key.
    void badRowFailsWholeList_data()
    {
        // The texts are compared in full, so a change of wording in the decoder has to be repeated
        // here.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("required missing") << postWith("publish_date", "")
                                          << R"(Cannot decode Post (row 1): key "publish_date" is missing)";
        QTest::newRow("required null") << postWith("author_id", "null")
                                       << R"(Cannot decode Post (row 1): key "author_id" is null)";
        QTest::newRow("integer as string") << postWith("website_id", R"("1")")
                                           << R"(Cannot decode Post (row 1): key "website_id" is not an integer (got string))";
        QTest::newRow("integer with a fraction") << postWith("id", "1.5")
                                                 << R"(Cannot decode Post (row 1): key "id" is not a 64-bit integer (got 1.5))";
        // The number is 2^63, one more than the largest qint64. It can only be held as a double,
        // which is why the message shows it in exponent form.
        QTest::newRow("integer out of range") << postWith("id", "9223372036854775808")
                                              << R"(Cannot decode Post (row 1): key "id" is not a 64-bit integer (got 9.2233720368547758e+18))";
        QTest::newRow("text as number") << postWith("title", "7")
                                        << R"(Cannot decode Post (row 1): key "title" is not a string (got number))";
        QTest::newRow("optional of another type") << postWith("draft", R"("false")")
                                                  << R"(Cannot decode Post (row 1): key "draft" is not a boolean (got string))";
        QTest::newRow("optional integer as boolean") << postWith("main_image", "true")
                                                     << R"(Cannot decode Post (row 1): key "main_image" is not an integer (got boolean))";
        QTest::newRow("row not an object") << QByteArray("[1]")
                                           << R"(Cannot decode Post (row 1): value is not an object (got array))";
    }
    void badRowFailsWholeList()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, message);
        // The valid post takes index 0 and the bad row index 1. The messages say "row 1", so rows
        // are counted from zero.
        const QJsonValue list = parse("[" + fullPost + "," + row + "]");
        try {
            // Only a DecodingError is caught. Returning normally reaches QFAIL, so a decoder that
            // skipped the bad row and kept the good one would not pass.
            decodeRecords<Post>(list);
            QFAIL("decoded a list with a bad row");
        } catch (const DecodingError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void listResponseMustBeArray()
    {
        // A single object is refused even though it would decode as a Post by itself. An empty
        // array is a valid answer and gives an empty list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeRecords<Post>(parse(fullPost)));
        QCOMPARE(decodeRecords<Tag>(parse("[]")).size(), 0);
    }

    // Ids beyond 2^53 do not fit a double; they must survive decoding and encoding unchanged.
    void largeIdsStayExact()
    {
        // 9007199254740993 is 2^53 + 1; as a double it would turn into 9007199254740992. The other
        // two numbers are the largest and the smallest qint64, so both ends of the range are
        // covered.
        const QByteArray text = R"([{"id": 9007199254740993, "created_at": "x", "website_id": 9223372036854775807,
                                     "tag_name": "t", "image": -9223372036854775808}])";
        const Tag tag = decodeRecords<Tag>(parse(text)).at(0);
        QCOMPARE(tag.id, Q_INT64_C(9007199254740993));
        QCOMPARE(tag.websiteId, std::numeric_limits<qint64>::max());
        QCOMPARE(tag.image, std::numeric_limits<qint64>::min());
        // The check is on the written text, where a detour through a double would show as changed
        // digits. Compact output has no space after the colon, which the searched fragments depend
        // on.
        const QByteArray encoded = QJsonDocument(encodeRecord(tag)).toJson(QJsonDocument::Compact);
        QVERIFY2(encoded.contains(R"("id":9007199254740993)"), encoded);
        QVERIFY2(encoded.contains(R"("website_id":9223372036854775807)"), encoded);
    }

    void encodingLeavesOutAbsentOptionals()
    {
        // The three nulls decode to absent members, and encoding drops their keys, so the result
        // has fewer keys than the input.
        const Tag tag = decodeRecord<Tag>(parse(R"({"id": 1, "created_at": "c", "website_id": 2, "tag_name": "n",
                                                    "slug": null, "internal_description": null, "image": null})"));
        QCOMPARE(encodeRecord(tag), parse(R"({"id": 1, "created_at": "c", "website_id": 2, "tag_name": "n"})").toObject());
    }

    void payloadsMayWriteAbsentAsNull()
    {
        QCOMPARE(encodeRecord(Clearing{}), parse(R"({"main_image": null})").toObject());
        QCOMPARE(encodeRecord(Clearing{5, "e"}), parse(R"({"main_image": 5, "excerpt": "e"})").toObject());
    }

    void equalityAndHashCoverEveryField()
    {
        const Post post = decodeRecord<Post>(parse(fullPost));
        Post same = decodeRecord<Post>(parse(fullPost));
        QCOMPARE(post, same);
        QCOMPARE(qHash(post), qHash(same));

        // Only editedAt differs from the copy, so the inequality can come from no other field.
        Post edited = post;
        edited.editedAt = "2024-05-03T00:00:00Z";
        QVERIFY(post != edited);

        // fullPost has draft false, and the copy has no draft at all. Equality and hash must both
        // tell false from absent.
        Post notDraft = post;
        Post draftAbsent = post;
        draftAbsent.draft.reset();
        QVERIFY(notDraft != draftAbsent);
        QVERIFY(qHash(notDraft) != qHash(draftAbsent));
        // Four posts go in, but post and same are equal and share one entry, which leaves 3.
        QSet<Post> set{post, same, edited, draftAbsent};
        QCOMPARE(set.size(), 3);
    }
};

// Runs with a QCoreApplication and no GUI. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(JsonFieldsTest)
#include "tst_jsonfields.moc"
