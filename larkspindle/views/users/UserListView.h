#pragma once

#include "components/list/ListColumn.h"
#include "models/Website.h"
#include "models/WebsiteUser.h"

class BackendClient;
class RowImages;

// The middle column of the home window while "Users" is chosen: the website's
// users as the remote function `get_website_users` reports them, searched by
// name and e-mail. Users are only edited: no create command; a save reloads
// every user and, while the saved user is still the selection, re-finds them by id.
class UserListView : public ListColumn<WebsiteUser>
{
public:
    // Without a client the process-wide one is used.
    UserListView(const Website &website, SectionState<WebsiteUser> &state, UnsavedChangesManager &unsavedChanges,
                 BackendClient *client = nullptr, QWidget *parent = nullptr);

    static bool matches(const WebsiteUser &user, const QString &lowerSearch);
    static QColor permissionColor(PermissionType type);

private:
    UserListView(const Website &website, SectionState<WebsiteUser> &state, UnsavedChangesManager &unsavedChanges,
                 BackendClient *client, RowImages *avatars, QWidget *parent);

    RowImages *m_avatars;
};
