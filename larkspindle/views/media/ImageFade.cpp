/*
 * Runs a value from 0 to 1 along a quadratic curve and signals its changes, so that a view can
 * repaint.
 */
#include "views/media/ImageFade.h"

#include <QEasingCurve>

ImageFade::ImageFade(QObject *parent)
    : QObject(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(QEasingCurve::InQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toReal();
        emit changed();
    });
}

qreal ImageFade::valueAfter(qint64 elapsedMs)
{
    if (elapsedMs >= durationMs)
        return 1.0;
    // The curve squares the progress: halfway through, the value is 0.25.
    return QEasingCurve(QEasingCurve::InQuad).valueForProgress(qMax<qreal>(0, qreal(elapsedMs) / durationMs));
}

void ImageFade::start()
{
    // Stopped first because start() does nothing on an animation already running.
    m_animation.stop();
    m_value = 0.0;
    m_animation.start();
    emit changed();
}
