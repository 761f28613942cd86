/*
 * Draws an SVG logo as a bitmap once and paints that bitmap scaled and faded. The constructor
 * hands the drawing to a worker, and the first paint collects the result through picture().
 * Changing the scale or opacity asks for a repaint and leaves the bitmap as it is.
 */
#include "views/login/LogoImage.h"

#include "platform/BackgroundWork.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

// The logo drawn into a square of `side` points, at `ratio` pixels a point.
// Safe on any thread: it has a renderer of its own.
QImage drawnLogo(int side, qreal ratio)
{
    QSvgRenderer renderer(QStringLiteral(":/images/loginLogo.svg"));
    // Rounded up so a fractional ratio does not leave the bitmap short: 75 points at 1.5 give
    // 112.5, so 113 pixels.
    const int pixels = int(std::ceil(side * ratio));
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Set before the painter opens, so the code below measures in points.
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF size = renderer.defaultSize();
    size.scale(QSizeF(side, side), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((side - size.width()) / 2.0, (side - size.height()) / 2.0), size));
    return picture;
}

} // namespace

LogoImage::LogoImage(int side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
{
    setObjectName(QStringLiteral("loginLogo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.15)));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    setGraphicsEffect(shadow);

    // The widget may end up on a screen with another ratio; picture() compares again when
    // painting. The worker gets copies of both numbers and no pointer to the widget, which may be
    // gone before it finishes.
    const qreal ratio = qGuiApp->devicePixelRatio();
    m_drawing = BackgroundWork::run([side, ratio] { return drawnLogo(side, ratio); });
}

void LogoImage::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void LogoImage::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QSize LogoImage::sizeHint() const
{
    return {m_side, m_side};
}

const QImage &LogoImage::picture()
{
    if (m_picture.isNull())
        m_picture = m_drawing.result();
    // A screen of another pixel ratio than the one drawn for: drawn again, here.
    const qreal ratio = devicePixelRatioF();
    if (!qFuzzyCompare(m_picture.devicePixelRatio(), ratio))
        m_picture = drawnLogo(m_side, ratio);
    return m_picture;
}

void LogoImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    // Shrinks about the centre: a 100-point square at scale 0.9 draws 90 points, starting at 5.
    const qreal side = std::min(width(), height()) * m_scale;
    painter.drawImage(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), picture());
}
