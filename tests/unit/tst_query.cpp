/*
 * Checks how a chain of query calls turns into an HTTP request, and how JSON answers are read
 * back. The shared client starts a fresh query with from(), the builder calls add columns,
 * filters, order and body to it, and request() yields the method, URL, headers and body without
 * sending them. The tests compare these parts as text, then decode the URL again to see that
 * awkward values survive. The last ones cover updates and deletes without a filter, which must
 * fail before the network is used, and the limits of the JSON parser.
 */
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/MemorySessionStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

// Query building: the exact request line PostgREST receives.
class QueryTest : public QObject
{
    Q_OBJECT

    BackendClient client{QUrl(QStringLiteral("https://project.example.co")), QStringLiteral("a.b.c"),
                         std::make_unique<MemorySessionStore>()};

    // Uses the encoded form of the URL, so that the percent escapes are compared as they go out.
    // That form is pure ASCII, so Latin-1 loses nothing.
    static QString target(const BackendRequest &request)
    {
        return QString::fromLatin1(request.method + ' ' + request.url.toEncoded());
    }

private slots:
    // The requests are built while the table is filled; requestLine() itself only compares two
    // strings.
    void requestLine_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("https://project.example.co/rest/v1/");

        QTest::newRow("select all") << target(client.from("posts").select("*").request())
                                    << "GET " + base + "posts?select=*";
        // A read that names no columns asks for all of them, exactly like the row above.
        QTest::newRow("select default columns") << target(client.from("posts").request())
                                                << "GET " + base + "posts?select=*";
        // The order call says nothing about nulls, yet nullslast is written out. PostgreSQL by
        // itself would put nulls first in a descending order.
        QTest::newRow("eq, order with nulls, limit")
            << target(client.from("posts")
                          .select("*")
                          .eq("website_id", 7)
                          .order("publish_date", SortOrder::Descending)
                          .limit(1)
                          .request())
            << "GET " + base + "posts?select=*&website_id=eq.7&order=publish_date.desc.nullslast&limit=1";
        // Repeated order calls end up in one parameter, separated by commas, with the first call
        // as the main sort key.
        QTest::newRow("several order keys")
            << target(client.from("tags")
                          .select("id,name")
                          .order("order", SortOrder::Ascending)
                          .order("created_at", SortOrder::Descending, Nulls::First)
                          .request())
            << "GET " + base + "tags?select=id,name&order=order.asc.nullslast,created_at.desc.nullsfirst";
        // The last id is 2^53 + 1, which a double cannot hold; passing through one would turn it
        // into 9007199254740992. Numbers stand in the list without quotes, and the colons of the
        // time are escaped.
        QTest::newRow("in ids and gte text")
            << target(client.from("document_locks")
                          .select("*")
                          .in("id", QList<qint64>{3, 5, 9007199254740993})
                          .gte("last_heartbeat", "2026-01-01T10:00:00.000Z")
                          .request())
            << "GET " + base
                   + "document_locks?select=*&id=in.(3,5,9007199254740993)"
                     "&last_heartbeat=gte.2026-01-01T10%3A00%3A00.000Z";
        QTest::newRow("filters combine in call order")
            << target(client.from("website_permissions")
                          .select("*")
                          .eq("user_id", qint64(42))
                          .eq("permission_type", "admin")
                          .eq("active", true)
                          .request())
            << "GET " + base + "website_permissions?select=*&user_id=eq.42&permission_type=eq.admin&active=eq.true";
        // The spaces and the line break go, but the commas, colons, brackets and exclamation marks
        // stay unescaped, because here they are the structure of the select and not part of a
        // value.
        QTest::newRow("embedded relations keep their structure")
            << target(client.from("posts")
                          .select("*, locked_by_user:app_users!locked_by_user_id(id, first_name,\n"
                                  "    profile_picture:media!app_users_profile_picture_fkey(id,filename))")
                          .request())
            << "GET " + base
                   + "posts?select=*,locked_by_user:app_users!locked_by_user_id(id,first_name,"
                     "profile_picture:media!app_users_profile_picture_fkey(id,filename))";
        // A write that wants no rows back has no select parameter, so the URL has no query part at
        // all.
        QTest::newRow("insert minimal")
            << target(client.from("tags").insert(QJsonObject{{"name", "x"}}).request()) << "POST " + base + "tags";
        QTest::newRow("insert returning")
            << target(client.from("tags").insert(QJsonObject{{"name", "x"}}).returning("id, name").request())
            << "POST " + base + "tags?select=id,name";
        QTest::newRow("update filtered")
            << target(client.from("posts").update(QJsonObject{{"title", "t"}}).eq("id", 5).request())
            << "PATCH " + base + "posts?id=eq.5";
        // returning() without columns means all columns. The select comes first in the URL
        // although eq() was called before it.
        QTest::newRow("delete filtered returning")
            << target(client.from("posts").remove().eq("id", 5).returning().request())
            << "DELETE " + base + "posts?select=*&id=eq.5";
        // The name has to stay one path segment. If its question mark were not escaped, "x=1"
        // would become a parameter of its own.
        QTest::newRow("table name encoded")
            << target(client.from("odd table?x=1").request()) << "GET " + base + "odd%20table%3Fx%3D1?select=*";
    }
    void requestLine()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Each value holds characters that mean something to the URL or to the filter syntax, or
    // nothing at all. Whatever it holds, it must arrive as the value of its own filter.
    void hostileValuesStayOneValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("reserved") << QStringLiteral("a,b.(c):d");
        QTest::newRow("query breakers") << QStringLiteral("x&select=password#frag");
        // A bare plus sign is often decoded as a space in a query, so it has to be escaped as
        // well.
        QTest::newRow("plus and space") << QStringLiteral("1 + 1 = 2");
        QTest::newRow("percent and quotes") << QStringLiteral("100% \"sure\" 'no'");
        QTest::newRow("backslash") << QStringLiteral("C:\\path\\");
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë’s café 🎉");
        QTest::newRow("empty") << QString();
    }
    void hostileValuesStayOneValue()
    {
        QFETCH(QString, value);
        const BackendRequest request = client.from("posts").select("*").eq("title", value).in("slug", {value, "b"}).request();
        // On the wire the value is unreserved characters and escapes only.
        const QByteArray encoded = request.url.toEncoded();
        // Cuts out what follows "&title=eq.", which is 10 characters long, up to the next bare
        // ampersand.
        const QByteArray sent = encoded.mid(encoded.indexOf("&title=eq.") + 10).split('&').first();
        // Accepts unreserved characters and escapes with capital hex digits. The empty value also
        // passes, since both parts may be absent.
        QVERIFY2(QRegularExpression("^[A-Za-z0-9._~-]*(%[0-9A-F]{2}[A-Za-z0-9._~-]*)*$").match(QString::fromLatin1(sent)).hasMatch(),
                 encoded);

        // The server decodes exactly one parameter per filter, holding the value unchanged.
        const QUrlQuery query(request.url);
        // The three are select, title and slug. A bare ampersand inside a value would add a
        // fourth, as "x&select=password#frag" would if it were not escaped.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 3);
        QCOMPARE(query.queryItemValue("title", QUrl::FullyDecoded), "eq." + value);
        // Builds the quoted form expected in the list. Backslashes are doubled before the quotes
        // are escaped; the other way round, the backslashes just added for the quotes would be
        // doubled too. A plain eq value, checked above, gets no quotes.
        QString quoted = value;
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        QCOMPARE(query.queryItemValue("slug", QUrl::FullyDecoded), "in.(\"" + quoted + "\",\"b\")");
        QVERIFY(!request.url.hasFragment());
    }

    // A comma inside a text is escaped as %2C and stands between quotes, while the comma between
    // the two items stays bare. That keeps the list at two items. An inner quote becomes a
    // backslash and a quote, %5C%22.
    void inListQuotesTexts()
    {
        const BackendRequest request = client.from("tags").in("name", {"Hebdon,John", "say \"hi\""}).request();
        QCOMPARE(request.url.query(QUrl::FullyEncoded),
                 "select=*&name=in.(%22Hebdon%2CJohn%22,%22say%20%5C%22hi%5C%22%22)");
    }

    void selectWhitespace_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("spaces and newlines") << " id ,\n\tname " << "id,name";
        // Inside double quotes a space belongs to the column name and must stay.
        QTest::newRow("quoted names keep spaces") << R"(id, "first name", x)" << R"(id,"first name",x)";
        // Stripping starts again after the closing quote, and it also removes a space within an
        // unquoted name: "c d" becomes "cd".
        QTest::newRow("after a closed quote") << R"("a b" , c d)" << R"("a b",cd)";
        QTest::newRow("nothing to strip") << "*" << "*";
    }
    void selectWhitespace()
    {
        QFETCH(QString, columns);
        QFETCH(QString, cleaned);
        QCOMPARE(Query::cleanedColumns(columns), cleaned);
    }

    void headersAndBodies()
    {
        // single() changes only the Accept header here: that media type makes PostgREST answer
        // with one object instead of an array. A read has no body and no Prefer header.
        const BackendRequest select = client.from("posts").select("*").eq("id", 1).single().request();
        QCOMPARE(select.header("Accept"), "application/vnd.pgrst.object+json");
        QVERIFY(select.body.isEmpty());
        QVERIFY(select.header("Prefer").isEmpty());

        const BackendRequest list = client.from("posts").select("*").request();
        QCOMPARE(list.header("Accept"), "application/json");

        // Several rows travel as one JSON array in one request. As returning() is not called, the
        // server is asked to send no rows back.
        const BackendRequest insert =
            client.from("tags").insert(QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"name", "b"}}}).request();
        QCOMPARE(insert.header("Prefer"), "return=minimal");
        QCOMPARE(insert.header("Content-Type"), "application/json");
        QCOMPARE(insert.body, R"([{"name":"a"},{"name":"b"}])");

        // returning() and single() work together on a write: one sets Prefer, the other Accept,
        // and neither changes the body.
        const BackendRequest update =
            client.from("posts").update(QJsonObject{{"title", "t"}}).eq("id", 1).returning().single().request();
        QCOMPARE(update.header("Prefer"), "return=representation");
        QCOMPARE(update.header("Accept"), "application/vnd.pgrst.object+json");
        QCOMPARE(update.body, R"({"title":"t"})");

        const BackendRequest remove = client.from("posts").remove().eq("id", 1).request();
        QCOMPARE(remove.header("Prefer"), "return=minimal");
        QVERIFY(remove.body.isEmpty());
    }

    void unfilteredWritesAreRefused_data()
    {
        QTest::addColumn<bool>("isUpdate");
        QTest::newRow("update") << true;
        QTest::newRow("delete") << false;
    }
    void unfilteredWritesAreRefused()
    {
        QFETCH(bool, isUpdate);
        Query query = client.from("posts");
        // Neither order, limit nor returning counts as a filter, so both queries must still be
        // refused. The results of the calls are dropped because they change the query itself.
        if (isUpdate)
            query.update(QJsonObject{{"title", "t"}}).order("id").limit(1);
        else
            query.remove().returning();
        QVERIFY_THROWS_EXCEPTION(BackendError, query.request());
        // The macro above checks only the type of the exception, so the request is built a second
        // time to read its message, which must name the table and the operation.
        try {
            query.request();
        } catch (const BackendError &error) {
            QVERIFY2(error.description().contains("posts"), qPrintable(error.description()));
            QVERIFY2(error.description().contains(isUpdate ? "update" : "delete"), qPrintable(error.description()));
        }

        // Refused before anything is sent: the task fails without a network answer.
        bool refused = false;
        // A QCoro task starts running at once and goes on until it really has to wait. The refusal
        // must come before that point, so the flag is already set when the call returns; had the
        // query waited for the network, it would still be false.
        [&]() -> QCoro::Task<void> {
            try {
                co_await query.executeWithoutResult();
            } catch (const BackendError &) {
                refused = true;
            }
        }();
        QVERIFY(refused);
    }

    void jsonAnswers()
    {
        // The id is 2^53 + 1 and n is one above the smallest qint64. Both would be rounded as
        // doubles, so they must be parsed as integers.
        const QJsonValue rows = BackendClient::parseJson(R"([{"id": 9007199254740993, "n": -9223372036854775807}])");
        QCOMPARE(rows.toArray().first().toObject().value("id").toInteger(), Q_INT64_C(9007199254740993));
        QCOMPARE(rows.toArray().first().toObject().value("n").toInteger(), -Q_INT64_C(9223372036854775807));
        QCOMPARE(BackendClient::parseJson("  42 ").toInteger(), 42);
        QCOMPARE(BackendClient::parseJson("\"text\"").toString(), "text");
        // An empty body reads as null and not as an error, the same as a literal null.
        QVERIFY(BackendClient::parseJson("").isNull());
        QVERIFY(BackendClient::parseJson("null").isNull());
        // JSON that is cut off and text that is no JSON at all both end in a BackendError, so a
        // caller has one type to catch.
        QVERIFY_THROWS_EXCEPTION(BackendError, BackendClient::parseJson("{\"id\": "));
        QVERIFY_THROWS_EXCEPTION(BackendError, BackendClient::parseJson("<html>Bad gateway</html>"));
    }
};

// Nothing here needs a GUI, so a main with just the core application is enough.
QTEST_GUILESS_MAIN(QueryTest)
#include "tst_query.moc"
