/*
 * Greets the user above a scrolling list with one row per website. A click on a row goes to
 * selectWebsite(), which pairs the chosen website with the session's cached user and hands both to
 * the session manager as the ready state. The view keeps no selection of its own.
 */
#include "views/login/WebsiteSelectorView.h"

#include "platform/Theme.h"
#include "services/AuthManager.h"
#include "views/login/WebsiteRow.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

WebsiteSelectorView::WebsiteSelectorView(const ViewEnvironment &environment, const AppUser &user,
                                         const QList<WebsiteWithPermission> &websites, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("websiteSelector"));
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 40, 0, 0);
    layout->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    // Without a first name the greeting reads "Welcome, there!".
    auto *welcome = new QLabel(tr("Welcome, %1!").arg(user.firstName.value_or(tr("there"))));
    welcome->setObjectName(QStringLiteral("welcomeLabel"));
    welcome->setTextFormat(Qt::PlainText);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setFont(Theme::font(Theme::TextStyle::LargeTitle, QFont::Bold));
    header->addWidget(welcome);
    auto *prompt = new QLabel(tr("Select a website to manage"));
    prompt->setObjectName(QStringLiteral("selectPrompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setFont(Theme::font(Theme::TextStyle::Title3));
    QPalette secondary = prompt->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText(palette()));
    prompt->setPalette(secondary);
    header->addWidget(prompt);
    layout->addLayout(header);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("websiteList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(20, 8, 20, 20);
    rows->setSpacing(8);
    for (const WebsiteWithPermission &item : websites) {
        auto *row = new WebsiteRow(item);
        // The item is captured by value: the click comes long after this loop, when the caller's
        // list may be gone.
        connect(row, &WebsiteRow::clicked, this, [this, item] { selectWebsite(item); });
        rows->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
    rows->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("websiteScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the list as wide as the viewport, which the rows need as the horizontal scroll bar is
    // off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns this fill on; the list would otherwise paint over
    // the selector's background.
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

void WebsiteSelectorView::selectWebsite(const WebsiteWithPermission &item)
{
    // The session's cached user, not the one this screen greets.
    const std::optional<AppUser> user = m_environment.authManager->cachedUser();
    // Without a cached user there is nobody to make the session ready for, so the click changes
    // nothing.
    if (!user)
        return;
    m_environment.authManager->setAuthState(AuthState::ready(*user, item));
}
