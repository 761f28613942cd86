// The local backend's REST interface against its real database: the query
// grammar, embedding, writes with their return preferences, and functions.

#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

namespace {

QString service()
{
    return DevBackend::serviceKey();
}

// Joins the ids in row order, so [{"id":3},{"id":5}] becomes "3,5" and sorting is checked too.
// Anything that is not an array gives the same empty text as an empty array, so callers expecting
// no rows need a separate check of the type.
QString ids(const QJsonValue &rows)
{
    QStringList out;
    for (const QJsonValue &row : rows.toArray())
        out.append(QString::number(row.toObject().value("id").toInteger()));
    return out.join(',');
}

// QJsonDocument takes only an array or an object at the top, hence the choice. Any other value,
// such as null, comes out as "{}".
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Expected JSON in the key order the comparison sees (QJsonObject sorts keys).
QByteArray canon(const char *text)
{
    // Both sides of a comparison end up in json(), so spacing and key order in the expected text
    // do not matter. The order of array elements still does.
    return json(QJsonDocument::fromJson(text).isArray() ? QJsonValue(QJsonDocument::fromJson(text).array())
                                                        : QJsonValue(QJsonDocument::fromJson(text).object()));
}

// Two embeds, one inside the other: the lock's user, found through the column locked_by_user_id,
// and that user's picture, found through a constraint name. The word before each colon is the key
// used in the answer.
const QString lockSelect = "*,locked_by_user:app_users!locked_by_user_id(id,first_name,last_name,"
                           "profile_picture:media!app_users_profile_picture_fkey(id,filename))";

} // namespace

// Qt Test runs the slots in the order declared here. The reading tests come first and rely on the
// seed data from initTestCase(). Tests that write call reset() themselves, so they do not see each
// other's rows. exactCount() and remoteFunction() do not reset and depend on what the test before
// them leaves behind, so take care when moving or adding slots.
class TestDevBackendRest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DevBackend::reset(); }

    void grammar_data();
    void grammar();
    void selectKeysAndTypes();
    void embedsTheLockHolderAndNullForAMissingPicture();
    void embedding_data();
    void embedding();
    void singleObject();

    void insertMinimalLeavesDefaults();
    void insertArrayReturnsChosenColumns();
    void insertWithDifferentKeysIsRefused();
    void updateAndDeleteWithFilters();
    void uniqueViolationIsConflict();
    void exactCount_data();
    void exactCount();
    void upsertOnThePrimaryKey();
    void remoteFunction();
};

