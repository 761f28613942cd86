#pragma once

#include "app/ViewEnvironment.h"
#include "models/AppUser.h"
#include "models/Website.h"

#include <QWidget>

// The workspace of one website for the signed-in user. For now it names the
// website and the user; the sections come with the workspace itself.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    HomeView(const ViewEnvironment &environment, const AppUser &user,
             const WebsiteWithPermission &websiteWithPermission, QWidget *parent = nullptr);

    const AppUser &user() const { return m_user; }
    const WebsiteWithPermission &websiteWithPermission() const { return m_websiteWithPermission; }

private:
    ViewEnvironment m_environment;
    AppUser m_user;
    WebsiteWithPermission m_websiteWithPermission;
};
