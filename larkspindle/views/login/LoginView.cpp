/*
 * Builds and runs the sign-in screen, a card with two steps: entering an address to get a code,
 * then entering the code. Both steps are created up front and setOTPSent() shows one of them. The
 * two requests are coroutines on the auth manager, which must be present in the environment when a
 * button is pressed. They report through setLoading() and setErrorMessage(), and updateButtons()
 * derives from the fields and the loading flag which button can be pressed. The build functions
 * fill the member pointers that these setters use, so they have to run first.
 */
#include "views/login/LoginView.h"

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "components/widgets/SymbolLabel.h"
#include "platform/ActivityIndicator.h"
#include "platform/Theme.h"
#include "services/AuthManager.h"
#include "views/login/LogoImage.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label has no parent yet; the layout it is added to gives it one. An empty object name is
// left unset.
QLabel *makeLabel(const QString &text, const QFont &font, const QString &objectName = {})
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// Works on a copy of the widget's palette, so the other colour roles stay as they are.
void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Style sheets need the alpha spelled out, which QColor::name() leaves out by default. Black at
// 0.08 becomes "rgba(0, 0, 0, 0.080)"; arg() without the L flag formats in the C locale, so the
// decimal mark is a point in every language.
QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace

LoginView::LoginView(const ViewEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("loginView"));
    setAutoFillBackground(true);

    auto *content = new QVBoxLayout;
    content->setSpacing(40);
    content->addWidget(buildHeader(), 0, Qt::AlignHCenter);

    auto *card = m_card = new QFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setMaximumWidth(420);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QColor gray = Theme::gray(palette());
    // The selector names the card, so its background and border do not spread to the widgets
    // inside it.
    card->setStyleSheet(QStringLiteral("#loginCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(rgba(Theme::withAlpha(gray, 0.08)), rgba(Theme::withAlpha(gray, 0.15))));
    auto *cardShadow = new QGraphicsDropShadowEffect(card);
    // The alpha is truncated: 255 * 0.05 = 12.75 becomes 12 of 255.
    cardShadow->setColor(QColor(0, 0, 0, int(255 * 0.05)));
    cardShadow->setBlurRadius(20);
    cardShadow->setOffset(0, 10);
    card->setGraphicsEffect(cardShadow);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    cardLayout->setSpacing(20);
    cardLayout->addWidget(buildNoticeRow());
    cardLayout->addWidget(buildEmailStep());
    cardLayout->addWidget(buildCodeStep());
    cardLayout->addWidget(buildErrorRow());

    // The card takes the width first, having the only stretch factor, and the empty stretches
    // share what is left beyond its maximum. With 536 pixels between the margins the card stops at
    // 420 and 58 remain on each side; with 300 the card fills them all.
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(32, 0, 32, 0);
    cardRow->addStretch();
    cardRow->addWidget(card, 1);
    cardRow->addStretch();
    content->addLayout(cardRow);

    // On a screen too short for the header and the card together (a small
    // laptop at a large scale) the screen scrolls instead of making the
    // window taller than the screen.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    // Spare height is split 1 to 2, which places the content above the middle: of 300 spare
    // pixels, 100 go above it and 200 below.
    pageLayout->addStretch(1);
    pageLayout->addLayout(content);
    pageLayout->addStretch(2);
    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("loginScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The page grows with the viewport, so the stretches have room to work in; below the page's
    // minimum height the scroll bar takes over.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(page);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the page's background filling on. With page and
    // viewport both unfilled, the view's own background shows through.
    page->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);

    // Puts the widgets into their first state: the email step visible, the code step and error row
    // hidden, and both buttons disabled because both fields are empty.
    setOTPSent(false);
    setErrorMessage(std::nullopt);
    updateButtons();
}

QWidget *LoginView::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(32, 0, 32, 0);
    layout->setSpacing(12);
    layout->addWidget(new LogoImage(80), 0, Qt::AlignHCenter);

    QFont titleFont = Theme::font(Theme::TextStyle::Body, QFont::Bold);
    // Scales the body size by a fixed ratio, so the title follows the theme's font: a body of 13
    // points gives 34, one of 26 gives 68.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 34.0 / 13.0);
    layout->addWidget(makeLabel(tr("Larkspindle"), titleFont, QStringLiteral("loginTitle")));
    layout->addWidget(makeLabel(tr("Simple Markdown CMS"), Theme::font(Theme::TextStyle::Title2),
                                QStringLiteral("loginSubtitle")));
    QLabel *prompt = makeLabel(tr("Sign in to manage your websites"), Theme::font(Theme::TextStyle::Body),
                               QStringLiteral("loginPrompt"));
    setForeground(prompt, Theme::secondaryText(palette()));
    layout->addWidget(prompt);
    return header;
}

