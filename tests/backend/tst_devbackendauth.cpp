// Sign-in on the local backend: one-time codes, sessions, refresh and
// sign-out, and how tokens are checked.

#include "support/DevBackend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using DevBackend::request;

namespace {

QByteArray body(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// With create_user false an address without an account is refused rather than signed up, which
// unknownAddressGetsNoCode relies on. The empty third argument means that no user's token is sent.
TestHttp::Reply sendCode(const QString &email)
{
    return request("POST", "/auth/v1/otp", {}, body({{"email", email}, {"create_user", false}}));
}

TestHttp::Reply verify(const QString &email, const QString &code)
{
    return request("POST", "/auth/v1/verify", {}, body({{"type", "email"}, {"email", email}, {"token", code}}));
}

// The grant type goes in the URL and the token in the body. Each successful call hands out a new
// refresh token and spends the one given.
TestHttp::Reply refresh(const QString &refreshToken)
{
    return request("POST", "/auth/v1/token?grant_type=refresh_token", {}, body({{"refresh_token", refreshToken}}));
}

// Adds one and wraps within six digits, so the result differs from the code yet has its form:
// "000041" gives "000042", and "999999" gives "000000". Without the padding the leading zeros
// would be lost, and a refusal could be for the length alone.
QString wrongCode(const QString &code)
{
    return QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

// The tests speak HTTP to the backend as the app would, and go round it by way of DevBackend for
// what a client cannot do: read the code that was mailed, make codes or spent tokens older, and
// sign tokens of their own.
class TestDevBackendAuth : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Many of them ask for a code for the same address,
    // and without the reset the second to do so within a minute would get 429.
    void init() { DevBackend::reset(); }

    void codeSignsIn();
    void unknownAddressGetsNoCode();
    void secondCodeWithinAMinuteIsRefused();
    void wrongOrExpiredCodeIsRefused_data();
    void wrongOrExpiredCodeIsRefused();
    void codeWorksOnce();
    void tooManyWrongCodesVoidTheCode();
    void refreshRotatesAndDetectsReuse();
    void logoutEndsEverySession();
    void tokensAreChecked_data();
    void tokensAreChecked();
    void apiKeyIsRequired();
};

void TestDevBackendAuth::codeSignsIn()
{
    // Sent with capitals and a trailing space, then looked up in plain lower case: the backend has
    // to bring an address to one form before it stores the code.
    QCOMPARE(sendCode("Admin@Example.com ").status, 200);
    const QString code = DevBackend::latestCode("admin@example.com");
    QCOMPARE(code.size(), 6);
    QVERIFY(code.toInt() >= 0);

    const TestHttp::Reply reply = verify("admin@example.com", code);
    QCOMPARE(reply.status, 200);
    const QJsonObject session = reply.json().toObject();
    QCOMPARE(session["token_type"].toString(), QString("bearer"));
    QCOMPARE(session["expires_in"].toInteger(), 3600);
    // The expiry is the backend's clock plus an hour; a minute's difference is allowed for the
    // time the request takes.
    QVERIFY(qAbs(session["expires_at"].toInteger() - (QDateTime::currentSecsSinceEpoch() + 3600)) < 60);
    QVERIFY(!session["refresh_token"].toString().isEmpty());
    QCOMPARE(session["user"]["id"].toString(), QString("a0000000-0000-4000-8000-000000000001"));
    QCOMPARE(session["user"]["email"].toString(), QString("admin@example.com"));

    // The access token carries what the database and the app read from it.
    const QByteArray payload = QByteArray::fromBase64(session["access_token"].toString().split('.')[1].toUtf8(),
                                                      QByteArray::Base64UrlEncoding);
    // A JWT is three parts joined by dots, and the claims are the middle one in base64url. They
    // are read here without checking the signature; the request for the user below has the backend
    // do that.
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    QCOMPARE(claims["role"].toString(), QString("authenticated"));
    QCOMPARE(claims["sub"].toString(), session["user"]["id"].toString());
    QCOMPARE(claims["aud"].toString(), QString("authenticated"));
    QVERIFY(!claims["session_id"].toString().isEmpty());

    const TestHttp::Reply user = request("GET", "/auth/v1/user", session["access_token"].toString());
    QCOMPARE(user.status, 200);
    QCOMPARE(user.json()["email"].toString(), QString("admin@example.com"));

    // Signed in, the user reads their own row by auth id: the first thing the app does.
    const TestHttp::Reply row = request(
        "GET", "/rest/v1/app_users?select=id,email&auth_id=eq." + session["user"]["id"].toString(),
        session["access_token"].toString());
    QCOMPARE(row.status, 200);
    // Comparing the whole array shows that one row came back, with the two selected columns and no
    // others. The order of the keys does not matter in this comparison.
    QCOMPARE(row.json().toArray(), QJsonDocument::fromJson(R"([{"id":1,"email":"admin@example.com"}])").array());
}

// Both addresses get the same answer, and an empty latestCode shows that no code was made behind
// the refusal. An address that is not well formed is told apart, with 400 in place of 422.
void TestDevBackendAuth::unknownAddressGetsNoCode()
{
    for (const QString &email : {QString("nobody@example.com"), QString("customer@example.com")}) {
        const TestHttp::Reply reply = sendCode(email);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.json()["error_code"].toString(), QString("otp_disabled"));
        QVERIFY(DevBackend::latestCode(email).isEmpty());
    }
    const TestHttp::Reply malformed = sendCode("not an address");
    QCOMPARE(malformed.status, 400);
    QCOMPARE(malformed.json()["error_code"].toString(), QString("validation_failed"));
}

void TestDevBackendAuth::secondCodeWithinAMinuteIsRefused()
{
    QCOMPARE(sendCode("editor@example.com").status, 200);
    const QString first = DevBackend::latestCode("editor@example.com");
    const TestHttp::Reply again = sendCode("editor@example.com");
    QCOMPARE(again.status, 429);
    QCOMPARE(again.json()["error_code"].toString(), QString("over_email_send_rate_limit"));
    // The refused request must not replace the code: the user may still be about to type the first
    // one.
    QCOMPARE(DevBackend::latestCode("editor@example.com"), first);
    // Another address is not held up.
    QCOMPARE(sendCode("user@example.com").status, 200);
}

// Each row sets one of the two flags, so a refusal can have only the one cause.
void TestDevBackendAuth::wrongOrExpiredCodeIsRefused_data()
{
    QTest::addColumn<bool>("expire");
    QTest::addColumn<bool>("wrong");
    QTest::newRow("wrong code") << false << true;
    QTest::newRow("expired code") << true << false;
}

void TestDevBackendAuth::wrongOrExpiredCodeIsRefused()
{
    QFETCH(bool, expire);
    QFETCH(bool, wrong);
    QCOMPARE(sendCode("admin@example.com").status, 200);
    const QString code = DevBackend::latestCode("admin@example.com");
    if (expire)
        DevBackend::expireCodes("admin@example.com");
    const TestHttp::Reply reply = verify("admin@example.com", wrong ? wrongCode(code) : code);
    // Wrong and expired codes get the same status and error code, so the answer does not tell
    // which it was.
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json()["error_code"].toString(), QString("otp_expired"));
    // The number in the body repeats the HTTP status; the word for the error is in error_code.
    QCOMPARE(reply.json()["code"].toInt(), 403);
    QVERIFY(!reply.json()["msg"].toString().isEmpty());
    if (wrong)  // a wrong guess does not spoil the right code
        QCOMPARE(verify("admin@example.com", code).status, 200);
}

