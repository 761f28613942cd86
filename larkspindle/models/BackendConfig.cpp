/*
 * Finds out which backend to talk to and builds the process's one client for it. The address and
 * the key each come from the environment or the build, pass a check that throws on a bad value,
 * and are then kept in a static. The first backendClient() call joins both with a session store:
 * the one handed over earlier, or else a keyring store. A replacement store must therefore arrive
 * before that call.
 */
#include "models/BackendConfig.h"

#include "BuildConfig.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/KeychainSessionStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>

namespace {

QString setting(const char *environmentName, const char *builtIn)
{
    // A variable set to nothing counts as unset, so it cannot blank out the built-in value.
    const QByteArray fromEnvironment = qgetenv(environmentName);
    return QString::fromUtf8(fromEnvironment.isEmpty() ? QByteArray(builtIn) : fromEnvironment).trimmed();
}

BackendError configurationError(const QString &text)
{
    return BackendError(text, 0, QStringLiteral("configuration"));
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::unique_ptr<SessionStore> &pendingSessionStore()
{
    static std::unique_ptr<SessionStore> store;
    return store;
}

QPointer<BackendClient> &theClient()
{
    // The application object owns the client; the QPointer turns null when that deletes it, rather
    // than dangling.
    static QPointer<BackendClient> client;
    return client;
}

} // namespace

QUrl parseBackendProjectURL(const QString &text)
{
    const auto tr = [](const char *source) { return QCoreApplication::translate("BackendConfig", source); };
    const QUrl url(text, QUrl::StrictMode);
    // An address typed without its scheme parses as a relative URL, hence that test beside
    // isValid().
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        throw configurationError(tr("The backend address “%1” is not a valid web address.").arg(text));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        throw configurationError(tr("The backend address “%1” must use https (plain http only on this computer).").arg(text));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        throw configurationError(tr("The backend address “%1” must be only a scheme, a host and a port.").arg(text));

    // Rebuilt from the checked parts, so an address with a trailing slash and one without give the
    // same URL, and with it the same keyring entry. An absent port is -1, which setPort takes as
    // none.
    QUrl clean;
    clean.setScheme(scheme);
    clean.setHost(url.host());
    clean.setPort(url.port());
    return clean;
}

QString checkedBackendAnonKey(const QString &key)
{
    // Three non-empty base64url parts joined by dots. Only the shape is tested; the signature and
    // the contents are not looked at.
    static const QRegularExpression jwtShape(QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$"));
    if (key.isEmpty())
        throw configurationError(QCoreApplication::translate(
            "BackendConfig", "No anonymous API key is configured (LARKSPINDLE_ANON_KEY)."));
    if (!jwtShape.match(key).hasMatch())
        throw configurationError(QCoreApplication::translate(
            "BackendConfig", "The anonymous API key (LARKSPINDLE_ANON_KEY) is not a JSON Web Token."));
    return key;
}

QUrl backendProjectURL()
{
    static QUrl url;
    // When the check throws, `url` stays empty, so the next call reads the setting again.
    if (url.isEmpty())
        url = parseBackendProjectURL(setting("LARKSPINDLE_BACKEND_URL", BuildConfig::backendURL));
    return url;
}

QString backendAnonKey()
{
    static QString key;
    if (key.isEmpty())
        key = checkedBackendAnonKey(setting("LARKSPINDLE_ANON_KEY", BuildConfig::anonKey));
    return key;
}

BackendClient &backendClient()
{
    QPointer<BackendClient> &client = theClient();
    if (!client) {
        Q_ASSERT_X(QCoreApplication::instance(), "backendClient", "needs the application object");
        const QUrl url = backendProjectURL();
        // Taken after the address has passed its check, so a bad address leaves the handed-over
        // store in place.
        std::unique_ptr<SessionStore> store = std::move(pendingSessionStore());
        if (!store) {
            // The address is part of the entry's name, which keeps sessions of different backends
            // apart.
            store = std::make_unique<KeychainSessionStore>(QStringLiteral("Larkspindle"),
                                                           QStringLiteral("session ") + url.toString());
        }
        client = new BackendClient(url, backendAnonKey(), std::move(store), QCoreApplication::instance());
    }
    return *client;
}

void setBackendSessionStore(std::unique_ptr<SessionStore> store)
{
    Q_ASSERT_X(!theClient(), "setBackendSessionStore", "the client already exists");
    pendingSessionStore() = std::move(store);
}
