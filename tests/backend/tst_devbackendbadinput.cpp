// Bad requests to the local backend's REST interface: each gets a clear 4xx
// with an error body, and none of them changes any data.

#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

// The data is reset once, before the first test, and m_before is compared again after each bad
// request. A test that does write has to put things back itself, or the comparisons after it would
// fail too.
class TestDevBackendBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedAndNothingChanges_data();
    void refusedAndNothingChanges();
    void brokenPercentEncodingIsRefused();
    void unsupportedPreferencesAndTypesAreRefused_data();
    void unsupportedPreferencesAndTypesAreRefused();
    void metacharactersInValuesAreJustText_data();
    void metacharactersInValuesAreJustText();

private:
    QByteArray snapshot() const;
    // The tables as they were right after the reset; set once in initTestCase and not changed
    // afterwards.
    QByteArray m_before;
};

// Joins the raw replies for five tables into one text to compare. Ordering by id makes unchanged
// data come back as the same bytes, whatever order the database would pick. A change in a table
// outside this list would go unnoticed, so a test that writes elsewhere needs its table added.
QByteArray TestDevBackendBadInput::snapshot() const
{
    QByteArray all;
    for (const QString &table : {"posts", "tags", "website_permissions", "app_users", "posts_tags"})
        all += request("GET", "/rest/v1/" + QString(table) + "?select=*&order=id", DevBackend::serviceKey()).body;
    return all;
}

void TestDevBackendBadInput::initTestCase()
{
    DevBackend::reset();
    m_before = snapshot();
    // Makes sure the snapshot holds real rows. Had the reads failed, it would be made of error
    // replies, and each later snapshot would equal it without proving anything.
    QVERIFY(m_before.contains("Our first loaf"));
}

