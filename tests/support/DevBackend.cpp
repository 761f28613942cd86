/*
 * Controls the local backend over HTTP for the tests: address and keys come from an environment
 * file read once, control calls go through testRequest with the service key, and ordinary API
 * calls go through request with the anon key. Faults and holds are armed through arm, which also
 * records them in a process-wide list. That list is later compared with what the backend still has
 * waiting, so a fault no request met can be reported with the test that armed it. Both reset and
 * faultsNeverMet empty the list after comparing.
 */
#include "DevBackend.h"
#include "FaultProxy.h"
#include "TestSupport.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QtTest>

namespace DevBackend {
namespace {

const QHash<QString, QString> &environment()
{
    // The initialiser runs on first use and its result is kept for the life of the process, so
    // later changes to the file or the variable have no effect.
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> out;
        const QString path = qEnvironmentVariable("LARKSPINDLE_DEVBACKEND_ENV");
        QFile file(path);
        // qFatal ends the process, so the parsing below can rely on an open file.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            qFatal("The local backend is not running: LARKSPINDLE_DEVBACKEND_ENV (%s) names no readable file. "
                   "Backend tests run under ctest with the devbackend fixture.",
                   qPrintable(path));
        for (const QByteArray &line : file.readAll().split('\n')) {
            // The split is at the first '=', so "KEY=a=b" gives KEY the value "a=b". Lines without
            // '=' or with nothing before it are skipped, and trimming drops a trailing carriage
            // return.
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
        }
        return out;
    }();
    return values;
}

TestHttp::Reply testRequest(const QByteArray &method, const QString &endpoint, const QJsonObject &body = {},
                            const QString &query = {})
{
    QUrl address(url() + "/__test/" + endpoint);
    if (!query.isEmpty())
        address.setQuery(query);
    // An empty object is sent as no body at all rather than as "{}".
    const TestHttp::Reply reply =
        TestHttp::send(method, address, {{"apikey", serviceKey().toUtf8()}},
                       body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    // A refused control leaves the backend other than the test believes: going on would test nothing.
    if (reply.status < 200 || reply.status >= 300)
        qFatal("local backend test endpoint %s %s answered %d: %s", method.constData(), qPrintable(endpoint),
               reply.status, reply.body.constData());
    return reply;
}

// A fault or hold as a test armed it, and the test (and data row) that did.
struct ArmedFault
{
    QJsonObject fault;   // as the backend lists it while none of it is used
    QString armedBy;
};

QList<ArmedFault> &armedFaults()
{
    static QList<ArmedFault> armed;
    return armed;
}

void arm(const QJsonObject &fault)
{
    // Posting comes before recording: a refused fault ends the process in testRequest. The entry
    // is then written in the backend's normal form, because neverMet compares whole objects. For
    // example, method "get" with count 0 and delay -5 is recorded as "GET", 1 and 0.
    testRequest("POST", "faults", fault);
    // The backend lists a fault's method in capitals, "*" standing for any.
    QJsonObject listed{{"method", fault.value("method").toString().isEmpty()
                                      ? QStringLiteral("*")
                                      : fault.value("method").toString().toUpper()},
                       {"path", fault.value("path")},
                       {"status", fault.value("status").toInt()},
                       {"count", qMax(1, fault.value("count").toInt(1))},
                       {"delay_ms", qMax(0, fault.value("delay_ms").toInt())},
                       {"hold", fault.value("hold").toBool()}};
    armedFaults().append({listed, currentTestName()});
}

// The armed faults among `armed` that the backend still lists untouched.
QStringList neverMet(const QList<ArmedFault> &armed)
{
    // With nothing armed there is no request to the backend.
    if (armed.isEmpty())
        return {};
    QJsonArray waiting = testRequest("GET", "faults").json().toArray();
    QStringList out;
    for (const ArmedFault &entry : armed) {
        for (qsizetype i = 0; i < waiting.size(); ++i) {
            // Equality covers every field, so a fault whose listed count has dropped no longer
            // matches and is taken as met.
            if (waiting.at(i).toObject() == entry.fault) {
                // Each listing answers for one armed entry. If two identical faults were armed and
                // one is still listed, one is reported, under the name of whichever was armed
                // first.
                waiting.removeAt(i);
                out.append(QStringLiteral("%1 %2 (armed by %3)")
                               .arg(entry.fault.value("method").toString(), entry.fault.value("path").toString(),
                                    entry.armedBy));
                break;
            }
        }
    }
    return out;
}

} // namespace

QString url()
{
    const QString value = environment().value("LARKSPINDLE_BACKEND_URL");
    // The variables are set on the first call of url() and not again, so a test that changes them
    // later keeps its own values.
    static const bool exported = [&] {
        qputenv("LARKSPINDLE_BACKEND_URL", value.toUtf8());
        qputenv("LARKSPINDLE_ANON_KEY", environment().value("LARKSPINDLE_ANON_KEY").toUtf8());
        return true;
    }();
    Q_UNUSED(exported);
    return value;
}

QString anonKey()
{
    return environment().value("LARKSPINDLE_ANON_KEY");
}

QString serviceKey()
{
    return environment().value("LARKSPINDLE_SERVICE_KEY");
}

