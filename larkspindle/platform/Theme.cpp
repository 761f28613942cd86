#include "platform/Theme.h"

#include <QApplication>

namespace Theme {
namespace {

QPalette resolved(const QPalette &palette)
{
    // A default-constructed palette means "the application's".
    return palette.resolveMask() == 0 ? QApplication::palette() : palette;
}

QColor pick(const QPalette &palette, QRgb light, QRgb dark)
{
    return QColor::fromRgb(isDark(palette) ? dark : light);
}

} // namespace

bool isDark(const QPalette &palette)
{
    const QPalette p = resolved(palette);
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

QColor accent(const QPalette &palette)
{
    return resolved(palette).color(QPalette::Active, QPalette::Highlight);
}

QColor text(const QPalette &palette)
{
    return resolved(palette).color(QPalette::Active, QPalette::WindowText);
}

QColor secondaryText(const QPalette &palette)
{
    const QPalette p = resolved(palette);
    return blend(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.6);
}

QColor separator(const QPalette &palette)
{
    const QPalette p = resolved(palette);
    return blend(p.color(QPalette::Window), p.color(QPalette::WindowText), isDark(p) ? 0.25 : 0.2);
}

QColor windowBackground(const QPalette &palette)
{
    return resolved(palette).color(QPalette::Active, QPalette::Window);
}

QColor textBackground(const QPalette &palette)
{
    return resolved(palette).color(QPalette::Active, QPalette::Base);
}

QColor red(const QPalette &palette) { return pick(resolved(palette), 0xffff3b30, 0xffff453a); }
QColor orange(const QPalette &palette) { return pick(resolved(palette), 0xffff9500, 0xffff9f0a); }
QColor yellow(const QPalette &palette) { return pick(resolved(palette), 0xffffcc00, 0xffffd60a); }
QColor green(const QPalette &palette) { return pick(resolved(palette), 0xff28a745, 0xff30d158); }
QColor blue(const QPalette &palette) { return pick(resolved(palette), 0xff007aff, 0xff0a84ff); }
QColor gray(const QPalette &palette) { return pick(resolved(palette), 0xff8e8e93, 0xff98989d); }
QColor purple(const QPalette &palette) { return pick(resolved(palette), 0xffaf52de, 0xffbf5af2); }

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight)
{
    QFont f = QApplication::font();
    const qreal body = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    qreal scale = 1.0;
    QFont::Weight defaultWeight = QFont::Normal;
    switch (style) {
    case TextStyle::LargeTitle: scale = 2.0; break;
    case TextStyle::Title2: scale = 1.55; break;
    case TextStyle::Title3: scale = 1.3; break;
    case TextStyle::Headline: defaultWeight = QFont::Bold; break;
    case TextStyle::Body: break;
    case TextStyle::Callout: scale = 0.96; break;
    case TextStyle::Subheadline: scale = 0.92; break;
    case TextStyle::Caption: scale = 0.85; break;
    case TextStyle::Caption2: scale = 0.8; break;
    }
    f.setPointSizeF(body * scale);
    f.setWeight(weight.value_or(defaultWeight));
    return f;
}

} // namespace Theme