// Each row is one request and the exact refusal it must get. Codes that begin with PGRST are those
// of PostgREST; the five-character ones are PostgreSQL's own SQLSTATE codes. Which of the two a
// row expects shows whether the request fails in the parsing or on the data.
void TestDevBackendBadInput::refusedAndNothingChanges_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");  // after /rest/v1/, encoded by QUrl where needed
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Malformed select lists.
    QTest::newRow("select, open parenthesis") << QByteArray("GET") << "posts?select=id,(" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("select, two names") << QByteArray("GET") << "posts?select=id title" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("select, hint without embed") << QByteArray("GET") << "posts?select=id!x" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("select, unclosed embed") << QByteArray("GET") << "posts?select=id,media!main_image(id" << QByteArray() << 400 << "PGRST100";
    // Unknown names.
    QTest::newRow("unknown table") << QByteArray("GET") << "secrets?select=*" << QByteArray() << 404 << "PGRST205";
    // An unknown column named in the URL, whether in select, filter or order, gives 42703, while
    // one in a body gives PGRST204, as the insert and update rows below show.
    QTest::newRow("unknown column in select") << QByteArray("GET") << "posts?select=password" << QByteArray() << 400 << "42703";
    QTest::newRow("unknown column in filter") << QByteArray("GET") << "posts?password=eq.x" << QByteArray() << 400 << "42703";
    QTest::newRow("unknown column in order") << QByteArray("GET") << "posts?order=password.asc" << QByteArray() << 400 << "42703";
    // A table outside the exposed schema is answered just like one that does not exist, so the
    // reply does not give away that it is there.
    QTest::newRow("table of another schema") << QByteArray("GET") << "users?select=*" << QByteArray() << 404 << "PGRST205";
    QTest::newRow("unknown column in insert") << QByteArray("POST") << "posts" << QByteArray(R"({"title":"x","password":"y"})") << 400 << "PGRST204";
    QTest::newRow("unknown column in update") << QByteArray("PATCH") << "posts?id=eq.1" << QByteArray(R"({"password":"y"})") << 400 << "PGRST204";
    QTest::newRow("unknown function") << QByteArray("POST") << "rpc/pg_sleep" << QByteArray(R"({"seconds":1})") << 404 << "PGRST202";
    // SQL in identifiers.
    QTest::newRow("select with statement") << QByteArray("GET") << "posts?select=id;delete from posts" << QByteArray() << 400 << "PGRST100";
    // Quotes are refused even around a name that is a real column; names are taken bare.
    QTest::newRow("select with quote") << QByteArray("GET") << "posts?select=\"id\"" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("select with comment") << QByteArray("GET") << "posts?select=id--" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("alias with quote") << QByteArray("GET") << "posts?select=a\"b:id" << QByteArray() << 400 << "PGRST100";
    // What stands before the equals sign is taken whole as a column name, so this is an unknown
    // column (42703) and not a syntax error, unlike the same text in select. The order row below
    // works the same way.
    QTest::newRow("filter column with statement") << QByteArray("GET") << "posts?id;delete from posts=eq.1" << QByteArray() << 400 << "42703";
    QTest::newRow("order with statement") << QByteArray("GET") << "posts?order=id;delete from posts" << QByteArray() << 400 << "42703";
    // The column is real here and the part after the dot is wrong, so the code is the one for
    // syntax.
    QTest::newRow("order with bad direction") << QByteArray("GET") << "posts?order=id.sideways" << QByteArray() << 400 << "PGRST100";
    // The backslash belongs to the JSON, not to C++, as this is a raw string: the key that arrives
    // is title"); delete from posts; -- with a real quote in it.
    QTest::newRow("insert key with statement") << QByteArray("POST") << "posts"
        << QByteArray(R"({"title\"); delete from posts; --":"x"})") << 400 << "PGRST204";
    // A function is looked up by its name together with its argument names, so a strange argument
    // means no such function, and the status is 404.
    QTest::newRow("function argument with statement") << QByteArray("POST") << "rpc/get_website_users"
        << QByteArray(R"({"p_website_id := 1); delete from posts; --":1})") << 404 << "PGRST202";
    QTest::newRow("table with statement") << QByteArray("GET") << "posts;delete from posts?select=id" << QByteArray() << 404 << "PGRST205";
    // Values that are not of the column's type, or not values at all.
    QTest::newRow("id that is no number") << QByteArray("GET") << "posts?id=eq.1 or 1=1" << QByteArray() << 400 << "22P02";
    // The list itself closes properly; it is the text after the bracket that has to be noticed and
    // refused, not dropped.
    QTest::newRow("list that does not close") << QByteArray("GET") << "posts?id=in.(1);delete from posts" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("unknown operator") << QByteArray("GET") << "posts?id=matches.1" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("no operator") << QByteArray("GET") << "posts?id=1" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("negative limit") << QByteArray("GET") << "posts?limit=-1" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("limit with statement") << QByteArray("GET") << "posts?limit=1;delete from posts" << QByteArray() << 400 << "PGRST100";
    // A text that is no timestamp has its own code, 22007, where a text that is no number gets
    // 22P02.
    QTest::newRow("timestamp that is no time") << QByteArray("GET") << "posts?publish_date=gte.yesterday-ish" << QByteArray() << 400 << "22007";
    // The %00 reaches the backend as a zero byte, which PostgreSQL cannot hold in a text.
    QTest::newRow("NUL in a value") << QByteArray("GET") << "posts?title=eq.a%00b" << QByteArray() << 400 << "PGRST000";
    // Bodies.
    QTest::newRow("body that is no JSON") << QByteArray("POST") << "posts" << QByteArray("{title: x}") << 400 << "PGRST102";
    // Valid JSON this time, but not an object with columns to set.
    QTest::newRow("body that is a number") << QByteArray("PATCH") << "posts?id=eq.1" << QByteArray("42") << 400 << "PGRST102";
    QTest::newRow("array for an update") << QByteArray("PATCH") << "posts?id=eq.1" << QByteArray(R"([{"title":"x"}])") << 400 << "PGRST102";
    // Leaves out tag_name, which may not be null. The next row has all it needs but points at
    // website 99, which does not exist, and that is a conflict, 409, not a 400.
    QTest::newRow("missing required column") << QByteArray("POST") << "tags" << QByteArray(R"({"website_id":1})") << 400 << "23502";
    QTest::newRow("reference to nothing") << QByteArray("POST") << "tags" << QByteArray(R"({"website_id":99,"tag_name":"x"})") << 409 << "23503";
    // The value is a proper text for the column, and is stopped by the check on which values are
    // allowed.
    QTest::newRow("role that is not a role") << QByteArray("PATCH") << "website_permissions?id=eq.4"
        << QByteArray(R"({"permission_type":"owner"})") << 400 << "23514";
    // Writes to every row are refused, as by the hosted service.
    QTest::newRow("update without a filter") << QByteArray("PATCH") << "posts" << QByteArray(R"({"title":"x"})") << 400 << "21000";
    // A limit does not count as a filter; without that rule this would change some post of the
    // database's choosing. Select and order do not count either, as the delete row below shows.
    QTest::newRow("update with only a limit") << QByteArray("PATCH") << "posts?limit=1" << QByteArray(R"({"title":"x"})") << 400 << "21000";
    QTest::newRow("delete without a filter") << QByteArray("DELETE") << "posts_tags" << QByteArray() << 400 << "21000";
    QTest::newRow("delete with only select and order") << QByteArray("DELETE") << "posts_tags?select=id&order=id" << QByteArray() << 400 << "21000";
    // What this backend does not speak is refused, not ignored.
    QTest::newRow("upsert on another column") << QByteArray("POST") << "tags?on_conflict=slug"
        << QByteArray(R"({"id":1,"website_id":1,"tag_name":"x"})") << 400 << "PGRST100";
    // The function and its argument are right in this row and the next, so the refusal is for the
    // extra parameter alone: ignoring it would return more than the caller asked for.
    QTest::newRow("filter on a function call") << QByteArray("POST") << "rpc/get_website_users?id=eq.1"
        << QByteArray(R"({"p_website_id":1})") << 400 << "PGRST100";
    QTest::newRow("select on a function call") << QByteArray("POST") << "rpc/get_website_users?select=id"
        << QByteArray(R"({"p_website_id":1})") << 400 << "PGRST100";
}