void TestDevBackendRest::grammar_data()
{
    // The text after /rest/v1/, that is the table name and its parameters.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expectedIds");

    QTest::newRow("all, ordered") << "posts?select=id&order=id.asc" << "1,2,3,4,5";
    QTest::newRow("eq") << "posts?select=id&website_id=eq.1&order=id.desc" << "3,2,1";
    // No post has id 8, and that is not an error.
    QTest::newRow("in, unknown ids ignored") << "posts?select=id&id=in.(3,5,8)&order=id" << "3,5";
    // An empty list is valid and matches nothing. grammar() still demands status 200 and an array
    // for it.
    QTest::newRow("in, empty list") << "posts?select=id&id=in.()" << "";
    // Quotes mark where each text begins and ends inside the list. The next row shows that eq
    // takes a text with a space unquoted.
    QTest::newRow("in, quoted texts") << "tags?select=id&tag_name=in.(\"Bread\",\"Field trips\")&order=id" << "1,5";
    QTest::newRow("eq, text with a space") << "tags?select=id&tag_name=eq.Field trips" << "5";
    // Post 3 has no draft value and post 1 has false, so only post 2 matches.
    QTest::newRow("eq, boolean") << "posts?select=id&draft=eq.true" << "2";
    QTest::newRow("gte, instant in UTC") << "posts?select=id&publish_date=gte.2025-03-04T00:00:00Z&order=publish_date.asc"
                                         << "5,2,3";
    // 05:00 at -08:00 is 13:00 UTC, after post 5's 12:00 UTC: compared as instants, not as text.
    QTest::newRow("gte, instant with offset")
        << "posts?select=id&publish_date=gte.2025-03-04T05:00:00-08:00&order=publish_date.asc" << "2,3";
    // Post 4 is dropped by the website filter and post 3 by the id list.
    QTest::newRow("filters combine with and") << "posts?select=id&website_id=eq.1&id=in.(1,2,4)&order=id" << "1,2";
    // Among these posts draft is null for 3, false for 1 and true for 2. False sorts before true,
    // so only the place of post 3 differs between this row and the next.
    QTest::newRow("nulls first") << "posts?select=id&website_id=eq.1&order=draft.asc.nullsfirst,id.asc" << "3,1,2";
    QTest::newRow("nulls last") << "posts?select=id&website_id=eq.1&order=draft.asc.nullslast" << "1,2,3";
    // Here "order" is both the parameter and the name of the column to sort by, so the backend has
    // to keep the two apart.
    QTest::newRow("several keys, keyword column")
        << "products?select=id&order=order.asc.nullslast,created_at.desc.nullslast" << "4,1,2,3";
    // The exact reverse of the 4,1,2,3 above. As in PostgreSQL, nulls count as larger than every
    // value, so a descending sort starts with them unless told otherwise.
    QTest::newRow("desc puts nulls first by default") << "products?select=id&order=order.desc,id.asc" << "3,2,1,4";
    // The limit applies after sorting, so the two highest ids remain.
    QTest::newRow("limit") << "posts?select=id&order=id.desc&limit=2" << "5,4";
    // Zero is a real limit giving an empty array, not a way of saying "no limit".
    QTest::newRow("limit zero") << "posts?select=id&limit=0" << "";
    QTest::newRow("flags") << "websites?select=id&enable_products=eq.true&order=id" << "1,2";
    // Null needs its own operator, because comparing with eq never matches it in SQL.
    QTest::newRow("is null") << "posts?select=id&draft=is.null" << "3";
}

void TestDevBackendRest::grammar()
{
    QFETCH(QString, query);
    QFETCH(QString, expectedIds);
    const TestHttp::Reply reply = request("GET", "/rest/v1/" + query, service());
    QCOMPARE(reply.status, 200);
    // ids() would turn an error object into an empty text, which the rows expecting no ids would
    // accept.
    QVERIFY2(reply.json().isArray(), reply.body.constData());
    QCOMPARE(ids(reply.json()), expectedIds);
}

void TestDevBackendRest::selectKeysAndTypes()
{
    // Whitespace around names is tolerated; aliases rename.
    TestHttp::Reply reply = request("GET", "/rest/v1/posts?select= id , heading:title &id=eq.1", service());
    QCOMPARE(reply.status, 200);
    // The alias stands before the colon, so title comes back as "heading".
    QCOMPARE(json(reply.json()), canon(R"([{"id":1,"heading":"Our first loaf"}])"));

    reply = request("GET",
                    "/rest/v1/products?select=id,price_amount,external_store_price_amount,image_gallery,start_date"
                    "&id=in.(1,2)&order=id",
                    service());
    QCOMPARE(reply.status, 200);
    const QJsonArray rows = reply.json().toArray();
    QCOMPARE(rows.size(), 2);
    // The two price columns travel differently: price_amount is a JSON number, while
    // external_store_price_amount is a JSON string, as "11.99" below shows.
    QCOMPARE(rows[0]["price_amount"].toDouble(), 8.5);
    QCOMPARE(rows[0]["image_gallery"].toArray(), (QJsonArray{1, 2, 3}));
    // Times come back with the offset written as +00:00 rather than Z, and without a fraction when
    // it is zero.
    QCOMPARE(rows[0]["start_date"].toString(), QString("2025-03-01T00:00:00+00:00"));
    QVERIFY(rows[1]["price_amount"].isDouble());
    QCOMPARE(rows[1]["external_store_price_amount"].toString(), QString("11.99"));
    QVERIFY(rows[1]["image_gallery"].isNull());

    // "*" gives every column, with fractional seconds where there are any.
    reply = request("GET", "/rest/v1/posts?select=*&id=eq.2", service());
    const QJsonObject post = reply.json().toArray().first().toObject();
    // keys() is sorted, so this list is alphabetical whatever order the backend uses. It must
    // match the table exactly: adding a column to posts means adding it here.
    QCOMPARE(post.keys(), (QStringList{"author_id", "body", "created_at", "draft", "edited_at", "excerpt",
                                       "external_video_url", "id", "main_image", "publish_date", "slug", "title",
                                       "website_id"}));
    // All six digits of the microseconds have to survive.
    QCOMPARE(post["edited_at"].toString(), QString("2025-03-06T10:30:00.123456+00:00"));
    // The one row returned has index 0, so the range is 0-0. The star means the total was not
    // counted.
    QCOMPARE(reply.header("Content-Range"), QByteArray("0-0/*"));
}

