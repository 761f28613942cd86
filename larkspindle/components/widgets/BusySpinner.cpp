/*
 * A repeating timer moves a step counter round twelve positions and announces each move, and
 * icon() draws the spokes for the current step on demand, so a user of the spinner fetches a new
 * icon on every frameChanged().
 */
#include "components/widgets/BusySpinner.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int stepCount = 12;
}

BusySpinner::BusySpinner(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % stepCount;
        emit frameChanged();
    });
}

void BusySpinner::setRunning(bool running)
{
    // A repeated call returns here, so it does not throw a running spinner back to step 0.
    if (running == m_timer.isActive())
        return;
    if (running) {
        m_step = 0;
        m_timer.start();
    } else {
        m_timer.stop();
    }
    emit frameChanged();
}

QIcon BusySpinner::icon(const QColor &color, int side) const
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side, side);
    // The spokes end at 0.85 of `side` from the centre and the round caps add 0.09, so nothing is
    // cut at the pixmap's edge.
    const qreal width = side * 0.18;
    for (int i = 0; i < stepCount; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + stepCount) % stepCount;
        // At step 0, spoke 0 has age 0 and full alpha, spoke 11 has age 1 and 0.9375 of it, and
        // spoke 1 has age 11 and 0.3125.
        QColor spoke = color;
        spoke.setAlphaF(float(color.alphaF() * (1.0 - 0.75 * age / stepCount)));
        painter.setPen(QPen(spoke, width, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / stepCount);
        painter.drawLine(QPointF(0, -side * 0.45), QPointF(0, -side * 0.85));
        painter.restore();
    }
    painter.end();
    return QIcon(pixmap);
}
