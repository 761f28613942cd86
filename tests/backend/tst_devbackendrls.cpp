// Row-level security of the local backend: who reads and writes which rows.
// Seed: admin@example.com administers websites 1 and 2; editor@example.com
// administers 3 and is a plain user of 1; user@example.com is a plain user of 1.

#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

namespace {

const QStringList websiteTables{"posts", "products", "media", "tags", "events", "podcast_episodes", "testimonials",
                                "assets", "product_variants", "shipping_options", "document_locks", "app_user_tags",
                                "orders"};
const QStringList allTables = websiteTables
                              + QStringList{"websites", "app_users", "website_permissions", "links", "posts_tags",
                                            "product_tags", "products_assets", "products_product_variants",
                                            "products_shipping_options"};

QString ids(const TestHttp::Reply &reply)
{
    QStringList out;
    for (const QJsonValue &row : reply.json().toArray())
        out.append(QString::number(row.toObject().value("id").toInteger()));
    return out.join(',');
}

QString serviceIds(const QString &query)
{
    return ids(request("GET", "/rest/v1/" + query, DevBackend::serviceKey()));
}

} // namespace

class TestDevBackendRls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void anonReadsNothingAndWritesNothing();
    void websiteRowsOnlyForItsAdministrators_data();
    void websiteRowsOnlyForItsAdministrators();
    void signInCanReadWhatItNeeds_data();
    void signInCanReadWhatItNeeds();
    void nonAdministratorCannotWrite();
    void administratorWritesOwnWebsiteAndItsUsers();
    void websiteUsersOnlyForAdministrators();

private:
    QString m_admin;
    QString m_editor;
    QString m_user;
};

void TestDevBackendRls::initTestCase()
{
    DevBackend::reset();
    m_admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    m_editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    m_user = DevBackend::signIn("user@example.com")["access_token"].toString();
    QVERIFY(!m_admin.isEmpty() && !m_editor.isEmpty() && !m_user.isEmpty());
}

void TestDevBackendRls::anonReadsNothingAndWritesNothing()
{
    for (const QString &table : allTables) {
        const TestHttp::Reply reply = request("GET", "/rest/v1/" + table + "?select=*", {});
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.json().toArray().isEmpty(), qPrintable(table));
        QVERIFY2(!serviceIds(table + "?select=id").isEmpty(), qPrintable(table));  // there is something to hide
    }
    TestHttp::Reply reply = request("POST", "/rest/v1/tags", {}, R"({"website_id":1,"tag_name":"anon"})");
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.json()["code"].toString(), QString("42501"));
    reply = request("PATCH", "/rest/v1/posts?id=eq.1", {}, R"({"title":"anon"})");
    QVERIFY(reply.status == 204 || reply.status == 401);
    reply = request("POST", "/rest/v1/rpc/get_website_users", {}, R"({"p_website_id":1})");
    QCOMPARE(reply.status, 401);
    QCOMPARE(serviceIds("tags?select=id&tag_name=eq.anon"), QString());
    QCOMPARE(request("GET", "/rest/v1/posts?select=title&id=eq.1", DevBackend::serviceKey()).json()[0]["title"].toString(),
             QString("Our first loaf"));
}

void TestDevBackendRls::websiteRowsOnlyForItsAdministrators_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &table : websiteTables)
        QTest::newRow(qPrintable(table)) << table;
}

void TestDevBackendRls::websiteRowsOnlyForItsAdministrators()
{
    QFETCH(QString, table);
    const QString query = table + "?select=id&order=id";
    const QString ofAdmin = serviceIds(table + "?select=id&website_id=in.(1,2)&order=id");
    const QString ofEditor = serviceIds(table + "?select=id&website_id=eq.3&order=id");
    QCOMPARE(ids(request("GET", "/rest/v1/" + query, m_admin)), ofAdmin);
    QCOMPARE(ids(request("GET", "/rest/v1/" + query, m_editor)), ofEditor);
    QCOMPARE(ids(request("GET", "/rest/v1/" + query, m_user)), QString());
}

void TestDevBackendRls::signInCanReadWhatItNeeds_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expectedIds");

    // The session manager: own row by auth id or e-mail, own admin roles, then those websites.
    QTest::newRow("own row by auth id")
        << "user" << "app_users?select=id&auth_id=eq.a0000000-0000-4000-8000-000000000003" << "3";
    QTest::newRow("own row by e-mail") << "user" << "app_users?select=id&email=eq.user@example.com" << "3";
    QTest::newRow("plain user sees nobody else") << "user" << "app_users?select=id&order=id" << "3";
    QTest::newRow("plain user's own role") << "user" << "website_permissions?select=id&order=id" << "4";
    QTest::newRow("plain user sees no website") << "user" << "websites?select=id" << "";
    QTest::newRow("admin roles") << "admin" << "website_permissions?select=id&user_id=eq.1&permission_type=eq.admin&order=id"
                                 << "1,2";
    QTest::newRow("admin's websites") << "admin" << "websites?select=id&id=in.(1,2,3)&order=id" << "1,2";
    QTest::newRow("editor's roles") << "editor" << "website_permissions?select=id&order=id" << "3,5";
    QTest::newRow("editor's website") << "editor" << "websites?select=id&order=id" << "3";
    // Users of the admin's websites, their customers and lock holders.
    QTest::newRow("admin sees the people of their websites") << "admin" << "app_users?select=id&order=id" << "1,2,3,4";
    QTest::newRow("editor sees only themselves") << "editor" << "app_users?select=id&order=id" << "2";
    QTest::newRow("links of editable users") << "admin" << "links?select=id&order=id" << "1,2,3";
    QTest::newRow("own links") << "user" << "links?select=id&order=id" << "3";
    QTest::newRow("join rows through products") << "editor" << "product_tags?select=id" << "";
    QTest::newRow("join rows of own products") << "admin" << "products_product_variants?select=id&order=id" << "1,2,3";
}