void TestDevBackendRest::embedsTheLockHolderAndNullForAMissingPicture()
{
    const TestHttp::Reply reply =
        request("GET", "/rest/v1/document_locks?select=" + lockSelect + "&website_id=eq.1&order=id", service());
    QCOMPARE(reply.status, 200);
    const QJsonArray locks = reply.json().toArray();
    QCOMPARE(locks.size(), 2);
    const QJsonObject first = locks[0].toObject();
    QCOMPARE(first["document_type"].toString(), QString("post"));
    // Trailing zeros of the fraction are dropped: .25, not .250000.
    QCOMPARE(first["locked_at"].toString(), QString("2025-03-27T08:00:00.25+00:00"));
    // The inner embed sits inside the user object under its own alias, and only the requested
    // columns appear.
    QCOMPARE(json(first["locked_by_user"]),
             canon(R"({"id":1,"first_name":"Ada","last_name":"Marsh","profile_picture":)"
                        R"({"id":7,"filename":"1/1738584300000-4a5b6c7d-8e9f-4a0b-9c2d-3e4f5a6b7cd7.jpg"}})"));
    const QJsonObject holder = locks[1]["locked_by_user"].toObject();
    QCOMPARE(holder["first_name"].toString(), QString("Eli"));
    // A user without a picture keeps the key with a null value, so a reader can tell "no picture"
    // from "not asked for".
    QVERIFY(holder.contains("profile_picture"));
    QVERIFY(holder["profile_picture"].isNull());
}

void TestDevBackendRest::embedding_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");  // compact JSON, or the error code

    // The post stays in the result although its embed finds no row. A to-one embed is then null,
    // whereas the empty to-many further down is [].
    QTest::newRow("to-one by column hint, missing row")
        << "products?select=id,main:media!main_image(id)&id=eq.3" << 200 << R"([{"id":3,"main":null}])";
    // The hint may be the name of the foreign key constraint instead of the column used in the row
    // above.
    QTest::newRow("to-one by constraint name")
        << "app_users?select=id,pic:media!app_users_profile_picture_fkey(id)&id=eq.1" << 200
        << R"([{"id":1,"pic":{"id":7}}])";
    // The link rows point at the post, so many can match and the embed is an array even if it
    // holds one element.
    QTest::newRow("to-many") << "posts?select=id,posts_tags(tag_id)&id=eq.2" << 200
                             << R"([{"id":2,"posts_tags":[{"tag_id":2},{"tag_id":3}]}])";
    QTest::newRow("to-many, none") << "posts?select=id,posts_tags(tag_id)&id=eq.3" << 200
                                   << R"([{"id":3,"posts_tags":[]}])";
    // More than one relationship leads from products to media. The backend must answer 300 and ask
    // for a hint rather than pick one.
    QTest::newRow("ambiguous without hint") << "products?select=id,media(id)" << 300 << "PGRST201";
    QTest::newRow("no relationship") << "posts?select=id,orders(id)" << 400 << "PGRST200";
    // A hint that matches nothing gives the same code as having no relationship at all. The
    // backend must not fall back to another key.
    QTest::newRow("hint names no key") << "posts?select=id,media!nothing(id)" << 400 << "PGRST200";
    // 42703 is PostgreSQL's own code for an undefined column, unlike the PGRST codes above, which
    // belong to the REST layer.
    QTest::newRow("unknown column inside embed") << "posts?select=id,media!main_image(nope)" << 400 << "42703";
}

