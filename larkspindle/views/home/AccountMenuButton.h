#pragma once

#include <QToolButton>

#include <functional>

class QMenu;

// The account menu of the home window's sidebar: "Edit Profile", "Switch Website"
// (only with two or more websites to choose from) and "Sign Out". The menu is
// built each time it opens, so it reflects the websites known at that moment.
class AccountMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit AccountMenuButton(std::function<qsizetype()> websiteCount, QWidget *parent = nullptr);

    // Fills the menu anew; runs before every opening.
    void rebuildMenu();

signals:
    void editProfileRequested();
    void switchWebsiteRequested();
    void signOutRequested();

private:
    std::function<qsizetype()> m_websiteCount;
    QMenu *m_menu = nullptr;
};
