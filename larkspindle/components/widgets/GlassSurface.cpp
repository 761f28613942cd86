/*
 * Paints a rounded panel over the whole widget, the fill first and the outline on top, with
 * colours read from the palette at each paint.
 */
#include "components/widgets/GlassSurface.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>

GlassSurface::GlassSurface(QWidget *parent)
    : QWidget(parent)
{
}

void GlassSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide pen centred on the path stays inside the widget.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(panel, Theme::panelRadius, Theme::panelRadius);
    // A light wash over whatever is behind, with a soft highlight along the edge.
    const qreal wash = Theme::isDark(palette()) ? 0.08 : 0.5;
    painter.fillPath(path, Theme::withAlpha(Qt::white, wash));
    painter.setPen(QPen(Theme::withAlpha(Theme::separator(palette()), 0.8), 1));
    painter.drawPath(path);
}
