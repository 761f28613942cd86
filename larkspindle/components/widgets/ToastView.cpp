/*
 * Paints a capsule, a symbol and one line of text at a shared opacity. sizeHint() and paintEvent()
 * use the same insets, so the message fits when the widget has its hinted size.
 */
#include "components/widgets/ToastView.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalInset = 16;
constexpr int verticalInset = 10;
constexpr int spacing = 8;
constexpr int iconSide = 16;
}

ToastView::ToastView(const QString &message, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("toastView"));
    // Set on the widget because sizeHint() measures with font() and the painter starts with it, so
    // both agree.
    setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    // Clicks go through to whatever lies beneath the toast.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToastView::setOpacity(qreal opacity)
{
    // An animation that overshoots to 1.05 is held at 1.
    m_opacity = qBound(0.0, opacity, 1.0);
    update();
}

QSize ToastView::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int contentHeight = qMax(iconSide, metrics.height());
    // A message 100 wide gives 32 + 16 + 8 + 100 = 156.
    return {horizontalInset * 2 + iconSide + spacing + metrics.horizontalAdvance(m_message),
            verticalInset * 2 + contentHeight};
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);

    // Translucent capsule with a hairline edge, standing for the system material.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A radius of half the height makes both ends semicircles.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, Theme::withAlpha(Theme::windowBackground(), 0.92));
    painter.setPen(QPen(Theme::separator(), 1));
    painter.drawPath(path);

    const int centerY = height() / 2;
    const QRect iconRect(horizontalInset, centerY - iconSide / 2, iconSide, iconSide);
    Symbols::icon(m_icon, Theme::success()).paint(&painter, iconRect);

    painter.setPen(Theme::text());
    // QRect::right() is the last pixel inside, hence the 1: the symbol covers 16 to 31 and the
    // text starts at 40.
    const QRect textRect(iconRect.right() + 1 + spacing, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_message);
}
