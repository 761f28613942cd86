/*
 * Paints a dashboard card directly instead of laying out child widgets. The constructor fixes the
 * height, and paintEvent() works out the layout from the current width and the wrapped height of
 * the title, drawing card, badge circle, symbol and caption from back to front.
 */
#include "views/home/DashboardTile.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>

DashboardTile::DashboardTile(const QString &title, const QString &icon, const QColor &color, QWidget *parent)
    : QWidget(parent), m_title(title), m_icon(icon), m_color(color)
{
    setObjectName(QStringLiteral("dashboardTile"));
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt repaints a widget with this attribute when the pointer enters or leaves, so the
    // underMouse() test in paintEvent() takes effect at once.
    setAttribute(Qt::WA_Hover);
}

QFont DashboardTile::captionFont()
{
    return Theme::font(Theme::TextStyle::Subheadline, QFont::Medium);
}

QSize DashboardTile::sizeHint() const
{
    return {160, tileHeight};
}

QSize DashboardTile::minimumSizeHint() const
{
    return {badgeSize, tileHeight};
}

void DashboardTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // A translucent card stands in for the glass material; it brightens on hover.
    QPainterPath card;
    // Half a pixel inward keeps the one-pixel outline wholly inside the widget instead of cutting
    // it at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(underMouse() ? 0.85 : 0.6);
    painter.fillPath(card, fill);
    QColor outline = palette().color(QPalette::Mid);
    outline.setAlphaF(0.4);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(card);

    const QFont captionFont = DashboardTile::captionFont();
    const QFontMetrics metrics(captionFont);
    // Measured with the font, width and wrap flags of the drawText() call below, so the caption
    // fits its rectangle. A caption 20 pixels high gives a contentHeight of 56 + 12 + 20 = 88 and
    // a top of (120 - 88) / 2 = 16.
    const QRect textBounds = metrics.boundingRect(QRect(0, 0, width(), 10000),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, m_title);
    const int contentHeight = badgeSize + spacing + textBounds.height();
    const int top = (tileHeight - contentHeight) / 2;

    const QRectF badge((width() - badgeSize) / 2.0, top, badgeSize, badgeSize);
    QColor circle = m_color;
    circle.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(badge);
    // The symbol is set in the title-2 text style: as large as a line of it.
    const int symbolSize = QFontMetrics(Theme::font(Theme::TextStyle::Title2)).height();
    Symbols::icon(m_icon, m_color)
        .paint(&painter, badge.toAlignedRect().adjusted((badgeSize - symbolSize) / 2, (badgeSize - symbolSize) / 2,
                                                         -(badgeSize - symbolSize) / 2, -(badgeSize - symbolSize) / 2));

    painter.setFont(captionFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, top + badgeSize + spacing, width(), textBounds.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, m_title);
}