void TestDevBackendBadInput::refusedAndNothingChanges()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    TestHttp::Headers headers;
    // Without this preference the row would be a plain insert and not the upsert it is meant to
    // try.
    if (query.contains("on_conflict"))
        headers.append(qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates")));
    // Sent with the service key, so that rows are not refused for want of a signed-in user and the
    // input itself is what gets judged.
    const TestHttp::Reply reply = request(method, "/rest/v1/" + query, DevBackend::serviceKey(), body, headers);
    QCOMPARE(reply.status, status);
    const QJsonObject error = reply.json().toObject();
    QCOMPARE(error["code"].toString(), code);
    // Prints the whole reply on failure, since an empty message says nothing of what went wrong.
    QVERIFY2(!error["message"].toString().isEmpty(), reply.body.constData());
    // Both keys have to be there even if their value is null, so a client can read them without a
    // check.
    QVERIFY(error.contains("details") && error.contains("hint"));
    // Compared for each row and not once at the end, so the row that changed something is the one
    // that fails.
    QCOMPARE(snapshot(), m_before);
}

// Two ways for an encoding to be broken: escapes that are not two hex digits (%zz, or %2 at the
// end), and bytes that are not UTF-8 (%ff%fe, %c3 before a plain letter, or %e2%82, which lacks
// its third byte). They are tried in the path, in a parameter's name and in its value.
void TestDevBackendBadInput::brokenPercentEncodingIsRefused()
{
    // Sent byte for byte: a URL class would repair the encoding first.
    for (const QByteArray target : {QByteArray("/rest/v1/posts?title=eq.%zz"), QByteArray("/rest/v1/po%2"),
                                    QByteArray("/rest/v1/posts?title=eq.%ff%fe"), QByteArray("/rest/v1/p%c3osts"),
                                    QByteArray("/rest/v1/posts?ti%e2%82tle=eq.x")}) {
        // The request is written out by hand, so the blank line at the end is needed to close the
        // headers, and Connection: close has the server end the connection after its reply.
        const int status = TestHttp::sendRaw(QUrl(DevBackend::url()),
                                             "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                             "apikey: " + DevBackend::serviceKey().toUtf8() + "\r\n\r\n");
        QCOMPARE(status, 400);
    }
    QCOMPARE(snapshot(), m_before);
}

void TestDevBackendBadInput::unsupportedPreferencesAndTypesAreRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("csv") << QByteArray("GET") << "posts?select=id" << QByteArray() << QByteArray("Accept")
                         << QByteArray("text/csv") << 406 << "PGRST107";
    // The insert is valid apart from the reply format it asks for. It has to be refused before the
    // row is written, which the snapshot afterwards checks; a refusal that came too late would
    // leave the tag "csv" behind.
    QTest::newRow("csv insert") << QByteArray("POST") << "tags" << QByteArray(R"({"website_id":1,"tag_name":"csv"})")
                                << QByteArray("Accept") << QByteArray("text/csv") << 406 << "PGRST107";
    QTest::newRow("unknown count") << QByteArray("GET") << "posts?select=id" << QByteArray() << QByteArray("Prefer")
                                   << QByteArray("count=roughly") << 400 << "PGRST100";
    // The count is a known kind here, unlike in the row above; it is refused because it is asked
    // of a function call.
    QTest::newRow("count of a function call") << QByteArray("POST") << "rpc/get_website_users"
                                              << QByteArray(R"({"p_website_id":1})") << QByteArray("Prefer")
                                              << QByteArray("count=exact") << 400 << "PGRST100";
    QTest::newRow("unknown resolution") << QByteArray("POST") << "tags" << QByteArray(R"({"website_id":1,"tag_name":"r"})")
                                        << QByteArray("Prefer") << QByteArray("resolution=overwrite") << 400 << "PGRST100";
}