// Both steps use this for their main button. The spinner is created inside the button and returned
// through the pointer argument, hidden, so that setLoading() can swap it with the title.
QPushButton *LoginView::makeRequestButton(const QString &objectName, const QString &title,
                                          ActivityIndicator **spinner)
{
    auto *button = new QPushButton(title);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setFont(Theme::font(Theme::TextStyle::Body, QFont::DemiBold));
    // A fixed floor for the height, so the button does not shrink when its title is emptied.
    button->setMinimumHeight(36);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor accent = Theme::accent(palette());
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 6px 12px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: %3; color: rgba(255, 255, 255, 0.7); }")
                              .arg(accent.name(), accent.darker(110).name(), rgba(Theme::withAlpha(accent, 0.45))));
    // The spinner stands in for the title while a request runs; the button
    // keeps its height either way.
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    *spinner = new ActivityIndicator(button, 18);
    (*spinner)->setColor(Qt::white);
    (*spinner)->setObjectName(objectName + QStringLiteral("Spinner"));
    (*spinner)->hide();
    layout->addWidget(*spinner, 0, Qt::AlignCenter);
    return button;
}

QWidget *LoginView::buildEmailStep()
{
    m_emailStep = new QWidget;
    m_emailStep->setObjectName(QStringLiteral("emailStep"));
    auto *layout = new QVBoxLayout(m_emailStep);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(8);
    auto *label = new QLabel(tr("Email Address"));
    label->setObjectName(QStringLiteral("emailLabel"));
    label->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    setForeground(label, Theme::secondaryText(palette()));
    fieldColumn->addWidget(label);

    m_emailField = new QLineEdit;
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setPlaceholderText(tr("Enter your email"));
    m_emailField->setFont(Theme::font(Theme::TextStyle::Title3));
    // These only advise input methods such as on-screen keyboards; they do not check what is
    // typed.
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    const QColor gray = Theme::gray(palette());
    m_emailField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 12px; }")
                                    .arg(rgba(Theme::withAlpha(gray, 0.10)), rgba(Theme::withAlpha(gray, 0.20))));
    // Keeps the button in step with the field: it becomes available with the first character and
    // is disabled again when the field is emptied.
    connect(m_emailField, &QLineEdit::textChanged, this, &LoginView::updateButtons);
    // Return in the address field sends nothing: only the button asks for a code.
    fieldColumn->addWidget(m_emailField);
    layout->addLayout(fieldColumn);

    m_continueButton = makeRequestButton(QStringLiteral("continueButton"), tr("Continue with Email"), &m_continueSpinner);
    // The returned task is dropped; the coroutine has started by then and goes on by itself.
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueWithEmail(); });
    layout->addWidget(m_continueButton);
    return m_emailStep;
}

