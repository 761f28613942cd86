/*
 * Draws a one-colour icon from an SVG by turning the darkness of each pixel into opacity of a
 * tint. paint() and pixmap() both go through render(), which asks tint() for the colour, looks in
 * the application-wide QPixmapCache and draws only on a miss. Because the tint is worked out on
 * every call, icons without a colour of their own follow palette changes.
 */
#include "platform/SymbolIconEngine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

SymbolIconEngine::SymbolIconEngine(QString resourcePath, QColor color)
    : m_resourcePath(std::move(resourcePath))
    , m_color(std::move(color))
{
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Rendered in device pixels and then labelled with the ratio: a 16 by 16 rect at ratio 2 gets
    // 32 real pixels a side instead of a stretched 16.
    QPixmap pixmap = render(rect.size() * dpr, mode);
    pixmap.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect, pixmap);
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    return render(size, mode);
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // Symbols are square; fit the largest square into the requested size.
    const int side = qMin(size.width(), size.height());
    return {side, side};
}

QIconEngine *SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_resourcePath, m_color);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

QColor SymbolIconEngine::tint(QIcon::Mode mode) const
{
    const QPalette palette = QApplication::palette();
    if (m_color.isValid()) {
        QColor color = m_color;
        // A fixed colour has no disabled variant in the palette, so it is faded instead: alpha 1.0
        // becomes 0.4.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        return color;
    }
    switch (mode) {
    case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
    default: return palette.color(QPalette::Active, QPalette::WindowText);
    }
}

QPixmap SymbolIconEngine::render(const QSize &pixelSize, QIcon::Mode mode) const
{
    const int side = qMin(pixelSize.width(), pixelSize.height());
    if (side <= 0)
        return {};
    const QColor color = tint(mode);
    // The key holds the resolved tint with its alpha, not the mode. Modes that give the same
    // colour share a pixmap, and a palette change leads to a new key rather than a stale picture.
    const QString cacheKey = QStringLiteral("symbol:%1:%2:%3")
                                 .arg(m_resourcePath).arg(side).arg(color.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached))
        return cached;

    // Not premultiplied, so the channels read below are the ink's own colour whatever its alpha.
    QImage drawing(side, side, QImage::Format_ARGB32);
    drawing.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are rewritten.
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(m_resourcePath);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }

    // Dark ink becomes the tint; light ink and transparency become holes.
    const QRgb tintRgb = color.rgb();
    const qreal tintAlpha = color.alphaF();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(drawing.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            const qreal lightness = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / (3.0 * 255.0);
            // Under an opaque tint, opaque black gives 255, opaque white 0 and mid grey (128) 127;
            // a transparent pixel stays 0.
            const int inked = qRound(alpha * (1.0 - lightness) * tintAlpha);
            line[x] = qRgba(qRed(tintRgb), qGreen(tintRgb), qBlue(tintRgb), inked);
        }
    }
    const QPixmap result = QPixmap::fromImage(std::move(drawing));
    QPixmapCache::insert(cacheKey, result);
    return result;
}
