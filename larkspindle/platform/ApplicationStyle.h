#pragma once

#include <QHash>
#include <QPalette>
#include <QProxyStyle>

#include <optional>
#include <utility>

// The application's style: the style in use, with two changes that cost
// nothing to the eye.
// - The icons of the tool bar and menu bar extension buttons are made only
//   when first drawn. Every menu bar asks for one as it is created, and Qt
//   reads that picture through every image format plugin it has; the button
//   itself shows only when the menus do not fit.
// - Tall scroll bars are drawn in bands of 80 lines. Qt's raster painter
//   hands any fill of a hundred lines or more to its thread pool in pieces
//   and waits for them; a list's scroll bar, whose groove and edges run its
//   whole height, took a millisecond of each frame waking threads for a few
//   hundred pixels of work. Band by band, the same pixels take a fifth of that.
// And some to what the eye must find: a placeholder colour that does not
// read on the palette's text fields takes the secondary text colour, and a
// link colour that does not is lightened or deepened until it does; on a
// dark palette, the edges of Fusion's boxes that vanish on the fields' ground
// are drawn in the separator colour, and a check box with the keyboard keeps
// an edge as plain as one without. A flat push button, whose
// panel (and with it Fusion's mark of the keyboard) is left out, shows the
// keyboard with a ring of its own.
class ApplicationStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's current style, once.
    static void install();

    using QProxyStyle::polish;
    void polish(QPalette &palette) override;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    // Draws a tall scroll bar band by band; false when it is left to the style in one go.
    bool drawInBands(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const;
    // The palette Fusion draws a box of `palette` in, when it is not `palette` itself.
    std::optional<QPalette> edgesIn(const QPalette &palette) const;

    // Per palette (its cache key and colour group), what edgesIn made of it.
    mutable QHash<std::pair<qint64, int>, std::optional<QPalette>> m_edgePalettes;
};
