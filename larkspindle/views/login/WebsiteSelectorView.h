#pragma once

#include "components/ViewEnvironment.h"
#include "models/AppUser.h"
#include "models/Website.h"

#include <QWidget>

// Lets a user who administers several websites choose the one to work on;
// choosing a row makes the session ready with that website.
class WebsiteSelectorView : public QWidget
{
    Q_OBJECT
public:
    WebsiteSelectorView(const ViewEnvironment &environment, const AppUser &user,
                        const QList<WebsiteWithPermission> &websites, QWidget *parent = nullptr);

    void selectWebsite(const WebsiteWithPermission &item);

private:
    ViewEnvironment m_environment;
};
