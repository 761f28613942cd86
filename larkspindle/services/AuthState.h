#pragma once

#include "models/AppUser.h"
#include "models/Website.h"

#include <QList>
#include <QtGlobal>

#include <optional>

// The session state of the process, as the root view draws it. A plain value
// with four cases; the signed-in cases carry the user and the website(s).
class AuthState
{
public:
    enum class Case { NeedsWebsiteSelection, Ready, Loading, Unauthenticated };

    static AuthState loading() { return AuthState(Case::Loading); }
    static AuthState unauthenticated() { return AuthState(Case::Unauthenticated); }
    static AuthState needsWebsiteSelection(AppUser user, QList<WebsiteWithPermission> websites);
    static AuthState ready(AppUser user, WebsiteWithPermission websiteWithPermission);

    Case kind() const { return m_case; }
    bool isSignedIn() const { return m_user.has_value(); }

    // The user of the two signed-in cases.
    const AppUser &user() const
    {
        Q_ASSERT(m_user);
        return *m_user;
    }
    // The websites to choose from (needsWebsiteSelection).
    const QList<WebsiteWithPermission> &websites() const { return m_websites; }
    // The chosen website (ready).
    const WebsiteWithPermission &websiteWithPermission() const
    {
        Q_ASSERT(m_websiteWithPermission);
        return *m_websiteWithPermission;
    }

private:
    explicit AuthState(Case kind) : m_case(kind) {}

    Case m_case;
    std::optional<AppUser> m_user;
    QList<WebsiteWithPermission> m_websites;
    std::optional<WebsiteWithPermission> m_websiteWithPermission;
};
