/*
 * Builds a modal-style dialog from a column of centred labels above an OK button, and renders the
 * app icon from an SVG resource. The constructor does all the work once: it creates the parts,
 * hands them to the layout, then derives a minimum width from the title. The icon renderer is
 * static, so it also serves callers that have no dialog.
 */
#include "app/AboutBox.h"

#include "BuildConfig.h"
#include "platform/Theme.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 64;

// The label is created without a parent; adding it to the dialog's layout gives it one, and with
// that an owner.
QLabel *centredLabel(const QString &text, const QFont &font, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    return label;
}

} // namespace

QPixmap AboutBox::appIcon(int side, const QWidget *widget)
{
    const QScreen *screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels, while the ratio set next lets the painter work in
    // logical ones. With side 64 and ratio 2 it holds 128 by 128 pixels, yet drawing into 0..64
    // fills it.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it must be cleared before the SVG is drawn over
    // it.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/images/loginLogo.svg"));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return pixmap;
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(tr("About Larkspindle"));

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(appIcon(iconSide, parent));

    QLabel *name = centredLabel(tr("Larkspindle"), Theme::font(Theme::TextStyle::Title2, QFont::Bold),
                                QStringLiteral("aboutName"));
    QLabel *version = centredLabel(tr("Version %1").arg(QString::fromUtf8(BuildConfig::version)),
                                   Theme::font(Theme::TextStyle::Callout), QStringLiteral("aboutVersion"));
    QLabel *tagline = centredLabel(tr("Simple Markdown CMS"), Theme::font(Theme::TextStyle::Body),
                                   QStringLiteral("aboutTagline"));
    QPalette secondary = version->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText(palette()));
    version->setPalette(secondary);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(Theme::standardSpacing);
    layout->addWidget(icon);
    layout->addSpacing(4);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(tagline);
    layout->addSpacing(12);
    layout->addWidget(buttons);

    // A window manager cuts a title that is wider than the window less its
    // buttons: leave room for the title in a bold title-bar font and three buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle());
    // With a title 200 pixels wide this gives 200 + 96 + 48 = 344; at 150 the sum is 294 and the
    // floor of 320 applies.
    setMinimumWidth(std::max(320, titleWidth + 3 * 32 + 48));
}
