#include "views/login/LogoImage.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QSvgRenderer &logoRenderer()
{
    static QSvgRenderer renderer(QStringLiteral(":/images/loginLogo.svg"));
    return renderer;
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

void LogoImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    QSizeF size = logoRenderer().defaultSize();
    size.scale(QSizeF(width(), height()) * m_scale, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    logoRenderer().render(&painter, target);
}
