#pragma once

#include <QColor>
#include <QIconEngine>

// Renders one symbol SVG at any size and tints it. Black parts of the drawing
// take the tint; white parts cut holes (the check inside a filled circle).
class SymbolIconEngine : public QIconEngine
{
public:
    // An invalid colour means "follow the application palette".
    SymbolIconEngine(QString resourcePath, QColor color);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

private:
    QPixmap render(const QSize &pixelSize, QIcon::Mode mode) const;
    QColor tint(QIcon::Mode mode) const;

    QString m_resourcePath;
    QColor m_color;
};
