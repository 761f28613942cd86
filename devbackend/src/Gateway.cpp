/*
 * Runs a local HTTP backend that puts REST, auth and storage handlers behind one port and checks
 * API keys and tokens for them. serve decodes the target, picks an interface and calls dispatch,
 * which authenticates and hands over to the matching handler; exceptions become JSON errors. The
 * constructor opens the pools, loads the schema and fills in media, and run adds the auth handler
 * once the port is known. In test mode requests can be logged, held or failed on purpose, and
 * reset takes m_resetLock exclusively while dispatches share it.
 */
#include "Gateway.h"

#include "HttpError.h"
#include "MediaSeeder.h"
#include "SqlError.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

// Returns nullopt for a broken escape instead of passing it through. The plus sign means a space
// only in query strings, so path segments are decoded with plusIsSpace false and "a+b" keeps its
// plus there.
std::optional<QByteArray> percentDecode(const QByteArray &raw, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '%') {
            // Both hex digits must lie inside the input. In "a%20b" the escape starts at 1 and 3 <
            // 5 holds; in "a%2" 3 >= 3 refuses it before anything is read past the end.
            if (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2])))
                return std::nullopt;
            out.append(char(QByteArray::fromHex(raw.mid(i + 1, 2)).at(0)));
            // Two here and one from the loop step over the whole escape.
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    // NUL cannot travel to the database intact; refuse it rather than cut values short.
    if (out.contains('\0'))
        return std::nullopt;
    return out;
}

