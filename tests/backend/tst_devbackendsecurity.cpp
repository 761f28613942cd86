// Escalations through the local backend's REST interface: taking over other
// people, planting rows that reach into other websites, and telling another
// website's ids from missing ones. Each is refused and changes nothing.
// Seed: admin@example.com (user 1) administers websites 1 and 2;
// editor@example.com (user 2) administers 3 and is a plain user of 1;
// user@example.com (user 3) is a plain user of 1; user 4 is a customer.

#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

namespace {

const QString editorAuthId = "a0000000-0000-4000-8000-000000000002";
const QString userAuthId = "a0000000-0000-4000-8000-000000000003";

QString ids(const TestHttp::Reply &reply)
{
    QStringList out;
    for (const QJsonValue &row : reply.json().toArray())
        out.append(QString::number(row.toObject().value("id").toInteger()));
    return out.join(',');
}

} // namespace

class TestDevBackendSecurity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedAndNothingChanges_data();
    void refusedAndNothingChanges();
    void anotherWebsitesRowLooksMissing_data();
    void anotherWebsitesRowLooksMissing();
    void takeOverOfAnotherWebsitesAdminFails();
    void visibilityRestsOnMemberships();
    void membersAndOwnRowsStillWork();

private:
    QByteArray snapshot() const;
    QString token(const QString &who) const;

    QByteArray m_before;
    QString m_admin;
    QString m_editor;
    QString m_user;
};

QByteArray TestDevBackendSecurity::snapshot() const
{
    QByteArray all;
    for (const QString &table : {"app_users", "website_permissions", "document_locks", "orders", "posts", "posts_tags",
                                 "testimonials", "products_product_variants", "app_user_tags", "media"})
        all += request("GET", "/rest/v1/" + QString(table) + "?select=*&order=id", DevBackend::serviceKey()).body;
    return all;
}

QString TestDevBackendSecurity::token(const QString &who) const
{
    return who == "admin" ? m_admin : who == "editor" ? m_editor : m_user;
}

void TestDevBackendSecurity::initTestCase()
{
    DevBackend::reset();
    m_admin = DevBackend::signIn("admin@example.com")["access_token"].toString();
    m_editor = DevBackend::signIn("editor@example.com")["access_token"].toString();
    m_user = DevBackend::signIn("user@example.com")["access_token"].toString();
    QVERIFY(!m_admin.isEmpty() && !m_editor.isEmpty() && !m_user.isEmpty());
    m_before = snapshot();
}

