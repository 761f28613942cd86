#pragma once

#include "components/ViewEnvironment.h"
#include "backend/BackendClient.h"
#include "models/Website.h"
#include "models/WebsiteUser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class AuthManager;
class UnsavedChangesManager;

// The post form's surroundings against the local backend: the application's one
// client signed in through a real AuthManager (ready on a chosen website), the
// window's unsaved-changes guard, a service client that bypasses row security
// for setting up and checking rows, and the request log read by method and path.
class PostFormFixture
{
public:
    PostFormFixture();   // once per test process: it configures the application's client
    ~PostFormFixture();

    // Resets the backend, signs `email` in and makes `websiteId` the chosen website. The access token
    // outlives DevBackend::reset(), so one sign-in serves a whole test run.
    void signIn(const QString &email, qint64 websiteId);

    AuthManager *authManager() const { return m_authManager.get(); }
    UnsavedChangesManager *guard() const { return m_guard.get(); }
    ViewEnvironment environment() const;

    // The website row as the signed-in user reads it.
    Website website(qint64 id) const;
    // A user of a website as the users list reads it (an empty record when there is none).
    WebsiteUser websiteUser(qint64 websiteId, qint64 userId) const;
    BackendClient &service() const { return *m_service; }
    // Rows of a table where `column` equals `value`, read past row security.
    QJsonArray rows(const QString &table, const QString &column, qint64 value) const;

    // Logged requests with this method ("*": any) whose path ends with `pathEnd`, oldest first.
    static QList<QJsonObject> requests(const QString &method, const QString &pathEnd);
    // The logged body of a request, parsed.
    static QJsonValue body(const QJsonObject &request);

private:
    std::unique_ptr<BackendClient> m_service;
    std::unique_ptr<AuthManager> m_authManager;
    std::unique_ptr<UnsavedChangesManager> m_guard;
};