void TestDevBackendBadInput::unsupportedPreferencesAndTypesAreRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    QFETCH(QString, code);
    // The row's single header is the only unusual thing about the request, so it is what the
    // refusal must be about.
    const TestHttp::Reply reply =
        request(method, "/rest/v1/" + query, DevBackend::serviceKey(), body, {{header, value}});
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.json()["code"].toString(), code);
    QCOMPARE(snapshot(), m_before);
}

void TestDevBackendBadInput::metacharactersInValuesAreJustText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote and statement") << "'; DELETE FROM posts; --";
    QTest::newRow("double quotes and parentheses") << "\") OR (\"1\"=\"1";
    QTest::newRow("backslashes and dollar quoting") << "\\' $$ DROP TABLE tags $$";
    // Looks like the backend's own filter language. Unless the ampersand is encoded, the text
    // would end there and id=gte.0 would become a second filter.
    QTest::newRow("commas, dots and operators") << "eq.1,in.(2,3)&id=gte.0";
}

// Tries each text in both places a value can stand, in the URL and in a JSON body, and then uses
// it as a filter again to find the stored row.
void TestDevBackendBadInput::metacharactersInValuesAreJustText()
{
    QFETCH(QString, text);
    // Encodes the signs that have a meaning in a URL, such as & and =, so that the text arrives as
    // one value.
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(text));
    // As a filter value: matches nothing, changes nothing.
    TestHttp::Reply reply = request("GET", "/rest/v1/tags?select=id&tag_name=eq." + encoded, DevBackend::serviceKey());
    QCOMPARE(reply.status, 200);
    // No tag has such a name yet. Had any part of the text been read as a condition, rows could
    // have come back.
    QCOMPARE(reply.json().toArray().size(), 0);
    QCOMPARE(snapshot(), m_before);

    // As data: stored and read back exactly.
    reply = request("POST", "/rest/v1/tags?select=id,tag_name", DevBackend::serviceKey(),
                    QJsonDocument(QJsonObject{{"website_id", 1}, {"tag_name", text}}).toJson(),
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.json()[0]["tag_name"].toString(), text);
    const qint64 id = reply.json()[0]["id"].toInteger();
    reply = request("GET", "/rest/v1/tags?select=id&tag_name=eq." + encoded, DevBackend::serviceKey());
    // The filter that found nothing before now finds the new row, which shows that the earlier
    // empty answer came from comparing the whole text and not from losing part of it.
    QCOMPARE(reply.json()[0]["id"].toInteger(), id);
    // The tag has to go again, or the snapshot below and those of later rows would no longer match
    // m_before.
    QCOMPARE(request("DELETE", QStringLiteral("/rest/v1/tags?id=eq.%1").arg(id), DevBackend::serviceKey()).status, 204);
    QCOMPARE(snapshot(), m_before);
}

QTEST_GUILESS_MAIN(TestDevBackendBadInput)
#include "tst_devbackendbadinput.moc"