void TestDevBackendSecurity::refusedAndNothingChanges_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Roles go only to people who already are members of one of the caller's websites.
    QTest::newRow("role for another website's admin")
        << "editor" << QByteArray("POST") << "website_permissions"
        << QByteArray(R"({"user_id":1,"website_id":3,"permission_type":"user"})") << 403 << "42501";
    QTest::newRow("own website's role handed to a stranger")
        << "editor" << QByteArray("PATCH") << "website_permissions?id=eq.3" << QByteArray(R"({"user_id":1})") << 403
        << "42501";
    QTest::newRow("role for the customer")
        << "admin" << QByteArray("POST") << "website_permissions"
        << QByteArray(R"({"user_id":4,"website_id":1,"permission_type":"user"})") << 403 << "42501";
    // Identity columns belong to the person alone, even for their administrator.
    QTest::newRow("member's auth id cleared")
        << "admin" << QByteArray("PATCH") << "app_users?id=eq.3" << QByteArray(R"({"auth_id":null})") << 403 << "42501";
    QTest::newRow("member's auth id relinked")
        << "admin" << QByteArray("PATCH") << "app_users?id=eq.2"
        << QByteArray(R"({"auth_id":"a0000000-0000-4000-8000-000000000003"})") << 403 << "42501";
    QTest::newRow("member's e-mail rewritten")
        << "admin" << QByteArray("PATCH") << "app_users?id=eq.3" << QByteArray(R"({"email":"mallory@example.com"})")
        << 403 << "42501";
    QTest::newRow("member's id changed")
        << "admin" << QByteArray("PATCH") << "app_users?id=eq.3" << QByteArray(R"({"id":99})") << 403 << "42501";
    // Lock rows are always the caller's own.
    QTest::newRow("lock in another user's name")
        << "editor" << QByteArray("POST") << "document_locks"
        << QByteArray(R"({"website_id":3,"document_type":"post","document_id":5,"locked_by_user_id":1})") << 403
        << "42501";
    QTest::newRow("own lock handed to a member")
        << "admin" << QByteArray("PATCH") << "document_locks?id=eq.1" << QByteArray(R"({"locked_by_user_id":3})")
        << 403 << "42501";
    // Orders come from the shop.
    QTest::newRow("order naming another website's customer")
        << "editor" << QByteArray("POST") << "orders"
        << QByteArray(R"({"website_id":3,"user_id":1,"product_id":4,"amount_paid":1})") << 403 << "42501";
    // References into other websites look like references to nothing.
    QTest::newRow("profile picture of another website")
        << "editor" << QByteArray("PATCH") << "app_users?id=eq.2" << QByteArray(R"({"profile_picture":1})") << 409
        << "23503";
    QTest::newRow("plain user's profile picture")
        << "user" << QByteArray("PATCH") << "app_users?id=eq.3" << QByteArray(R"({"profile_picture":1})") << 409
        << "23503";
    QTest::newRow("post with another website's image")
        << "editor" << QByteArray("POST") << "posts"
        << QByteArray(R"({"slug":"x","title":"x","website_id":3,"author_id":2,"main_image":1})") << 409 << "23503";
    QTest::newRow("post by someone who is no member")
        << "editor" << QByteArray("POST") << "posts"
        << QByteArray(R"({"slug":"x","title":"x","website_id":3,"author_id":1})") << 409 << "23503";
    QTest::newRow("own post moved to another website's image")
        << "editor" << QByteArray("PATCH") << "posts?id=eq.5" << QByteArray(R"({"main_image":4})") << 409 << "23503";
    QTest::newRow("another website's post tagged")
        << "editor" << QByteArray("POST") << "posts_tags" << QByteArray(R"({"post_id":1,"tag_id":6})") << 409
        << "23503";
    QTest::newRow("own post with another website's tag")
        << "editor" << QByteArray("POST") << "posts_tags" << QByteArray(R"({"post_id":5,"tag_id":1})") << 409
        << "23503";
    QTest::newRow("testimonial for another website's product")
        << "editor" << QByteArray("POST") << "testimonials" << QByteArray(R"({"website_id":3,"for_product":1})") << 409
        << "23503";
    QTest::newRow("product joined to a variant of the admin's other website")
        << "admin" << QByteArray("POST") << "products_product_variants"
        << QByteArray(R"({"product_id":1,"variant_id":3})") << 409 << "23503";
    QTest::newRow("user tag from the admin's other website")
        << "admin" << QByteArray("POST") << "app_user_tags" << QByteArray(R"({"user_id":3,"tag_id":4,"website_id":1})")
        << 409 << "23503";
    QTest::newRow("user tag for a customer")
        << "admin" << QByteArray("POST") << "app_user_tags" << QByteArray(R"({"user_id":4,"tag_id":1,"website_id":1})")
        << 409 << "23503";
}

void TestDevBackendSecurity::refusedAndNothingChanges()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const TestHttp::Reply reply = request(method, "/rest/v1/" + query, token(who), body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.json()["code"].toString(), code);
    QVERIFY2(!reply.json()["message"].toString().isEmpty(), reply.body.constData());
    QCOMPARE(snapshot(), m_before);
}

void TestDevBackendSecurity::anotherWebsitesRowLooksMissing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("bodyTemplate");  // %1: the referenced id
    QTest::addColumn<int>("foreignId");

    QTest::newRow("media of a post") << "posts" << R"({"slug":"x","title":"x","website_id":3,"author_id":2,"main_image":%1})" << 1;
    QTest::newRow("tag of a post") << "posts_tags" << R"({"post_id":5,"tag_id":%1})" << 4;
    QTest::newRow("product of a testimonial") << "testimonials" << R"({"website_id":3,"for_product":%1})" << 4;
}

void TestDevBackendSecurity::anotherWebsitesRowLooksMissing()
{
    QFETCH(QString, table);
    QFETCH(QString, bodyTemplate);
    QFETCH(int, foreignId);
    const int missingId = 987654;
    const TestHttp::Reply foreign =
        request("POST", "/rest/v1/" + table, m_editor, bodyTemplate.arg(foreignId).toUtf8());
    const TestHttp::Reply missing =
        request("POST", "/rest/v1/" + table, m_editor, bodyTemplate.arg(missingId).toUtf8());
    QCOMPARE(foreign.status, 409);
    QCOMPARE(missing.status, foreign.status);
    auto withoutId = [](QJsonObject error, int id) {
        error["details"] = error["details"].toString().replace(QString::number(id), "?");
        return error;
    };
    QCOMPARE(withoutId(foreign.json().toObject(), foreignId), withoutId(missing.json().toObject(), missingId));
    QCOMPARE(snapshot(), m_before);
}