// Built together with the email step and kept hidden until a code was sent. The label for the
// address starts empty, since setOTPSent() fills it.
QWidget *LoginView::buildCodeStep()
{
    m_codeStep = new QWidget;
    m_codeStep->setObjectName(QStringLiteral("codeStep"));
    auto *layout = new QVBoxLayout(m_codeStep);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto *intro = new QVBoxLayout;
    intro->setSpacing(8);
    const QColor blue = Theme::blue(palette());
    auto *circle = new SymbolLabel(QStringLiteral("envelope.badge.fill"), blue, 36);
    circle->setObjectName(QStringLiteral("envelopeBadge"));
    circle->setFixedSize(80, 80);
    circle->setAlignment(Qt::AlignCenter);
    // A radius of 40 is half of the fixed 80 pixel side, which makes the square a circle.
    circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 40px; }").arg(rgba(Theme::withAlpha(blue, 0.10))));
    intro->addWidget(circle, 0, Qt::AlignHCenter);
    intro->addSpacing(4);
    intro->addWidget(makeLabel(tr("Check your email"), Theme::font(Theme::TextStyle::Title3, QFont::DemiBold),
                               QStringLiteral("checkEmailTitle")));
    QLabel *sentTo = makeLabel(tr("Enter the 6-digit code sent to"), Theme::font(Theme::TextStyle::Subheadline));
    setForeground(sentTo, Theme::secondaryText(palette()));
    intro->addWidget(sentTo);
    m_sentToLabel = makeLabel(QString(), Theme::font(Theme::TextStyle::Subheadline, QFont::Medium),
                              QStringLiteral("sentToEmail"));
    // The address is typed by the user, so it is shown literally and not read as rich text.
    m_sentToLabel->setTextFormat(Qt::PlainText);
    intro->addWidget(m_sentToLabel);
    layout->addLayout(intro);

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(8);
    auto *label = new QLabel(tr("Verification Code"));
    label->setObjectName(QStringLiteral("codeLabel"));
    label->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    setForeground(label, Theme::secondaryText(palette()));
    fieldColumn->addWidget(label);
    m_codeField = new QLineEdit;
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setPlaceholderText(QStringLiteral("000000"));
    m_codeField->setAlignment(Qt::AlignCenter);
    QFont codeFont = Theme::font(Theme::TextStyle::Body, QFont::Medium);
    // The same scaling as for the title: 13 points become 28.
    codeFont.setPointSizeF(codeFont.pointSizeF() * 28.0 / 13.0);
    codeFont.setStyleHint(QFont::Monospace);
    codeFont.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    m_codeField->setFont(codeFont);
    m_codeField->setMinimumHeight(52);
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    // Setting the filtered text emits textChanged again from inside this handler. That nested call
    // ends at once, because filtering an already filtered text changes nothing: "12a4" becomes
    // "124", and "124" stays as it is.
    connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString filtered = filteredCode(text);
        if (filtered != text)
            m_codeField->setText(filtered);
        updateButtons();
    });
    // Return in the code field verifies nothing: only the button does.
    fieldColumn->addWidget(m_codeField);
    layout->addLayout(fieldColumn);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    m_verifyButton = makeRequestButton(QStringLiteral("verifyButton"), tr("Verify Code"), &m_verifySpinner);
    connect(m_verifyButton, &QPushButton::clicked, this, [this] { verifyCode(); });
    buttons->addWidget(m_verifyButton);
    auto *differentEmail = new QPushButton(tr("Use a different email"));
    differentEmail->setObjectName(QStringLiteral("differentEmailButton"));
    differentEmail->setFlat(true);
    differentEmail->setAutoDefault(false);
    differentEmail->setCursor(Qt::PointingHandCursor);
    differentEmail->setFont(Theme::font(Theme::TextStyle::Subheadline));
    differentEmail->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                      .arg(Theme::secondaryText(palette()).name()));
    connect(differentEmail, &QPushButton::clicked, this, &LoginView::useDifferentEmail);
    buttons->addWidget(differentEmail, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    return m_codeStep;
}

// A tinted row of an icon and a wrapping line, as the error row and the notice show.
QFrame *LoginView::buildMessageRow(const QString &objectName, const QColor &color, const QString &iconName,
                                   const QColor &textColor, QLabel **label)
{
    auto *row = new QFrame;
    row->setObjectName(objectName);
    // The object name serves as the selector, so the tint applies to the row and not to its icon
    // or label. Both values go into one arg() call, which inserts them together and does not
    // search the first for place markers.
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                           .arg(objectName, rgba(Theme::withAlpha(color, 0.10))));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *icon = new SymbolLabel(iconName, color, 16);
    icon->setFixedSize(16, 16);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    *label = new QLabel;
    (*label)->setTextFormat(Qt::PlainText);
    (*label)->setWordWrap(true);
    (*label)->setFont(Theme::font(Theme::TextStyle::Callout));
    // Text and icon take separate colours, because the notice tints its icon and its words
    // differently while the error row uses one red for both.
    setForeground(*label, textColor);
    layout->addWidget(*label, 1);
    return row;
}

// The row is not hidden here; the constructor does that through setErrorMessage().
QWidget *LoginView::buildErrorRow()
{
    m_errorRow = buildMessageRow(QStringLiteral("errorRow"), Theme::red(palette()),
                                 QStringLiteral("exclamationmark.triangle.fill"), Theme::red(palette()),
                                 &m_errorLabel);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    return m_errorRow;
}

QWidget *LoginView::buildNoticeRow()
{
    m_noticeRow = buildMessageRow(QStringLiteral("noticeRow"), Theme::orange(palette()),
                                  QStringLiteral("exclamationmark.triangle"), Theme::warningText(palette()),
                                  &m_noticeLabel);
    m_noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    // Hidden at once, since the constructor never calls setNotice().
    m_noticeRow->hide();
    return m_noticeRow;
}

// An empty text removes the row. The notice is independent of the error row, so starting a request
// clears the error but leaves the notice standing.
void LoginView::setNotice(const QString &notice)
{
    m_noticeLabel->setText(notice);
    m_noticeRow->setVisible(!notice.isEmpty());
}

// The text exactly as typed, without trimming. It is also what verifyCode() sends, since the field
// keeps its text while its step is hidden.
QString LoginView::email() const
{
    return m_emailField->text();
}

QString LoginView::otpCode() const
{
    return m_codeField->text();
}

// The result has at most six characters: "1234567" is cut to "123456", and "12ab567" is cut to
// "12ab56" and ends as "1256".
QString LoginView::filteredCode(const QString &text)
{
    // Cut first, then filter: a pasted "123 456" ends as five digits.
    const QString firstSix = text.left(6);
    QString digits;
    for (const QChar c : firstSix) {
        if (c.isNumber())
            digits.append(c);
    }
    return digits;
}