void TestDevBackendAuth::codeWorksOnce()
{
    QCOMPARE(sendCode("admin@example.com").status, 200);
    const QString code = DevBackend::latestCode("admin@example.com");
    QCOMPARE(verify("admin@example.com", code).status, 200);
    QCOMPARE(verify("admin@example.com", code).status, 403);
    // Nor does it work for somebody else.
    QCOMPARE(sendCode("editor@example.com").status, 200);
    // The editor's code is fresh and unused at this point, so the refusal can only come from the
    // address not being the one it was sent to.
    QCOMPARE(verify("user@example.com", DevBackend::latestCode("editor@example.com")).status, 403);
}

// One wrong guess leaves the code usable, as wrongOrExpiredCodeIsRefused shows; after ten, even
// the right one is refused. The guess is the same each time, so repeats count as well. The exact
// limit is not fixed here, only that ten reach it.
void TestDevBackendAuth::tooManyWrongCodesVoidTheCode()
{
    QCOMPARE(sendCode("admin@example.com").status, 200);
    const QString code = DevBackend::latestCode("admin@example.com");
    for (int i = 0; i < 10; ++i)
        QCOMPARE(verify("admin@example.com", wrongCode(code)).status, 403);
    QCOMPARE(verify("admin@example.com", code).status, 403);
}

