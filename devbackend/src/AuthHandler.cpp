/*
 * Answers the e-mail code sign-in calls: a request for a code, its exchange for a session, token
 * refresh, user lookup and logout. handle picks the route, and verify and refresh both end in
 * issueSession, which must run inside the caller's open transaction because it stores a refresh
 * token. Codes and refresh tokens are stored as SHA-256 hashes, so a lookup hashes the presented
 * value first. Refusals leave as HttpError, and work not committed by then is rolled back when the
 * pooled connection is destroyed. Request threads share the resend table, guarded by m_limitMutex,
 * and the atomic token lifetime.
 */
#include "AuthHandler.h"

#include "HttpError.h"
#include "SqlError.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstring>

namespace {

// Gives 64 hex characters, two for each of the 32 digest bytes. Storing and looking up must both
// go through here, since the database compares the hex text exactly.
QByteArray hashOf(const QByteArray &secret)
{
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex();
}

QString sixDigitCode()
{
    // Rejection sampling keeps every code equally likely.
    for (;;) {
        // 2^32 is 4294967296, not a multiple of a million, so the 967296 values from 4294000000 up
        // are drawn again; keeping them would favour the codes 000000 to 967295. A draw of
        // 4200000042 leaves 42 and is padded to "000042".
        const QByteArray bytes = Jwt::randomToken(4);
        quint32 n = 0;
        std::memcpy(&n, bytes.constData(), 4);
        if (n < 4294000000u)
            return QStringLiteral("%1").arg(n % 1000000u, 6, 10, QLatin1Char('0'));
    }
}

QString normalisedEmail(const QJsonObject &body)
{
    const QString email = body.value("email").toString().trimmed().toLower();
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (email.isEmpty() || !shape.match(email).hasMatch())
        throw HttpError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
    return email;
}

QString text(const std::optional<QByteArray> &v)
{
    // SQL NULL and an absent value both become a null QString, so callers check for rows first
    // where that matters.
    return v ? QString::fromUtf8(*v) : QString();
}

} // namespace

GatewayResponse AuthHandler::handle(const GatewayRequest &request, const QStringList &segments)
{
    // Exactly one segment is accepted: ["otp"] can route, while [] and ["otp", "x"] leave an empty
    // name that matches nothing and reach the 404, as does a known name with the wrong method.
    const QString endpoint = segments.size() == 1 ? segments[0] : QString();
    try {
        if (endpoint == "otp" && request.method == "POST")
            return sendCode(request);
        if (endpoint == "verify" && request.method == "POST")
            return verify(request);
        if (endpoint == "token" && request.method == "POST")
            return refresh(request);
        if (endpoint == "user" && (request.method == "GET" || request.method == "HEAD"))
            return user(request);
        if (endpoint == "logout" && request.method == "POST")
            return logout(request);
    } catch (const SqlError &e) {
        // SQLSTATE and server message go to the log only; the client gets a general 500.
        qWarning("auth: database error %s: %s", qPrintable(e.sqlState), qPrintable(e.message));
        throw HttpError::auth(500, "unexpected_failure", "Database error");
    }
    throw HttpError::auth(404, "not_found", "Not found");
}

QJsonObject AuthHandler::bodyObject(const GatewayRequest &request) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // Valid JSON that is not an object, such as [1], is refused as well, so callers can read
    // fields straight away.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw HttpError::auth(400, "bad_json", "Could not parse request body as JSON: " + error.errorString());
    return doc.object();
}

GatewayResponse AuthHandler::sendCode(const GatewayRequest &request)
{
    const QJsonObject body = bodyObject(request);
    const QString email = normalisedEmail(body);
    auto conn = m_pool.acquire();
    // The account lookup comes before the resend limit, so an unknown address never gets an entry
    // in m_lastCodeSent.
    const SqlRows found = conn->exec("SELECT id FROM auth.users WHERE lower(email) = $1", {{email.toUtf8()}});
    // Sign-ups are closed: only people with an account get a code, whatever create_user says.
    if (found.rows.isEmpty())
        throw HttpError::auth(422, "otp_disabled", "Signups not allowed for otp");
    const QString userId = text(found.value());
    {
        // Check and insert share one lock, so of two simultaneous requests for an address only one
        // gets past. The lock ends with this block and is not held during the database writes.
        std::lock_guard lock(m_limitMutex);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto last = m_lastCodeSent.constFind(email);
        if (last != m_lastCodeSent.cend() && last->secsTo(now) < otpResendSeconds) {
            // secsTo drops fractions, so 59.9 seconds count as 59 and the wait told to the caller
            // is at least 1. With the last code 45 seconds ago it is 15.
            const qint64 wait = otpResendSeconds - last->secsTo(now);
            throw HttpError::auth(429, "over_email_send_rate_limit",
                                  QStringLiteral("For security purposes, you can only request this after %1 seconds.")
                                      .arg(wait));
        }
        m_lastCodeSent.insert(email, now);
    }
    const QString code = sixDigitCode();
    // Delete and insert commit together: if the insert throws, the Connection destructor rolls
    // back and the earlier code stays usable.
    conn->exec("BEGIN");
    // A new code replaces every earlier one.
    conn->exec("DELETE FROM auth.one_time_codes WHERE user_id = $1", {{userId.toUtf8()}});
    // The user id is hashed in with the code, so equal codes of two users give different hashes.
    // verify must build the same id:code string.
    conn->exec("INSERT INTO auth.one_time_codes (user_id, code_hash, expires_at) "
               "VALUES ($1, $2, now() + interval '1 hour')",
               {{userId.toUtf8()}, {hashOf(userId.toUtf8() + ':' + code.toUtf8())}});
    conn->exec("COMMIT");
    // Delivery waits for COMMIT, so a code that arrives can already be verified.
    m_mailbox.deliver(email, code);
    return GatewayResponse::json(200, "{}");
}