void TestDevBackendRest::embedding()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, expected);
    const TestHttp::Reply reply = request("GET", "/rest/v1/" + query, service());
    QCOMPARE(reply.status, status);
    // qPrintable() points into a temporary that lives until the end of the full expression, long
    // enough for canon() to parse it.
    if (status == 200)
        QCOMPARE(json(reply.json()), canon(qPrintable(expected)));
    else
        QCOMPARE(reply.json()["code"].toString(), expected);
}

void TestDevBackendRest::singleObject()
{
    // This media type asks for one bare object instead of an array holding one row.
    const TestHttp::Headers object{{"Accept", "application/vnd.pgrst.object+json"}};
    TestHttp::Reply reply = request("GET", "/rest/v1/posts?select=id,title&id=eq.4", service(), {}, object);
    QCOMPARE(reply.status, 200);
    QCOMPARE(json(reply.json()), canon(R"({"id":4,"title":"Spring ferns"})"));
    // Only the start is compared, so that a parameter such as a charset may follow.
    QVERIFY(reply.header("Content-Type").startsWith("application/vnd.pgrst.object+json"));

    // No row and five rows are refused alike: the single form needs exactly one match, and the
    // backend must not quietly take the first.
    for (const QString &query : {QString("posts?select=id&id=eq.99"), QString("posts?select=id")}) {
        reply = request("GET", "/rest/v1/" + query, service(), {}, object);
        QCOMPARE(reply.status, 406);
        QCOMPARE(reply.json()["code"].toString(), QString("PGRST116"));
    }
}

void TestDevBackendRest::insertMinimalLeavesDefaults()
{
    DevBackend::reset();
    // website_id is sent as the text "1" and author_id as a number. Both must be accepted for
    // their columns.
    TestHttp::Reply reply = request("POST", "/rest/v1/posts", service(),
                                    R"({"slug":"new","title":"New","website_id":"1","author_id":1})",
                                    {{"Prefer", "return=minimal"}});
    QCOMPARE(reply.status, 201);
    QVERIFY(reply.body.isEmpty());
    // The minimal answer carries no id, so the new row is found again by its slug.
    reply = request("GET", "/rest/v1/posts?select=id,body,draft,created_at&slug=eq.new", service());
    const QJsonObject row = reply.json().toArray().first().toObject();
    QCOMPARE(row["id"].toInteger(), 6);  // ids continue after the seed's
    QCOMPARE(row["body"].toString(), QString(""));
    // draft was not sent and stays null rather than becoming false, while created_at is filled in
    // without being sent.
    QVERIFY(row["draft"].isNull());
    QVERIFY(!row["created_at"].toString().isEmpty());
}

void TestDevBackendRest::insertArrayReturnsChosenColumns()
{
    DevBackend::reset();
    // On a POST, select does not filter anything. It names the columns of the new rows to send
    // back.
    const TestHttp::Reply reply =
        request("POST", "/rest/v1/posts_tags?select=post_id,tag_id", service(),
                R"([{"post_id":1,"tag_id":2},{"post_id":1,"tag_id":3}])", {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 201);
    // The rows return in the order they were sent.
    QCOMPARE(json(reply.json()), canon(R"([{"post_id":1,"tag_id":2},{"post_id":1,"tag_id":3}])"));

    // An empty array inserts nothing and succeeds.
    const TestHttp::Reply none = request("POST", "/rest/v1/posts_tags", service(), "[]",
                                         {{"Prefer", "return=representation"}});
    QCOMPARE(none.status, 201);
    QCOMPARE(json(none.json()), QByteArray("[]"));
}

void TestDevBackendRest::insertWithDifferentKeysIsRefused()
{
    DevBackend::reset();
    // The second object lacks tag_id. Rows of one insert must share the same keys, so the request
    // is refused instead of the gap being filled.
    const TestHttp::Reply reply =
        request("POST", "/rest/v1/posts_tags", service(), R"([{"post_id":1,"tag_id":2},{"post_id":1}])");
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json()["code"].toString(), QString("PGRST102"));
    // Only the link from the seed is left for post 1, so the valid first row was not stored
    // either.
    QCOMPARE(ids(request("GET", "/rest/v1/posts_tags?select=id&post_id=eq.1", service()).json()), QString("1"));
}

