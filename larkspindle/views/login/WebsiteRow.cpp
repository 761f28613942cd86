/*
 * Builds a clickable row from child widgets laid over a panel the button paints itself. Entering
 * and leaving start an animation that moves m_hoverAmount between 0 and 1, and paintEvent() turns
 * that amount into the strength of the fill and border. The click itself is left to
 * QAbstractButton, whose clicked signal the owner connects to.
 */
#include "views/login/WebsiteRow.h"

#include "components/widgets/Badge.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/login/WebsiteIcon.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr qreal cornerRadius = 12;
}

WebsiteRow::WebsiteRow(const WebsiteWithPermission &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("websiteRow_%1").arg(item.permission.id));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The title is shown by a child label and the button has no text of its own, so a screen
    // reader needs the name set here.
    setAccessibleName(item.website.title);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(new WebsiteIcon(item.website.appIconUrl, item.website.title), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(item.website.title);
    title->setObjectName(QStringLiteral("websiteTitle"));
    // Keeps QLabel from reading a title with tags in it as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    texts->addWidget(title);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(6);
    const bool isAdmin = item.permission.permissionType == PermissionType::Admin;
    auto *badge = new Badge(Badge::capitalized(enumRawValue(item.permission.permissionType)),
                            isAdmin ? Theme::purple(palette()) : Theme::accent(palette()));
    badge->setObjectName(QStringLiteral("permissionBadge"));
    badges->addWidget(badge);
    badges->addStretch();
    texts->addLayout(badges);
    // The stretch gives the texts the spare width and so keeps the chevron at the right edge.
    layout->addLayout(texts, 1);

    auto *chevron = new QLabel;
    chevron->setPixmap(Symbols::icon(QStringLiteral("chevron.right"), Theme::secondaryText(palette())).pixmap(12, 12));
    layout->addWidget(chevron, 0, Qt::AlignVCenter);

    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverAmount = value.toReal();
        update();
    });
}

QColor WebsiteRow::panelColor(const QPalette &palette)
{
    // 0.15 is the fill paintEvent() reaches at full hover, 0.08 + 0.07. The two places must change
    // together.
    return Theme::over(Theme::withAlpha(Theme::gray(palette), 0.15), Theme::windowBackground(palette));
}

void WebsiteRow::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The focus ring is drawn by paintEvent(), so gaining or losing the focus needs a repaint.
    update();
}

void WebsiteRow::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void WebsiteRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void WebsiteRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void WebsiteRow::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    m_hoverAnimation->stop();
    // Starts from the amount now on screen, so a reversal does not jump: a pointer leaving at 0.4
    // fades from 0.4 down to 0.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void WebsiteRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor gray = Theme::gray(palette());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The border goes from 0.15 to 0.30 and the fill from 0.08 to 0.15; halfway, at 0.5, they are
    // 0.225 and 0.115.
    painter.setPen(QPen(Theme::withAlpha(gray, 0.15 + 0.15 * m_hoverAmount), 1));
    painter.setBrush(Theme::withAlpha(gray, 0.08 + 0.07 * m_hoverAmount));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);

    // The keyboard focus: a ring in the accent colour just inside the edge.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // A two-pixel pen centred one pixel in covers the outermost two pixels without being cut
        // off by the widget's edge.
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(ring, cornerRadius - 0.5, cornerRadius - 0.5);
    }
}