// Percent-decoded text that must be valid UTF-8: never silently repaired into U+FFFD.
std::optional<QString> decodeText(const QByteArray &raw, bool plusIsSpace)
{
    const auto bytes = percentDecode(raw, plusIsSpace);
    if (!bytes)
        return std::nullopt;
    // Stateless makes an incomplete sequence at the end count as an error: "%C3" alone is refused,
    // not kept waiting for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isLoopback(const std::string &address)
{
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

// The body as the request log keeps it: text up to a size, otherwise only its length.
QString logBody(const QByteArray &body)
{
    // The limit counts bytes: a body of 65536 is still kept as text, and one of 65537 is logged as
    // "<65537 bytes>".
    constexpr qsizetype maxLoggedBody = 64 * 1024;
    if (body.size() > maxLoggedBody)
        return QStringLiteral("<%1 bytes>").arg(body.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    // Binary bodies such as images end up here and are noted by length only.
    if (decoder.hasError())
        return QStringLiteral("<%1 bytes>").arg(body.size());
    return text;
}

} // namespace

// The order matters: the pools come first because schema, storage and REST all use them, and the
// schema is loaded before RestHandler receives it. m_auth stays empty until run, since its issuer
// contains the port.
Gateway::Gateway(Options options)
    : m_options(std::move(options)), m_jwt(m_options.jwtSecret), m_mailbox(m_options.testMode)
{
    // Both keys are signed afresh on each start and hold for 3650 days, so clients should take the
    // current key from the environment file.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 tenYears = 10LL * 365 * 24 * 3600;
    m_anonKey = m_jwt.sign({{"iss", "supabase"}, {"ref", "larkspindle-local"}, {"role", "anon"},
                            {"iat", now}, {"exp", now + tenYears}});
    m_serviceKey = m_jwt.sign({{"iss", "supabase"}, {"ref", "larkspindle-local"}, {"role", "service_role"},
                               {"iat", now}, {"exp", now + tenYears}});
    m_restPool = std::make_unique<DatabasePool>(m_options.restConnInfo, 12);
    m_adminPool = std::make_unique<DatabasePool>(m_options.adminConnInfo, 4);
    {
        // The block returns the connection as soon as the schema is read, so it is not held
        // through the remaining setup.
        auto conn = m_adminPool->acquire();
        m_schema.load(*conn);
    }
    m_storage = std::make_unique<StorageHandler>(*m_adminPool, m_options.storageDir);
    {
        auto conn = m_adminPool->acquire();
        MediaSeeder::fillMissing(*conn, *m_storage);
    }
    m_rest = std::make_unique<RestHandler>(*m_restPool, m_schema);
    m_server = std::make_unique<HttpServer>(
        HttpServer::Limits{},
        [this](const HttpServer::Request &request) { return checkHead(request); },
        [this](HttpServer::Request &request) { return serve(request); },
        [this](const HttpServer::Request &request, int status, const QString &message) {
            // This callback has only the raw target, not the segments decoded in serve, so
            // interfaceOf picks the error shape from the text.
            return errorResponse(interfaceOf(request.target), status, message);
        });
}

Gateway::~Gateway() = default;

int Gateway::run()
{
    // The address is built from the port that bind returns, not from the option. Zero or less
    // means that binding failed, and the process ends with 1.
    const int port = m_server->bind(m_options.port);
    if (port <= 0) {
        std::fprintf(stderr, "larkspindle-devbackend: cannot listen on 127.0.0.1:%d\n", m_options.port);
        return 1;
    }
    m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // dispatch and testEndpoint use m_auth without a null check, so it must exist before
    // m_server->run starts taking requests.
    m_auth = std::make_unique<AuthHandler>(*m_adminPool, m_jwt, m_mailbox, m_baseUrl + "/auth/v1");
    // Written before the start message, so whoever waits for that line finds the current address
    // and key already in the file.
    writeEnvFile(port);
    std::printf("Local backend listening at %s%s\n", qPrintable(m_baseUrl), m_options.testMode ? " (test mode)" : "");
    if (!m_options.testMode)
        std::printf("Sign in as admin@example.com, editor@example.com or user@example.com; "
                    "one-time codes appear here.\n");
    // Output to a pipe is block-buffered, so without the flush a waiting parent process might not
    // see the start message.
    std::fflush(stdout);
    return m_server->run() ? 0 : 1;
}

void Gateway::stop()
{
    m_server->stop();
}

void Gateway::writeEnvFile(int port) const
{
    // An empty path turns the file off. A failed write is only reported, and the backend goes on
    // without it.
    if (m_options.envFile.empty())
        return;
    QByteArray text = "LARKSPINDLE_BACKEND_URL=http://127.0.0.1:" + QByteArray::number(port) + '\n'
                      + "LARKSPINDLE_ANON_KEY=" + m_anonKey + '\n';
    if (m_options.testMode) {
        // Only test runs get the keys that bypass row-level security.
        text += "LARKSPINDLE_SERVICE_KEY=" + m_serviceKey + '\n';
        text += "LARKSPINDLE_JWT_SECRET=" + m_options.jwtSecret + '\n';
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader sees the
    // old content or the new, not half of it. An early return leaves the old file as it was.
    QSaveFile file(QString::fromStdString(m_options.envFile.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        std::fprintf(stderr, "larkspindle-devbackend: cannot write %s\n", m_options.envFile.c_str());
        return;
    }
    // The permissions are narrowed before commit, so the file does not appear under its final name
    // with wider ones.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.commit();
}

// Works on the undecoded target and serves errors raised before serve has split it. A prefix must
// be followed by the end, a slash or a question mark: "/rest/v1?x=1" is Rest, while "/rest/v10" is
// Other.
Gateway::Interface Gateway::interfaceOf(const std::string &target) const
{
    auto under = [&target](const char *prefix) {
        const size_t n = std::strlen(prefix);
        return target.compare(0, n, prefix) == 0 && (target.size() == n || target[n] == '/' || target[n] == '?');
    };
    if (under("/rest/v1"))
        return Interface::Rest;
    if (under("/auth/v1"))
        return Interface::Auth;
    if (under("/storage/v1"))
        return Interface::Storage;
    if (m_options.testMode && under("/__test"))
        return Interface::Test;
    return Interface::Other;
}

// Decides from method and target alone how large a body may be. Only a POST below the media prefix
// gets the storage limit; the extra 65536 bytes leave room for multipart boundaries and part
// headers, so an object of exactly the maximum size still fits.
HttpServer::HeadDecision Gateway::checkHead(const HttpServer::Request &httpRequest) const
{
    HttpServer::HeadDecision decision;
    decision.maxBody = maxRequestBody;
    // Uploads may carry a whole object, plus the frame of a multipart form.
    if (httpRequest.method == "POST" && std::string_view(httpRequest.target).starts_with("/storage/v1/object/media/"))
        decision.maxBody = StorageHandler::maxObjectSize + 64 * 1024;
    return decision;
}

GatewayResponse Gateway::serve(HttpServer::Request &httpRequest)
{
    GatewayRequest request;
    request.method = QString::fromStdString(httpRequest.method);
    request.remoteAddress = QString::fromStdString(httpRequest.remoteAddress);
    request.received = httpRequest.received;
    // The body is moved, not copied, so httpRequest.body must not be read after this line.
    request.body = std::move(httpRequest.body);
    // The lambda refers to httpRequest, so request.header may be called only while serve is
    // running.
    request.header = [&httpRequest](const char *name) {
        return QString::fromStdString(httpRequest.header(name));
    };

    const QByteArray target = QByteArray::fromStdString(httpRequest.target);
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);

    Interface interface = Interface::Other;
    GatewayResponse response;
    bool valid = rawPath.startsWith('/');
    // Split first, decode afterwards: in "/storage/v1/a%2Fb" the escaped slash stays inside the
    // third segment, "a/b", instead of starting a fourth. Only the joined request.path loses that
    // difference.
    QList<QByteArray> rawSegments = rawPath.mid(1).split('/');
    for (const QByteArray &raw : rawSegments) {
        // A segment that cannot be decoded is added as an empty string, so the others keep their
        // positions and the 400 below can still take the shape of the right interface.
        const auto decoded = decodeText(raw, false);
        valid = valid && decoded.has_value();
        request.segments.append(decoded.value_or(QString()));
    }
    request.path = '/' + request.segments.join('/');
    if (!request.rawQuery.isEmpty()) {
        // Pairs keep their order and repeated keys stay separate entries. "a=1&&b" gives (a, 1)
        // and (b, empty), and "a=b=c" gives a the value "b=c", because only the first equals sign
        // splits.
        for (const QByteArray &pair : request.rawQuery.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            const auto key = decodeText(eq < 0 ? pair : pair.left(eq), true);
            const auto value = decodeText(eq < 0 ? QByteArray() : pair.mid(eq + 1), true);
            valid = valid && key && value;
            if (key && value)
                request.query.append({*key, *value});
        }
    }

    const QStringList &s = request.segments;
    QStringList rest;
    if (s.size() >= 2 && s[0] == "rest" && s[1] == "v1")
        interface = Interface::Rest;
    else if (s.size() >= 2 && s[0] == "auth" && s[1] == "v1")
        interface = Interface::Auth;
    else if (s.size() >= 2 && s[0] == "storage" && s[1] == "v1")
        interface = Interface::Storage;
    else if (m_options.testMode && !s.isEmpty() && s[0] == "__test")
        interface = Interface::Test;
    // Removes the interface prefix, so "/rest/v1/items" leaves ["items"] and "/__test/faults"
    // leaves ["faults"].
    rest = s.mid(interface == Interface::Test ? 1 : 2);

    if (!valid) {
        response = errorResponse(interface, 400, "The request address is not valid percent-encoded UTF-8 text");
    } else if (interface == Interface::Test) {
        // Test endpoints run without m_resetLock. The reset endpoint takes it exclusively, and a
        // shared lock already held by this thread would block it for good. They also skip the
        // faults and the request log.
        try {
            response = testEndpoint(request, rest);
        } catch (const HttpError &e) {
            response = GatewayResponse::json(e.status, QJsonDocument(e.body).toJson(QJsonDocument::Compact));
        }
    } else {
        std::optional<TestControl::Fault> fault;
        if (m_options.testMode)
            fault = m_testControl.takeFault(request.method == "HEAD" ? QStringLiteral("HEAD") : request.method,
                                            request.path);
        // The request is held before the shared lock is taken. If it waited while holding the
        // lock, reset could never get exclusive access and so never reach its releaseHeld call.
        if (fault && fault->hold)
            m_testControl.hold(request.method, request.path);
        // Hold, delay and status can combine, in this order. A fault with status 0 only slows the
        // request, which then goes on to the real handler.
        if (fault && fault->delayMs > 0)
            QThread::msleep(ulong(fault->delayMs));
        if (fault && fault->status >= 200 && fault->status < 300) {
            // As row security answers a write it refuses: success, and not one row touched.
            response = fault->status == 204 ? GatewayResponse::empty(204) : GatewayResponse::json(fault->status, "[]");
        } else if (fault && fault->status > 0) {
            response = errorResponse(interface, fault->status, "Injected fault");
        } else {
            // Dispatches run side by side under the shared lock, while reset waits until they have
            // finished and keeps new ones out.
            std::shared_lock lock(m_resetLock);
            try {
                response = dispatch(request, interface, rest);
            } catch (const HttpError &e) {
                response = GatewayResponse::json(e.status, QJsonDocument(e.body).toJson(QJsonDocument::Compact));
                // The challenge header repeats the message that authenticate or the handler put
                // into the error body. Auth and storage answers go without it.
                if (e.status == 401 && interface == Interface::Rest)
                    response.headers.emplace(
                        "WWW-Authenticate",
                        "Bearer error=\"invalid_token\", error_description=\""
                            + e.body.value("message").toString().toStdString() + '"');
            } catch (const SqlError &e) {
                std::fprintf(stderr, "database error %s: %s\n", qPrintable(e.sqlState), qPrintable(e.message));
                response = errorResponse(interface, 500, "Database error");
            } catch (const std::exception &e) {
                // The detail stays on stderr and the client sees a general text. Catching here
                // also keeps an exception from reaching the server's thread.
                std::fprintf(stderr, "internal error: %s\n", e.what());
                response = errorResponse(interface, 500, "Internal error");
            }
        }
        // Logged last, because the entry includes the final status, whether real or injected. The
        // size passed along counts two bytes per character: a path of 10, a query of 5 and a body
        // of 20 give 128 + 70 = 198.
        if (m_options.testMode) {
            const QString query = QString::fromUtf8(percentDecode(request.rawQuery, true).value_or(request.rawQuery));
            const QString body = logBody(request.body);
            m_testControl.log(QJsonObject{{"method", request.method},
                                          {"path", request.path},
                                          {"query", query},
                                          {"body", body},
                                          {"status", response.status}},
                              128 + 2 * (request.path.size() + query.size() + body.size()));
        }
    }

    return response;
}

// Each interface has its own error body, so a client library can parse a gateway error like one
// from the service itself. Test and Other get a plain message.
GatewayResponse Gateway::errorResponse(Interface interface, int status, const QString &message)
{
    QJsonObject body;
    switch (interface) {
    case Interface::Rest:
        body = HttpError::rest(status, "PGRST000", message).body;
        break;
    case Interface::Auth:
        body = HttpError::auth(status, "unexpected_failure", message).body;
        break;
    case Interface::Storage:
        body = HttpError::storage(status, "Error", message).body;
        break;
    default:
        body = QJsonObject{{"message", message}};
        break;
    }
    return GatewayResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void Gateway::authenticate(GatewayRequest &request, Interface interface, bool publicRoute)
{
    // The role starts as anon and is raised only after the checks below. Public routes stop here,
    // with no key needed and no claims set.
    request.role = "anon";
    if (publicRoute)
        return;
    const QByteArray apiKey = request.header("apikey").toUtf8();
    if (apiKey.isEmpty())
        throw HttpError(401, QJsonObject{{"message", "No API key found in request"},
                                         {"hint", "No `apikey` request header or url param was found."}});
    // The key must verify and carry one of the two key roles, so a signed-in user's access token
    // is refused as apikey although it verifies with the same signer.
    const auto keyClaims = m_jwt.verify(apiKey);
    const QString keyRole = keyClaims ? keyClaims->value("role").toString() : QString();
    if (keyRole != "anon" && keyRole != "service_role")
        throw HttpError(401, QJsonObject{{"message", "Invalid API key"},
                                         {"hint", "Double check your Supabase `anon` or `service_role` API key."}});
    // For auth calls the Authorization header is not judged here: bearerClaims in AuthHandler does
    // that for user and logout, while otp, verify and token work with the key alone.
    if (interface == Interface::Auth) {
        // The auth service reads the bearer token itself where it needs one.
        request.role = keyRole;
        request.claims = *keyClaims;
        return;
    }
    const QString authorization = request.header("Authorization");
    // Without an Authorization header the key doubles as the token, so the request runs with the
    // key's own role. With one, the bearer token decides, even if the key is the service key.
    QByteArray token = apiKey;
    if (!authorization.isEmpty()) {
        if (!authorization.startsWith("Bearer ", Qt::CaseInsensitive))
            throw interface == Interface::Rest
                ? HttpError::rest(401, "PGRST301", "Authorization header is not a bearer token")
                : HttpError::storage(401, "Unauthorized", "Authorization header is not a bearer token");
        token = authorization.mid(7).trimmed().toUtf8();
    }
    Jwt::Failure failure;
    const auto claims = m_jwt.verify(token, &failure);
    const QString role = claims ? claims->value("role").toString() : QString();
    // Two cases meet here: a token that did not verify, and one that did but names another role.
    // The second has no failure recorded and takes the None branch. An expired token gets a code
    // of its own, PGRST303, so clients can tell it from a bad one.
    if (!claims || (role != "anon" && role != "authenticated" && role != "service_role")) {
        QString message;
        QString code = "PGRST301";
        switch (failure) {
        case Jwt::Failure::Expired:
            message = "JWT expired";
            code = "PGRST303";
            break;
        case Jwt::Failure::BadSignature:
            message = "JWSError JWSInvalidSignature";
            break;
        case Jwt::Failure::Malformed:
            message = "JWSError (CompactDecodeError Invalid number of parts)";
            break;
        case Jwt::Failure::None:
            message = "JWT role is not allowed";
            break;
        }
        throw interface == Interface::Rest ? HttpError::rest(401, code, message)
                                           : HttpError::storage(401, "Unauthorized", message);
    }
    // Role, claims and token are set together and only now, so a handler never sees values from a
    // refused token.
    request.role = role;
    request.claims = *claims;
    request.token = token;
}

GatewayResponse Gateway::dispatch(GatewayRequest &request, Interface interface, const QStringList &rest)
{
    // Answered before authentication, because a browser's preflight request carries no API key.
    if (request.method == "OPTIONS")
        return GatewayResponse::empty(200);
    switch (interface) {
    case Interface::Rest:
        authenticate(request, interface, false);
        return m_rest->handle(request, rest);
    case Interface::Auth:
        authenticate(request, interface, false);
        return m_auth->handle(request, rest);
    case Interface::Storage: {
        // The size checks guard the indexing. "object/public/..." has the word in second place and
        // "render/image/public/..." in third, so both shapes are tested.
        const bool publicRoute = (rest.size() >= 2 && rest[0] == "object" && rest[1] == "public")
                                 || (rest.size() >= 3 && rest[0] == "render" && rest[2] == "public");
        authenticate(request, interface, publicRoute);
        return m_storage->handle(request, rest);
    }
    default:
        // Test requests are answered in serve and do not come here, so this is the reply to
        // unknown prefixes.
        return errorResponse(interface, 404, "Not found");
    }
}

// Two checks come before any endpoint: the caller must be on the loopback interface and must send
// the service key, which writeEnvFile hands out only in test mode. An endpoint called with a
// method it does not list falls through to the final 404.
GatewayResponse Gateway::testEndpoint(GatewayRequest &request, const QStringList &segments)
{
    if (!isLoopback(request.remoteAddress.toStdString()))
        throw HttpError(403, QJsonObject{{"message", "Test endpoints answer only on the loopback interface"}});
    const auto claims = m_jwt.verify(request.header("apikey").toUtf8());
    if (!claims || claims->value("role").toString() != "service_role")
        throw HttpError(401, QJsonObject{{"message", "Test endpoints need the service key as apikey"}});
    const QString endpoint = segments.value(0);
    const QString m = request.method;
    // A missing or malformed body turns into an empty object, so fields take the defaults given
    // where they are read, and required ones are refused there.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (endpoint == "mailbox" && m == "GET")
        return GatewayResponse::json(200, QJsonDocument(m_mailbox.messages(request.queryValue("email")))
                                              .toJson(QJsonDocument::Compact));
    if (endpoint == "requests" && m == "GET")
        return GatewayResponse::json(200, QJsonDocument(m_testControl.requests()).toJson(QJsonDocument::Compact));
    if (endpoint == "requests" && m == "DELETE") {
        m_testControl.clearRequests();
        return GatewayResponse::empty(204);
    }
    if (endpoint == "faults" && m == "POST") {
        // A status that is missing or not a number becomes 0, which delays or holds without
        // changing the answer.
        const int status = body.value("status").toInt(0);
        if (body.value("path").toString().isEmpty() || status < 0 || status > 599)
            throw HttpError(400, QJsonObject{{"message",
                                              "A fault needs a path pattern and a status (0 to delay or hold only)"}});
        TestControl::Fault fault;
        fault.method = body.value("method").toString("*");
        fault.pattern = body.value("path").toString();
        fault.status = status;
        // Out-of-range input is raised to the nearest usable value: a count of 0 or -3 becomes 1,
        // and a delay of -5 becomes 0.
        fault.remaining = qMax(1, body.value("count").toInt(1));
        fault.delayMs = qMax(0, body.value("delay_ms").toInt(0));
        fault.hold = body.value("hold").toBool(false);
        m_testControl.addFault(fault);
        return GatewayResponse::empty(204);
    }
    if (endpoint == "faults" && m == "GET")
        return GatewayResponse::json(200, QJsonDocument(m_testControl.faults()).toJson(QJsonDocument::Compact));
    if (endpoint == "faults" && m == "DELETE") {
        m_testControl.clearFaults();
        // Clearing the faults does not wake requests already waiting in hold, so they are released
        // as well.
        m_testControl.releaseHeld();
        return GatewayResponse::empty(204);
    }
    if (endpoint == "held" && m == "GET")
        return GatewayResponse::json(200, QJsonDocument(m_testControl.held()).toJson(QJsonDocument::Compact));
    if (endpoint == "release" && m == "POST") {
        m_testControl.releaseHeld(body.value("method").toString());
        return GatewayResponse::empty(204);
    }
    if (endpoint == "expire-codes" && m == "POST") {
        m_auth->expireCodes(body.value("email").toString());
        return GatewayResponse::empty(204);
    }
    if (endpoint == "age-refresh-tokens" && m == "POST") {
        // A missing or non-numeric value turns into 0 and is refused. A negative one would move
        // revocations into the future and lengthen the grace period.
        const int seconds = body.value("seconds").toInt(0);
        if (seconds < 1)
            throw HttpError(400, QJsonObject{{"message", "seconds must be a positive integer"}});
        m_auth->ageSpentRefreshTokens(seconds);
        return GatewayResponse::empty(204);
    }
    if (endpoint == "access-token-lifetime" && m == "POST") {
        const int seconds = body.value("seconds").toInt(0);
        if (seconds < 1)
            throw HttpError(400, QJsonObject{{"message", "seconds must be a positive integer"}});
        // Affects sessions issued from now on; tokens already handed out keep the exp they were
        // signed with.
        m_auth->setAccessTokenLifetime(seconds);
        return GatewayResponse::empty(204);
    }
    if (endpoint == "reset" && m == "POST") {
        reset();
        return GatewayResponse::empty(204);
    }
    throw HttpError(404, QJsonObject{{"message", "Unknown test endpoint"}});
}

void Gateway::reset()
{
    // Waits for running dispatches to end and blocks new ones until the function returns, so no
    // handler sees the data half replaced.
    std::unique_lock lock(m_resetLock);
    // The seed is read before anything is deleted, so an unreadable file leaves the old data in
    // place.
    QFile seed(QString::fromStdString(m_options.seedFile.string()));
    if (!seed.open(QIODevice::ReadOnly))
        throw HttpError(500, QJsonObject{{"message", "The seed file cannot be read"}});
    const QByteArray seedSql = seed.readAll();
    auto conn = m_adminPool->acquire();
    QList<QByteArray> tables;
    // quote_ident adds quotes where a name needs them, because the names are joined into the
    // statement as text and cannot be bound as parameters.
    const SqlRows rows = conn->exec("SELECT quote_ident(tablename) FROM pg_tables WHERE schemaname = 'public'");
    for (const auto &row : rows.rows)
        tables.append("public." + row[0].value_or(QByteArray()));
    try {
        // TRUNCATE is transactional in PostgreSQL, so a failing seed script brings the old rows
        // back. The script must not contain its own COMMIT, or the emptied tables would become
        // final halfway through.
        conn->exec("BEGIN");
        conn->exec("TRUNCATE " + tables.join(", ")
                   + ", auth.users, auth.sessions, auth.refresh_tokens, auth.one_time_codes RESTART IDENTITY CASCADE");
        conn->execScript(seedSql);
        conn->exec("COMMIT");
    } catch (const SqlError &e) {
        conn->rollbackQuietly();
        throw HttpError(500, QJsonObject{{"message", "Reset failed: " + e.message}});
    }
    // Files and in-memory state cannot be rolled back, so they change only after COMMIT has
    // succeeded. The media are filled in from the freshly seeded rows over the same connection,
    // without taking a second one from the small admin pool.
    m_storage->wipe();
    MediaSeeder::fillMissing(*conn, *m_storage);
    m_mailbox.clear();
    m_testControl.clearRequests();
    m_testControl.clearFaults();
    // Released requests still need the shared lock, so they go on only after this function has
    // returned and then meet the new data.
    m_testControl.releaseHeld();
    m_auth->resetLimits();
}