// Sends the code and moves to the second step. Loading is switched on before the first suspension,
// which disables both buttons and so keeps a second click from starting another request.
QCoro::Task<void> LoginView::continueWithEmail()
{
    QPointer<LoginView> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    // A local of the coroutine, so the address stays alive and unchanged while the request runs,
    // even if the field is edited.
    const QString address = email();
    try {
        co_await m_environment.authManager->sendOTP(address);
        // The view may have been destroyed during the wait; from here on a member is used only
        // after this check, on the failure path as well.
        if (!self)
            co_return;
        // The step changes while both buttons are still disabled; ending the loading state then
        // sets them from the fields.
        setOTPSent(true);
        setLoading(false);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // Whatever the exception says, the user sees this one message, and the email step stays
        // with the address in it.
        setErrorMessage(tr("Failed to send code. Please check your email and try again."));
        setLoading(false);
    }
}

// Checks the code with the auth manager. Success only ends the loading state here; no step or
// screen is changed by this function.
QCoro::Task<void> LoginView::verifyCode()
{
    QPointer<LoginView> self(this);
    AuthManager *authManager = m_environment.authManager;
    setLoading(true);
    setErrorMessage(std::nullopt);
    // A failure is only ignorable when this very request created a session
    // (an answer lost after the sign-in); a session left from an earlier
    // sign-in that ended in a message does not count.
    const auto before = authManager->client().auth().currentSession();
    // With no session beforehand this is empty, so a session with a token afterwards counts as
    // new.
    const QString tokenBefore = before ? before->accessToken : QString();
    try {
        co_await authManager->verifyCode(email(), otpCode());
        if (!self)
            co_return;
        setLoading(false);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        const auto after = authManager->client().auth().currentSession();
        // A different token means that the sign-in took effect although the call failed, so no
        // error is shown. If the token is the same as before, or there is no session, the code
        // counts as refused.
        if (after && after->accessToken != tokenBefore) {
            setLoading(false);
            co_return;
        }
        setErrorMessage(tr("Invalid code. Please try again."));
        // Clearing the field runs updateButtons() through textChanged, and with no characters left
        // the verify button stays disabled after loading ends.
        m_codeField->clear();
        setLoading(false);
        // Ready for the next try, wherever the attempt was started from.
        m_codeField->setFocus();
    }
}

// Goes back to the first step with the old address still in its field, ready to be corrected. The
// code is cleared because it belonged to that address, and so is any error about it.
void LoginView::useDifferentEmail()
{
    setOTPSent(false);
    m_codeField->clear();
    setErrorMessage(std::nullopt);
}

// Changes both buttons although only one step is visible, so the two steps never disagree about a
// running request. The flag is set first because updateButtons() reads it.
void LoginView::setLoading(bool loading)
{
    m_isLoading = loading;
    m_continueButton->setText(loading ? QString() : tr("Continue with Email"));
    m_verifyButton->setText(loading ? QString() : tr("Verify Code"));
    m_continueSpinner->setVisible(loading);
    m_verifySpinner->setVisible(loading);
    updateButtons();
}

void LoginView::setOTPSent(bool sent)
{
    m_isOTPSent = sent;
    // Taken from the field at each switch, so after a change of address the second step names the
    // new one.
    m_sentToLabel->setText(email());
    m_emailStep->setVisible(!sent);
    m_codeStep->setVisible(sent);
    // Moves the focus only on a visible screen; the constructor's call comes too early for that,
    // and showEvent() covers it.
    if (isVisible())
        (sent ? m_codeField : m_emailField)->setFocus();
    // The card grew or shrank: all of it in view once laid out again.
    QTimer::singleShot(0, this, [this] { m_scrollArea->ensureWidgetVisible(m_card, 0, 0); });
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen opens ready for typing.
    (m_isOTPSent ? m_codeField : m_emailField)->setFocus();
}

// No message and an empty message differ: the row is hidden only for nullopt, while an empty
// string would show it with no words.
void LoginView::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message;
    m_errorLabel->setText(message.value_or(QString()));
    m_errorRow->setVisible(message.has_value());
}

// Has to run after every change to a field or to the loading flag; the textChanged connections and
// setLoading() take care of that. Five digits leave the verify button disabled, the sixth enables
// it, and a running request disables both buttons whatever the fields hold.
void LoginView::updateButtons()
{
    m_continueButton->setEnabled(!email().isEmpty() && !m_isLoading);
    m_verifyButton->setEnabled(otpCode().size() == 6 && !m_isLoading);
}