void TestDevBackendRls::signInCanReadWhatItNeeds()
{
    QFETCH(QString, who);
    QFETCH(QString, query);
    QFETCH(QString, expectedIds);
    const QString token = who == "admin" ? m_admin : who == "editor" ? m_editor : m_user;
    const TestHttp::Reply reply = request("GET", "/rest/v1/" + query, token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(ids(reply), expectedIds);
}

void TestDevBackendRls::nonAdministratorCannotWrite()
{
    DevBackend::reset();
    const QString editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    const QByteArray before = request("GET", "/rest/v1/posts?select=*&order=id", DevBackend::serviceKey()).body;

    TestHttp::Reply reply = request("POST", "/rest/v1/posts", editor,
                                    R"({"slug":"x","title":"x","website_id":1,"author_id":2})");
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json()["code"].toString(), QString("42501"));
    // Updates and deletes of rows the caller cannot see change nothing.
    reply = request("PATCH", "/rest/v1/posts?id=eq.1", editor, R"({"title":"Taken over"})",
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().toArray().size(), 0);
    QCOMPARE(request("DELETE", "/rest/v1/posts?website_id=eq.1", editor).status, 204);
    // Nor can a row of the caller's own website be moved into another website.
    reply = request("PATCH", "/rest/v1/posts?id=eq.5", editor, R"({"website_id":1})");
    QCOMPARE(reply.status, 403);
    // Roles, websites and other users' rows stay as they are.
    request("PATCH", "/rest/v1/website_permissions?user_id=eq.2&website_id=eq.1", editor, R"({"permission_type":"admin"})");
    request("POST", "/rest/v1/website_permissions", editor, R"({"user_id":2,"website_id":2,"permission_type":"admin"})");
    request("PATCH", "/rest/v1/app_users?id=eq.1", editor, R"({"first_name":"Mallory"})");
    request("PATCH", "/rest/v1/websites?id=eq.1", editor, R"({"title":"Mine now"})");
    QCOMPARE(request("GET", "/rest/v1/posts?select=*&order=id", DevBackend::serviceKey()).body, before);
    QCOMPARE(serviceIds("website_permissions?select=id&user_id=eq.2&permission_type=eq.admin"), QString("3"));
    QCOMPARE(request("GET", "/rest/v1/app_users?select=first_name&id=eq.1", DevBackend::serviceKey()).json()[0]["first_name"].toString(),
             QString("Ada"));
    QCOMPARE(request("GET", "/rest/v1/websites?select=title&id=eq.1", DevBackend::serviceKey()).json()[0]["title"].toString(),
             QString("Harbour Bakery"));
}

void TestDevBackendRls::administratorWritesOwnWebsiteAndItsUsers()
{
    DevBackend::reset();
    const QString editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    const QString admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    TestHttp::Reply reply = request("POST", "/rest/v1/posts?select=id,website_id", editor,
                                    R"({"slug":"y","title":"y","website_id":3,"author_id":2})",
                                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.json()[0]["website_id"].toInteger(), 3);

    reply = request("PATCH", "/rest/v1/app_users?id=eq.3&select=first_name", admin, R"({"first_name":"Uma Jane"})",
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[0]["first_name"].toString(), QString("Uma Jane"));
    reply = request("PATCH", "/rest/v1/website_permissions?user_id=eq.3&website_id=eq.1&select=permission_type", admin,
                    R"({"permission_type":"admin"})", {{"Prefer", "return=representation"}});
    QCOMPARE(reply.json()[0]["permission_type"].toString(), QString("admin"));

    // Own row: everyone may edit themselves.
    const QString user = DevBackend::signIn("user@example.com")["access_token"].toString();
    reply = request("PATCH", "/rest/v1/app_users?id=eq.3&select=bio", user, R"({"bio":"Hello"})",
                    {{"Prefer", "return=representation"}});
    QCOMPARE(reply.json()[0]["bio"].toString(), QString("Hello"));
}

void TestDevBackendRls::websiteUsersOnlyForAdministrators()
{
    auto users = [](const QString &token, int website) {
        return ids(request("POST", "/rest/v1/rpc/get_website_users", token,
                           QJsonDocument(QJsonObject{{"p_website_id", website}}).toJson()));
    };
    DevBackend::reset();
    const QString admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    const QString editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    QCOMPARE(users(admin, 1), QString("1,2,3"));
    QCOMPARE(users(admin, 3), QString());
    QCOMPARE(users(editor, 3), QString("2"));
    QCOMPARE(users(editor, 1), QString());
}

QTEST_GUILESS_MAIN(TestDevBackendRls)
#include "tst_devbackendrls.moc"