void TestDevBackendRest::updateAndDeleteWithFilters()
{
    DevBackend::reset();
    // In one address, id=eq.1 chooses the rows to change and select chooses the columns to return.
    TestHttp::Reply reply = request("PATCH", "/rest/v1/posts?id=eq.1&select=id,title", service(),
                                    R"({"title":"Renamed","edited_at":"2026-01-01T10:00:00.5Z"})",
                                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(json(reply.json()), canon(R"([{"id":1,"title":"Renamed"}])"));

    // Without a return preference a successful update answers 204.
    reply = request("PATCH", "/rest/v1/posts?id=eq.2", service(), R"({"draft":false})");
    QCOMPARE(reply.status, 204);
    // Updating nothing is a success too. With representation asked for, it gives an empty array
    // rather than 404.
    reply = request("PATCH", "/rest/v1/posts?id=eq.99", service(), R"({"draft":false})",
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(json(reply.json()), QByteArray("[]"));

    // Reads back both updates. The .5Z sent for post 1 returns as .5+00:00, and post 2 keeps its
    // old edited_at because an update touches only the columns it was sent.
    reply = request("GET", "/rest/v1/posts?select=id,title,draft,edited_at&id=in.(1,2)&order=id", service());
    QCOMPARE(json(reply.json()),
             canon(R"([{"id":1,"title":"Renamed","draft":false,"edited_at":"2026-01-01T10:00:00.5+00:00"},)"
                        R"({"id":2,"title":"The winter menu","draft":false,"edited_at":"2025-03-06T10:30:00.123456+00:00"}])"));

    // Both filters must hold. Post 2 also has tag 2, and that link has to survive, as the last
    // check confirms.
    reply = request("DELETE", "/rest/v1/posts_tags?post_id=eq.2&tag_id=eq.3", service());
    QCOMPARE(reply.status, 204);
    // A delete can return the rows it removed, which here is the lock with id 1.
    reply = request("DELETE", "/rest/v1/document_locks?website_id=eq.1&document_type=eq.post", service(), {},
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(ids(reply.json()), QString("1"));
    QCOMPARE(ids(request("GET", "/rest/v1/posts_tags?select=id&post_id=eq.2", service()).json()), QString("2"));
}

void TestDevBackendRest::uniqueViolationIsConflict()
{
    DevBackend::reset();
    // The row names no id, so the clash comes from another unique rule of the table, not from a
    // repeated primary key.
    const TestHttp::Reply reply = request(
        "POST", "/rest/v1/document_locks", service(),
        R"({"website_id":1,"document_type":"post","document_id":2,"locked_by_user_id":2,)"
        R"("locked_at":"2026-01-01T10:00:00.000Z","last_heartbeat":"2026-01-01T10:00:00.000Z"})");
    QCOMPARE(reply.status, 409);
    // 23505 is PostgreSQL's code for a unique violation. It is passed on in the body while the
    // HTTP status says conflict.
    QCOMPARE(reply.json()["code"].toString(), QString("23505"));
    QVERIFY(!reply.json()["message"].toString().isEmpty());
}

void TestDevBackendRest::exactCount_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    // Written as first-last/total, with row indexes counted from 0: five rows out of five are
    // 0-4/5.
    QTest::addColumn<QByteArray>("contentRange");

    QTest::newRow("all rows") << "posts?select=id" << 200 << QByteArray("0-4/5");
    QTest::newRow("filtered") << "posts?select=id&website_id=eq.1" << 200 << QByteArray("0-2/3");
    // The status becomes 206 as soon as fewer rows are returned than match.
    QTest::newRow("limited: partial") << "posts?select=id&order=id&limit=2" << 206 << QByteArray("0-1/5");
    // Skipping two rows and taking two returns indexes 2 and 3, so the range counts from the start
    // of the whole result.
    QTest::newRow("offset: partial") << "posts?select=id&order=id&limit=2&offset=2" << 206 << QByteArray("2-3/5");
    // With no rows there is no first or last index, so a star takes their place. Nothing was held
    // back, so the status stays 200.
    QTest::newRow("nothing matches") << "posts?select=id&id=eq.99" << 200 << QByteArray("*/0");
}

void TestDevBackendRest::exactCount()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    // The expected totals need the five seed posts. They are intact because
    // uniqueViolationIsConflict() resets first and its only insert is refused.
    const TestHttp::Reply reply = request("GET", "/rest/v1/" + query, service(), {}, {{"Prefer", "count=exact"}});
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Range"), contentRange);
    // Without the preference the total stays unknown.
    QVERIFY(request("GET", "/rest/v1/" + query, service()).header("Content-Range").endsWith("/*"));
}

void TestDevBackendRest::upsertOnThePrimaryKey()
{
    DevBackend::reset();
    // Tag 1 exists and tag 50 does not, so one request has to update and insert.
    const QByteArray rows = R"([{"id":1,"website_id":1,"tag_name":"Bread and rolls"},{"id":50,"website_id":1,"tag_name":"New"}])";
    // No on_conflict is given, so duplicates are recognised by the primary key.
    TestHttp::Reply reply = request("POST", "/rest/v1/tags?select=id,tag_name,slug&order=id", service(), rows,
                                    {{"Prefer", "resolution=merge-duplicates,return=representation"}});
    QCOMPARE(reply.status, 201);
    // Merging replaces only the columns sent: tag 1 keeps its slug "bread", while the new tag has
    // none.
    QCOMPARE(json(reply.json()), canon(R"([{"id":1,"tag_name":"Bread and rolls","slug":"bread"},)"
                                       R"({"id":50,"tag_name":"New","slug":null}])"));
    // Ignoring duplicates keeps what is stored.
    reply = request("POST", "/rest/v1/tags?on_conflict=id", service(),
                    R"({"id":1,"website_id":1,"tag_name":"Ignored"})", {{"Prefer", "resolution=ignore-duplicates"}});
    // The status is 201 even though the row was skipped, so only reading it back shows that
    // nothing changed.
    QCOMPARE(reply.status, 201);
    QCOMPARE(request("GET", "/rest/v1/tags?select=tag_name&id=eq.1", service()).json()[0]["tag_name"].toString(),
             QString("Bread and rolls"));
    // Without the preference a duplicate is still a conflict.
    reply = request("POST", "/rest/v1/tags", service(), R"({"id":1,"website_id":1,"tag_name":"Again"})");
    QCOMPARE(reply.status, 409);
    // Removes tag 50 and restores the name of tag 1, so that remoteFunction() starts from the
    // seed.
    DevBackend::reset();
}

void TestDevBackendRest::remoteFunction()
{
    // Arguments are passed by name, as the keys of the JSON body.
    TestHttp::Reply reply = request("POST", "/rest/v1/rpc/get_website_users", service(), R"({"p_website_id":1})");
    QCOMPARE(reply.status, 200);
    const QJsonArray users = reply.json().toArray();
    // ids() does not sort, so the function itself must return its users in this order.
    QCOMPARE(ids(users), QString("1,2,3"));
    const QJsonObject admin = users[0].toObject();
    // Sorted by keys(), like the posts columns earlier. The list has to change together with the
    // columns the function returns.
    QCOMPARE(admin.keys(), (QStringList{"auth_id", "bio", "created_at", "email", "first_name", "id", "last_name",
                                       "permission_type", "profile_picture", "profile_picture_filename"}));
    QCOMPARE(admin["permission_type"].toString(), QString("admin"));
    QCOMPARE(admin["profile_picture_filename"].toString(),
             QString("1/1738584300000-4a5b6c7d-8e9f-4a0b-9c2d-3e4f5a6b7cd7.jpg"));
    QCOMPARE(users[2]["permission_type"].toString(), QString("user"));

    // The function exists but takes no argument called "website". Names are part of the lookup, so
    // this counts as not found rather than as a bad value.
    reply = request("POST", "/rest/v1/rpc/get_website_users", service(), R"({"website":1})");
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.json()["code"].toString(), QString("PGRST202"));
    reply = request("POST", "/rest/v1/rpc/no_such_function", service(), "{}");
    QCOMPARE(reply.status, 404);
}

QTEST_GUILESS_MAIN(TestDevBackendRest)
#include "tst_devbackendrest.moc"