// Follows one session through its refresh tokens: the first is exchanged, exchanged again at once,
// and then once more after it has been made older. The order matters, since the last step ends the
// session and with it the tokens gained before.
void TestDevBackendAuth::refreshRotatesAndDetectsReuse()
{
    const QJsonObject session = DevBackend::signIn("admin@example.com");
    const QString first = session["refresh_token"].toString();

    const TestHttp::Reply refreshed = refresh(first);
    QCOMPARE(refreshed.status, 200);
    const QString second = refreshed.json()["refresh_token"].toString();
    QVERIFY(!second.isEmpty() && second != first);
    QCOMPARE(refreshed.json()["user"]["email"].toString(), QString("admin@example.com"));
    // The new access token has to work as well, not just be handed out.
    QCOMPARE(request("GET", "/auth/v1/user", refreshed.json()["access_token"].toString()).status, 200);

    // Two requests refreshing together: the just-replaced token still refreshes for a few seconds.
    const TestHttp::Reply together = refresh(first);
    QCOMPARE(together.status, 200);
    QCOMPARE(together.json()["user"]["email"].toString(), QString("admin@example.com"));

    // Later, a spent token is reuse.
    DevBackend::ageSpentRefreshTokens(11);
    // The same call that has just succeeded, with only the age of the spent token changed, so age
    // alone makes the difference between 200 and 400.
    const TestHttp::Reply reused = refresh(first);
    QCOMPARE(reused.status, 400);
    QCOMPARE(reused.json()["error_code"].toString(), QString("refresh_token_already_used"));
    // Reuse ends the session: the newer tokens of that session are void too.
    QCOMPARE(refresh(second).status, 400);
    // Neither newer token has been used yet, so what refuses them is the end of the session and
    // not their own reuse.
    QCOMPARE(refresh(together.json()["refresh_token"].toString()).status, 400);

    // A token the backend has never given out is told apart from a spent one by its error code,
    // though both get 400.
    const TestHttp::Reply unknown = refresh("not-a-token");
    QCOMPARE(unknown.status, 400);
    QCOMPARE(unknown.json()["error_code"].toString(), QString("refresh_token_not_found"));
}

void TestDevBackendAuth::logoutEndsEverySession()
{
    const QJsonObject laptop = DevBackend::signIn("admin@example.com");
    DevBackend::reset();  // clears the resend limit, and the sessions with it
    const QJsonObject desktop = DevBackend::signIn("admin@example.com");
    const QString token = desktop["access_token"].toString();
    // An empty token would send the next request with the anon key, and the logout would fail for
    // another reason than the one under test.
    QVERIFY(!token.isEmpty());

    const TestHttp::Reply out = request("POST", "/auth/v1/logout?scope=global", token, "{}");
    QCOMPARE(out.status, 204);
    QCOMPARE(refresh(desktop["refresh_token"].toString()).status, 400);
    // The access token is still well signed and within its hour. It is refused because its session
    // is gone, hence session_not_found and not the bad_jwt of tokensAreChecked.
    const TestHttp::Reply user = request("GET", "/auth/v1/user", token);
    QCOMPARE(user.status, 403);
    QCOMPARE(user.json()["error_code"].toString(), QString("session_not_found"));
    Q_UNUSED(laptop);

    QCOMPARE(request("POST", "/auth/v1/logout?scope=global", {}, "{}").status, 403);  // the anon key is no session
}