QString latestCode(const QString &email)
{
    const QJsonArray messages = testRequest("GET", "mailbox", {}, "email=" + QUrl::toPercentEncoding(email)).json().toArray();
    return messages.isEmpty() ? QString() : messages.last().toObject().value("code").toString();
}

void reset()
{
    // A test may reset the backend on purpose with its own faults armed; those of an
    // earlier test still waiting mean nobody checked that test's faults.
    const QString test = currentTestName();
    QList<ArmedFault> earlier;
    for (const ArmedFault &entry : std::as_const(armedFaults()))
        if (entry.armedBy != test)
            earlier.append(entry);
    // The backend must be asked before the reset request below, which clears the faults it lists.
    QStringList unmet = neverMet(earlier);
    unmet += FaultProxy::faultsNeverMet(test);
    armedFaults().clear();
    testRequest("POST", "reset", QJsonObject{{"all", true}});
    // The failure is reported after the reset, so the backend is back at its seed data even when
    // the calling test is marked failed.
    if (!unmet.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("faults an earlier test armed were never met: ") + unmet.join(", ")),
                     __FILE__, __LINE__);
}

void injectFault(const QString &method, const QString &pathPattern, int status, int count, int delayMs)
{
    arm({{"method", method}, {"path", pathPattern}, {"status", status}, {"count", count}, {"delay_ms", delayMs}});
}

QStringList faultsNeverMet()
{
    if (armedFaults().isEmpty())
        return {};
    // The names are copied out before the list is cleared, since they are built from its entries.
    const QStringList unmet = neverMet(armedFaults());
    armedFaults().clear();
    // What is left of them must not meet the next test's requests.
    testRequest("DELETE", "faults");
    return unmet;
}

QStringList unusedFaults()
{
    // Unlike faultsNeverMet, this reports the backend's list as it stands and forgets nothing, so
    // it can be called repeatedly within a test.
    QStringList out;
    for (const QJsonValue &fault : testRequest("GET", "faults").json().toArray())
        out.append(fault[QLatin1String("method")].toString() + ' ' + fault[QLatin1String("path")].toString());
    return out;
}

void holdRequests(const QString &method, const QString &pathPattern, int count, int status)
{
    // Going through arm means that a hold no request met is reported just like a fault.
    arm({{"method", method}, {"path", pathPattern}, {"count", count}, {"hold", true}, {"status", status}});
}

int heldRequests()
{
    return int(testRequest("GET", "held").json().toArray().size());
}

void releaseHeldRequests(const QString &method)
{
    // Without a method the body is left empty, which releases every waiting request.
    testRequest("POST", "release", method.isEmpty() ? QJsonObject() : QJsonObject{{"method", method}});
}

QJsonArray requestLog()
{
    return testRequest("GET", "requests").json().toArray();
}

void clearRequestLog()
{
    testRequest("DELETE", "requests");
}

void expireCodes(const QString &email)
{
    testRequest("POST", "expire-codes", {{"email", email}});
}

void ageSpentRefreshTokens(int seconds)
{
    testRequest("POST", "age-refresh-tokens", {{"seconds", seconds}});
}

void setAccessTokenLifetime(int seconds)
{
    testRequest("POST", "access-token-lifetime", {{"seconds", seconds}});
}

QByteArray signToken(const QJsonObject &claims)
{
    // JWT parts use the URL-safe alphabet without '=' padding; plain Base64 could put '+', '/' or
    // '=' into the token.
    constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(base64url);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64url);
    const QByteArray input = header + '.' + payload;
    // The signature covers the encoded text "header.payload", not the raw JSON, so the claims must
    // not be serialised again afterwards. The message comes first in this call and the key second.
    const QByteArray signature = QMessageAuthenticationCode::hash(
        input, environment().value("LARKSPINDLE_JWT_SECRET").toUtf8(), QCryptographicHash::Sha256);
    return input + '.' + signature.toBase64(base64url);
}

QJsonObject signIn(const QString &email)
{
    // A failed step only warns and the flow goes on, so callers get whatever object the verify
    // reply held, or an empty one. The code is looked up while the second request is being built,
    // after the first was answered.
    const TestHttp::Reply sent = request("POST", "/auth/v1/otp", {},
                                         QJsonDocument(QJsonObject{{"email", email}, {"create_user", false}}).toJson());
    if (sent.status != 200)
        qWarning("sending a code to %s answered %d: %s", qPrintable(email), sent.status, sent.body.constData());
    const TestHttp::Reply verified = request(
        "POST", "/auth/v1/verify", {},
        QJsonDocument(QJsonObject{{"type", "email"}, {"email", email}, {"token", latestCode(email)}}).toJson());
    if (verified.status != 200)
        qWarning("verifying the code of %s answered %d: %s", qPrintable(email), verified.status,
                 verified.body.constData());
    return verified.json().toObject();
}

TestHttp::Reply request(const QByteArray &method, const QString &pathAndQuery, const QString &token,
                        const QByteArray &body, const TestHttp::Headers &extraHeaders)
{
    TestHttp::Headers headers{{"apikey", anonKey().toUtf8()},
                              {"Authorization", "Bearer " + (token.isEmpty() ? anonKey() : token).toUtf8()}};
    // Extra headers are added after the two standard ones and do not replace them.
    headers += extraHeaders;
    return TestHttp::send(method, QUrl(url() + pathAndQuery), headers, body);
}

} // namespace DevBackend