void TestDevBackendSecurity::takeOverOfAnotherWebsitesAdminFails()
{
    // The two steps of the take-over: make the victim a member, then unlink or relink them.
    request("POST", "/rest/v1/website_permissions", m_editor,
            R"({"user_id":1,"website_id":3,"permission_type":"user"})");
    request("PATCH", "/rest/v1/app_users?id=eq.1", m_editor, R"({"auth_id":null})");
    request("PATCH", "/rest/v1/app_users?id=eq.1", m_editor, QJsonDocument(QJsonObject{{"auth_id", editorAuthId}}).toJson());
    QCOMPARE(snapshot(), m_before);
    // The victim still signs in to both websites.
    const TestHttp::Reply websites = request("GET", "/rest/v1/websites?select=id&order=id", m_admin);
    QCOMPARE(ids(websites), QString("1,2"));
    QCOMPARE(ids(request("GET", "/rest/v1/app_users?select=id&auth_id=eq.a0000000-0000-4000-8000-000000000001", m_admin)),
             QString("1"));
}

void TestDevBackendSecurity::visibilityRestsOnMemberships()
{
    // Stepping through media ids from one's own profile picture reads nothing of other websites.
    for (int id = 1; id <= 7; ++id)
        request("PATCH", "/rest/v1/app_users?id=eq.2", m_editor, QStringLiteral(R"({"profile_picture":%1})").arg(id).toUtf8());
    request("PATCH", "/rest/v1/app_users?id=eq.2", m_editor, R"({"profile_picture":null})");
    QCOMPARE(ids(request("GET", "/rest/v1/media?select=id&order=id", m_editor)), QString("6"));
    QCOMPARE(ids(request("GET", "/rest/v1/app_users?select=id&order=id", m_editor)), QString("2"));
    QCOMPARE(ids(request("GET", "/rest/v1/orders?select=id&order=id", m_editor)), QString());
    // The admin sees the members and customers of their websites, and their own picture.
    QCOMPARE(ids(request("GET", "/rest/v1/app_users?select=id&order=id", m_admin)), QString("1,2,3,4"));
    QCOMPARE(ids(request("GET", "/rest/v1/media?select=id&id=eq.7", m_admin)), QString("7"));
    QCOMPARE(snapshot(), m_before);
}

void TestDevBackendSecurity::membersAndOwnRowsStillWork()
{
    const TestHttp::Headers representation{{"Prefer", "return=representation"}};
    // A member of website 1 gets a role on the admin's other website.
    TestHttp::Reply reply = request("POST", "/rest/v1/website_permissions?select=user_id,website_id", m_admin,
                                    R"({"user_id":2,"website_id":2,"permission_type":"user"})", representation);
    QCOMPARE(reply.status, 201);
    // People change their own identity columns.
    reply = request("PATCH", "/rest/v1/app_users?id=eq.3&select=email", m_user, R"({"email":"uma@example.com"})",
                    representation);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[0]["email"].toString(), QString("uma@example.com"));
    // An admin takes over a lock of their website for themselves, and picks a picture of it.
    reply = request("PATCH", "/rest/v1/document_locks?id=eq.2&select=locked_by_user_id", m_admin,
                    R"({"locked_by_user_id":1})", representation);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json()[0]["locked_by_user_id"].toInteger(), 1);
    reply = request("PATCH", "/rest/v1/app_users?id=eq.1&select=profile_picture", m_admin, R"({"profile_picture":4})",
                    representation);
    QCOMPARE(reply.status, 200);
    // References inside one website.
    reply = request("POST", "/rest/v1/posts?select=id", m_editor,
                    R"({"slug":"z","title":"z","website_id":3,"author_id":2,"main_image":6})", representation);
    QCOMPARE(reply.status, 201);
    const qint64 post = reply.json()[0]["id"].toInteger();
    reply = request("POST", "/rest/v1/posts_tags", m_editor,
                    QJsonDocument(QJsonObject{{"post_id", post}, {"tag_id", 6}}).toJson());
    QCOMPARE(reply.status, 201);
    DevBackend::reset();
}

QTEST_GUILESS_MAIN(TestDevBackendSecurity)
#include "tst_devbackendsecurity.moc"