GatewayResponse AuthHandler::verify(const GatewayRequest &request)
{
    const QJsonObject body = bodyObject(request);
    const QString type = body.value("type").toString();
    if (type != "email" && type != "magiclink")
        throw HttpError::auth(400, "validation_failed", "Verify requires a verification type");
    const QString email = normalisedEmail(body);
    const QString token = body.value("token").toString().trimmed();
    auto conn = m_pool.acquire();
    const SqlRows found = conn->exec("SELECT id FROM auth.users WHERE lower(email) = $1", {{email.toUtf8()}});
    // An unknown address, an empty token and a wrong, used or expired code all get this one
    // answer, so the reply does not tell them apart.
    const auto expired = [] { return HttpError::auth(403, "otp_expired", "Token has expired or is invalid"); };
    if (found.rows.isEmpty() || token.isEmpty())
        throw expired();
    const QString userId = text(found.value());
    conn->exec("BEGIN");
    // Checking and spending the code are one UPDATE: a row matches only while used_at is null, so
    // two requests with the same code cannot both get it back.
    const SqlRows used = conn->exec(
        "UPDATE auth.one_time_codes SET used_at = now() "
        "WHERE user_id = $1 AND code_hash = $2 AND used_at IS NULL AND expires_at > now() RETURNING id",
        {{userId.toUtf8()}, {hashOf(userId.toUtf8() + ':' + token.toUtf8())}});
    // SET reads the old row, hence the + 1: with maxWrongCodes at 10, a stored 9 makes 10 >= 10
    // and sets used_at, after which even the right code no longer matches.
    if (used.rows.isEmpty()) {
        // Guessing is bounded: after a few wrong codes the outstanding code is void.
        conn->exec("UPDATE auth.one_time_codes SET failed_attempts = failed_attempts + 1, "
                   "used_at = CASE WHEN failed_attempts + 1 >= $2 THEN now() ELSE used_at END "
                   "WHERE user_id = $1 AND used_at IS NULL",
                   {{userId.toUtf8()}, {QByteArray::number(maxWrongCodes)}});
        // Commit before throwing; otherwise the destructor's rollback would undo the count and the
        // limit would never be reached.
        conn->exec("COMMIT");
        throw expired();
    }
    // This precedes issueSession so that the user object read there, in the same transaction,
    // carries the new last_sign_in_at.
    conn->exec("UPDATE auth.users SET last_sign_in_at = now(), updated_at = now() WHERE id = $1",
               {{userId.toUtf8()}});
    const QString sessionId = text(
        conn->exec("INSERT INTO auth.sessions (user_id) VALUES ($1) RETURNING id", {{userId.toUtf8()}}).value());
    const QByteArray session = issueSession(*conn, userId, sessionId);
    conn->exec("COMMIT");
    return GatewayResponse::json(200, session);
}

