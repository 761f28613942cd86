/*
 * Runs a number from 0 to 1 along a quadratic curve and repaints a view at each step. Once
 * attached, a phase other than Empty starts the fade, while a separate timer keeps the spinner
 * moving.
 */
#include "components/media/images/ImageFade.h"

#include "platform/RemoteImage.h"

#include <QEasingCurve>
#include <QTimer>
#include <QWidget>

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
    // InQuad squares the progress: 100 of 200 ms gives 0.5 * 0.5 = 0.25. A negative time counts as
    // 0.
    return QEasingCurve(QEasingCurve::InQuad).valueForProgress(qMax<qreal>(0, qreal(elapsedMs) / durationMs));
}

void ImageFade::start()
{
    m_animation.stop();
    m_value = 0.0;
    m_animation.start();
    emit changed();
}

ImageFade *ImageFade::attach(QWidget *view, RemoteImage *image, std::function<bool()> isSpinning)
{
    auto *fade = new ImageFade(view);
    connect(image, &RemoteImage::phaseChanged, view, [view, fade](RemoteImage::Phase phase) {
        if (phase != RemoteImage::Phase::Empty)
            fade->start();
        view->update();
    });
    connect(fade, &ImageFade::changed, view, qOverload<>(&QWidget::update));
    auto *spin = new QTimer(view);
    spin->setInterval(50);
    // The timer runs as long as the view lives; the test, asked at each tick, decides whether a
    // repaint follows.
    connect(spin, &QTimer::timeout, view, [view, isSpinning = std::move(isSpinning)] {
        if (isSpinning())
            view->update();
    });
    spin->start();
    return fade;
}
