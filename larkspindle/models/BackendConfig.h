#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class BackendClient;
class SessionStore;

// The backend project this build talks to. Each value is the CMake cache
// default unless the environment overrides it (LARKSPINDLE_BACKEND_URL,
// LARKSPINDLE_ANON_KEY). A bad value throws BackendError with a message for
// the person who configured it; call these once at start to fail early.
QUrl backendProjectURL();
QString backendAnonKey();

// The one client of the process, made on first use (after the application
// object exists) with the session kept in the system keyring.
BackendClient &backendClient();

// Makes the one client keep its session in the given store instead of the
// keyring; only before the first backendClient() (tests use memory).
void setBackendSessionStore(std::unique_ptr<SessionStore> store);

// The checks behind the two values: https (or http on a loopback host),
// scheme, host and port only; a key shaped like a JSON Web Token.
QUrl parseBackendProjectURL(const QString &text);
QString checkedBackendAnonKey(const QString &key);
