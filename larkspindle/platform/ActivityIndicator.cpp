/*
 * A timer advances an angle and requests a repaint, which draws the arc there; show and hide
 * events start and stop the timer.
 */
#include "platform/ActivityIndicator.h"

#include <QPainter>

ActivityIndicator::ActivityIndicator(QWidget *parent, int diameter)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Sixty steps of 6 degrees make one turn, about 0.96 s; 354 wraps to 0.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

QSize ActivityIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ActivityIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the pen, half of which falls outside the box: at 20 pixels the side is 17,
    // and the stroke begins 0.25 from the edge.
    const qreal side = qMin(width(), height()) - 3.0;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);

    QColor track = color;
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, 2.5));
    painter.drawEllipse(box);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counter-clockwise, so the minus makes the arc turn
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void ActivityIndicator::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