void TestDevBackendAuth::tokensAreChecked_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("restCode");

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Good in all its claims; the rows below each spoil one thing, so that each refusal has one
    // cause.
    const QJsonObject valid{{"role", "authenticated"}, {"sub", "a0000000-0000-4000-8000-000000000001"},
                            {"aud", "authenticated"}, {"exp", now + 600}, {"session_id", "x"}};
    QJsonObject expired = valid;
    expired["exp"] = now - 10;
    QByteArray wrongSignature = DevBackend::signToken(valid);
    // A reference into the array, so the assignment changes the token itself. The character is
    // near the end, within the signature, but not the last: the last one of a base64url text can
    // carry spare bits, and changing those may leave the decoded bytes as they were.
    char &changed = wrongSignature[wrongSignature.size() - 5];
    // An A becomes B and anything else becomes A, so the character does change, whatever it was.
    changed = changed == 'A' ? 'B' : 'A';
    QJsonObject otherRole = valid;
    otherRole["role"] = "postgres";
    const QByteArray header = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Header and claims are well formed, but the part after the second dot is empty: a backend
    // that believed the "none" in the header would let it in.
    const QByteArray unsigned_ = header + '.' + QJsonDocument(valid).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '.';

    // Expiry has a code of its own, so a client can tell that a refresh will help; the other rows
    // share the code for a token that is no good at all.
    QTest::newRow("expired") << DevBackend::signToken(expired) << "PGRST303";
    QTest::newRow("wrong signature") << wrongSignature << "PGRST301";
    QTest::newRow("not a token") << QByteArray("garbage") << "PGRST301";
    QTest::newRow("unsigned") << unsigned_ << "PGRST301";
    // Properly signed and in date: the role alone has to be enough for a refusal.
    QTest::newRow("role that is not a request role") << DevBackend::signToken(otherRole) << "PGRST301";
}

// The same bad token goes to three services, which answer in their own ways: REST with 401, its
// own code and a WWW-Authenticate header, auth with 403 and bad_jwt for all the rows, storage with
// 401.
void TestDevBackendAuth::tokensAreChecked()
{
    QFETCH(QByteArray, token);
    QFETCH(QString, restCode);
    const TestHttp::Reply rest = request("GET", "/rest/v1/posts?select=id", QString::fromLatin1(token));
    QCOMPARE(rest.status, 401);
    QCOMPARE(rest.json()["code"].toString(), restCode);
    QVERIFY(rest.header("WWW-Authenticate").startsWith("Bearer"));

    const TestHttp::Reply user = request("GET", "/auth/v1/user", QString::fromLatin1(token));
    QCOMPARE(user.status, 403);
    QCOMPARE(user.json()["error_code"].toString(), QString("bad_jwt"));

    const TestHttp::Reply upload = request("POST", "/storage/v1/object/media/1/x.txt", QString::fromLatin1(token),
                                           "hello", {{"Content-Type", "text/plain"}});
    QCOMPARE(upload.status, 401);
}

// Uses TestHttp::send directly, which is given just the headers listed here, so the key can be
// left out or replaced.
void TestDevBackendAuth::apiKeyIsRequired()
{
    const QUrl posts(DevBackend::url() + "/rest/v1/posts?select=id");
    TestHttp::Reply reply = TestHttp::send("GET", posts);
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.json()["message"].toString(), QString("No API key found in request"));

    // A key signed with another secret, even with the right claims, is not a key.
    const QByteArray forged = DevBackend::anonKey().toUtf8().chopped(3) + "abc";
    reply = TestHttp::send("GET", posts, {{"apikey", forged}});
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.json()["message"].toString(), QString("Invalid API key"));

    // An access token is not an API key either.
    const QJsonObject session = DevBackend::signIn("admin@example.com");
    // The token is one this backend signed itself, and good for a signed-in request, so a good
    // signature is not enough to make a key.
    reply = TestHttp::send("GET", posts, {{"apikey", session["access_token"].toString().toUtf8()}});
    QCOMPARE(reply.status, 401);
}

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestDevBackendAuth)
#include "tst_devbackendauth.moc"
