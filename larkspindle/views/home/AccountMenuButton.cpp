/*
 * Shows the account actions in a popup menu and reports a choice through the button's signals. The
 * menu is rebuilt whenever it is about to open, so the number of websites is asked for again each
 * time.
 */
#include "views/home/AccountMenuButton.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QMenu>

AccountMenuButton::AccountMenuButton(std::function<qsizetype()> websiteCount, QWidget *parent)
    : QToolButton(parent), m_websiteCount(std::move(websiteCount))
{
    setObjectName(QStringLiteral("accountMenuButton"));
    setIcon(Symbols::icon(QStringLiteral("person.circle")));
    setToolTip(tr("Account"));
    setAccessibleName(tr("Account"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &AccountMenuButton::rebuildMenu);
    // Fills the menu before it is first opened. The count function is therefore called during
    // construction and must work by then.
    rebuildMenu();
}

void AccountMenuButton::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, so a pointer to one does not survive a rebuild;
    // the object names stay the same.
    m_menu->clear();

    QAction *editProfile = m_menu->addAction(Symbols::icon(QStringLiteral("person.fill")), tr("Edit Profile"));
    editProfile->setObjectName(QStringLiteral("editProfileAction"));
    connect(editProfile, &QAction::triggered, this, &AccountMenuButton::editProfileRequested);

    // With 0 or 1 websites there is nothing to switch to, so the entry and its separator are left
    // out.
    if (m_websiteCount() >= 2) {
        m_menu->addSeparator();
        QAction *switchWebsite =
            m_menu->addAction(Symbols::icon(QStringLiteral("arrow.left.arrow.right")), tr("Switch Website"));
        switchWebsite->setObjectName(QStringLiteral("switchWebsiteAction"));
        connect(switchWebsite, &QAction::triggered, this, &AccountMenuButton::switchWebsiteRequested);
    }

    m_menu->addSeparator();
    const QColor destructive = Theme::destructive();
    QAction *signOut = m_menu->addAction(Symbols::icon(QStringLiteral("rectangle.portrait.and.arrow.right"), destructive),
                                         tr("Sign Out"));
    signOut->setObjectName(QStringLiteral("signOutAction"));
    connect(signOut, &QAction::triggered, this, &AccountMenuButton::signOutRequested);
}