GatewayResponse AuthHandler::refresh(const GatewayRequest &request)
{
    if (request.queryValue("grant_type") != "refresh_token")
        throw HttpError::auth(400, "validation_failed", "unsupported_grant_type");
    const QJsonObject body = bodyObject(request);
    const QByteArray token = body.value("refresh_token").toString().toUtf8();
    if (token.isEmpty())
        throw HttpError::auth(400, "validation_failed", "Refresh Token is required");
    auto conn = m_pool.acquire();
    conn->exec("BEGIN");
    // Finding and revoking the token in one statement lets only one of two parallel refreshes take
    // it: under PostgreSQL's default isolation the second waits for the row, then sees it revoked
    // and gets nothing. The join makes a token whose session is gone match nothing either.
    const SqlRows taken = conn->exec(
        "UPDATE auth.refresh_tokens t SET revoked = true, revoked_at = now() FROM auth.sessions s "
        "WHERE t.token_hash = $1 AND NOT t.revoked AND s.id = t.session_id RETURNING s.id, s.user_id",
        {{hashOf(token)}});
    if (taken.rows.isEmpty()) {
        // Nothing was taken, so a spent token has to be told from an unknown one. The third column
        // says whether the revocation is younger than refreshReuseSeconds: 4 seconds ago gives
        // "t", 12 seconds ago gives "f".
        const SqlRows reused = conn->exec(
            "SELECT t.session_id, s.user_id, t.revoked_at > now() - make_interval(secs => $2) "
            "FROM auth.refresh_tokens t JOIN auth.sessions s ON s.id = t.session_id WHERE t.token_hash = $1",
            {{hashOf(token)}, {QByteArray::number(refreshReuseSeconds)}});
        if (!reused.rows.isEmpty() && reused.value(0, 2) == QByteArray("t")) {
            // Just replaced: another request refreshed at the same moment. The session goes on.
            const QByteArray session = issueSession(*conn, text(reused.value(0, 1)), text(reused.value(0, 0)));
            conn->exec("COMMIT");
            return GatewayResponse::json(200, session);
        }
        if (!reused.rows.isEmpty()) {
            // A second use of a spent token ends the whole session.
            conn->exec("DELETE FROM auth.sessions WHERE id = $1", {{reused.value()}});
            // As in verify, the change must be committed before the throw, or the session would
            // survive the rollback.
            conn->exec("COMMIT");
            throw HttpError::auth(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        }
        conn->exec("COMMIT");
        throw HttpError::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    }
    // The UPDATE returns the session id first and the user id second, while issueSession takes
    // them the other way round.
    const QByteArray session = issueSession(*conn, text(taken.value(0, 1)), text(taken.value(0, 0)));
    conn->exec("COMMIT");
    return GatewayResponse::json(200, session);
}

QJsonObject AuthHandler::bearerClaims(const GatewayRequest &request) const
{
    const QString header = request.header("Authorization");
    if (!header.startsWith("Bearer ", Qt::CaseInsensitive))
        throw HttpError::auth(401, "no_authorization", "This endpoint requires a Bearer token");
    Jwt::Failure failure;
    const auto claims = m_jwt.verify(header.mid(7).trimmed().toUtf8(), &failure);
    if (!claims)
        throw HttpError::auth(403, "bad_jwt",
                              failure == Jwt::Failure::Expired
                                  ? QStringLiteral("invalid JWT: unable to parse or verify signature, token has expired")
                                  : QStringLiteral("invalid JWT: unable to parse or verify signature, signature is invalid"));
    // The anon and service keys are signed by the same Jwt object and would verify too, so the
    // role check is what keeps them from passing as a signed-in user.
    if (claims->value("role").toString() != "authenticated" || claims->value("sub").toString().isEmpty())
        throw HttpError::auth(403, "bad_jwt", "invalid claim: missing sub claim");
    return *claims;
}

GatewayResponse AuthHandler::user(const GatewayRequest &request)
{
    const QJsonObject claims = bearerClaims(request);
    auto conn = m_pool.acquire();
    // A signature stays valid until exp, so the session row is looked up to make a logout count
    // here at once. Ids are compared as text, so a malformed or missing claim matches no row
    // instead of failing a cast.
    const SqlRows session = conn->exec("SELECT 1 FROM auth.sessions WHERE id::text = $1 AND user_id::text = $2",
                                       {{claims.value("session_id").toString().toUtf8()},
                                        {claims.value("sub").toString().toUtf8()}});
    if (session.rows.isEmpty())
        throw HttpError::auth(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    const QJsonObject user = userObject(*conn, claims.value("sub").toString());
    if (user.isEmpty())
        throw HttpError::auth(403, "user_not_found", "User from sub claim in JWT does not exist");
    return GatewayResponse::json(200, QJsonDocument(user).toJson(QJsonDocument::Compact));
}

GatewayResponse AuthHandler::logout(const GatewayRequest &request)
{
    const QJsonObject claims = bearerClaims(request);
    // Without a scope the logout is global and ends every session of the user; local ends only the
    // caller's, and others spares just that one.
    const QString scope = request.hasQuery("scope") ? request.queryValue("scope") : QStringLiteral("global");
    const QByteArray userId = claims.value("sub").toString().toUtf8();
    const QByteArray sessionId = claims.value("session_id").toString().toUtf8();
    auto conn = m_pool.acquire();
    if (scope == "global")
        conn->exec("DELETE FROM auth.sessions WHERE user_id::text = $1", {{userId}});
    else if (scope == "local")
        conn->exec("DELETE FROM auth.sessions WHERE id::text = $1 AND user_id::text = $2", {{sessionId}, {userId}});
    else if (scope == "others")
        conn->exec("DELETE FROM auth.sessions WHERE user_id::text = $1 AND id::text <> $2", {{userId}, {sessionId}});
    else
        throw HttpError::auth(400, "validation_failed", "Unsupported logout scope");
    // The reply is 204 even when the DELETE matched nothing; the row count is not looked at.
    return GatewayResponse::empty(204);
}

QJsonObject AuthHandler::userObject(DatabasePool::Connection &conn, const QString &userId)
{
    // PostgreSQL builds the whole JSON text, which is only parsed here. An unknown id gives an
    // empty object, which user turns into a 403.
    const SqlRows rows = conn.exec(
        "SELECT json_build_object('id', id, 'aud', 'authenticated', 'role', 'authenticated', 'email', email, "
        "'email_confirmed_at', email_confirmed_at, 'phone', '', 'confirmed_at', email_confirmed_at, "
        "'last_sign_in_at', last_sign_in_at, "
        "'app_metadata', json_build_object('provider', 'email', 'providers', json_build_array('email')), "
        "'user_metadata', '{}'::json, 'identities', '[]'::json, 'created_at', created_at, "
        "'updated_at', updated_at, 'is_anonymous', false)::text FROM auth.users WHERE id::text = $1",
        {{userId.toUtf8()}});
    if (rows.rows.isEmpty())
        return {};
    return QJsonDocument::fromJson(rows.value().value_or("{}")).object();
}

QByteArray AuthHandler::issueSession(DatabasePool::Connection &conn, const QString &userId, const QString &sessionId)
{
    // The plain token leaves only in the response; the table gets its hash, so it cannot be read
    // back later. 24 bytes encode to 32 characters that need no escaping in a URL.
    const QByteArray refreshToken = Jwt::randomToken(24).toBase64(QByteArray::Base64UrlEncoding
                                                                   | QByteArray::OmitTrailingEquals);
    conn.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id) VALUES ($1, $2)",
              {{hashOf(refreshToken)}, {sessionId.toUtf8()}});
    const QJsonObject user = userObject(conn, userId);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Read once, because a test hook may change the atomic meanwhile and exp, expires_in and
    // expires_at must agree. With now at 1000 and a lifetime of 3600, exp and expires_at are both
    // 4600.
    const int lifetime = m_accessTokenLifetime;
    const QJsonObject claims{
        {"aud", "authenticated"},
        {"exp", now + lifetime},
        {"iat", now},
        {"iss", m_issuer},
        {"sub", userId},
        {"email", user.value("email")},
        {"phone", ""},
        {"app_metadata", user.value("app_metadata")},
        {"user_metadata", QJsonObject()},
        {"role", "authenticated"},
        {"aal", "aal1"},
        {"amr", QJsonArray{QJsonObject{{"method", "otp"}, {"timestamp", now}}}},
        {"session_id", sessionId},
        {"is_anonymous", false},
    };
    const QJsonObject session{
        {"access_token", QString::fromLatin1(m_jwt.sign(claims))},
        {"token_type", "bearer"},
        {"expires_in", lifetime},
        {"expires_at", now + lifetime},
        {"refresh_token", QString::fromLatin1(refreshToken)},
        {"user", user},
    };
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

// Gateway::reset calls this, so after a reset a code can be requested at once and a lifetime set
// by a test does not carry over.
void AuthHandler::resetLimits()
{
    std::lock_guard lock(m_limitMutex);
    m_lastCodeSent.clear();
    m_accessTokenLifetime = defaultAccessTokenLifetime;
}

void AuthHandler::expireCodes(const QString &email)
{
    auto conn = m_pool.acquire();
    // One second in the past is enough to fail the expires_at > now() test in verify; used_at and
    // the hash stay as they were.
    conn->exec("UPDATE auth.one_time_codes c SET expires_at = now() - interval '1 second' FROM auth.users u "
               "WHERE u.id = c.user_id AND lower(u.email) = lower($1)",
               {{email.toUtf8()}});
}

void AuthHandler::ageSpentRefreshTokens(int seconds)
{
    auto conn = m_pool.acquire();
    // Moves the revocation back instead of waiting: a token spent 2 seconds ago and aged by 10
    // counts as 12 seconds old, outside the 10-second grace, so its next use makes refresh end the
    // session.
    conn->exec("UPDATE auth.refresh_tokens SET revoked_at = revoked_at - make_interval(secs => $1) "
               "WHERE revoked_at IS NOT NULL",
               {{QByteArray::number(seconds)}});
}
