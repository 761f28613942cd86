#include "views/home/HomeView.h"

#include "platform/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

HomeView::HomeView(const ViewEnvironment &environment, const AppUser &user,
                   const WebsiteWithPermission &websiteWithPermission, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_user(user)
    , m_websiteWithPermission(websiteWithPermission)
{
    setObjectName(QStringLiteral("homeView"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(websiteWithPermission.website.title);
    title->setObjectName(QStringLiteral("homeWebsiteTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(Theme::TextStyle::LargeTitle, QFont::Bold));
    layout->addWidget(title);
    auto *signedIn = new QLabel(tr("Signed in as %1").arg(user.email));
    signedIn->setObjectName(QStringLiteral("homeSignedInAs"));
    signedIn->setTextFormat(Qt::PlainText);
    signedIn->setAlignment(Qt::AlignCenter);
    layout->addWidget(signedIn);
    layout->addStretch();
}
