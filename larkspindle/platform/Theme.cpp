/*
 * Works out the application's colours from a palette, keeps text legible by measured contrast, and
 * sizes fonts from the application font. Mixing rests on blend() and over(). readable(), dimmed()
 * and selectionBackground() use leastAmount() to search for the smallest shift that reaches
 * minimumTextContrast, testing the 8-bit colour that would be painted. KeptColours remembers the
 * results of readable() and selectionBackground() per thread, because painting repeats the same
 * pairs.
 */
#include "platform/Theme.h"

#include <QApplication>
#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>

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
    // The two are compared with each other, not with a fixed level: a window darker than its text
    // is dark, and equal lightness counts as light.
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
    return secondaryTextIn(resolved(palette));
}

// Takes the palette as it stands; secondaryText() is the entry that resolves it first.
QColor secondaryTextIn(const QPalette &p)
{
    // Six tenths of the way from window to text: black on white gives a channel of 102.
    const QColor grey = blend(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.6);
    // Never fainter than legibility allows, on the window or a text field.
    return readable(readable(grey, p.color(QPalette::Active, QPalette::Window)), p.color(QPalette::Active, QPalette::Base));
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

// These hues are picked by theme only, with no check of contrast; stateText() makes one legible as
// text.
QColor red(const QPalette &palette) { return pick(resolved(palette), 0xffff3b30, 0xffff453a); }
QColor orange(const QPalette &palette) { return pick(resolved(palette), 0xffff9500, 0xffff9f0a); }
QColor yellow(const QPalette &palette) { return pick(resolved(palette), 0xffffcc00, 0xffffd60a); }
QColor green(const QPalette &palette) { return pick(resolved(palette), 0xff28a745, 0xff30d158); }
QColor blue(const QPalette &palette) { return pick(resolved(palette), 0xff007aff, 0xff0a84ff); }
QColor gray(const QPalette &palette) { return pick(resolved(palette), 0xff8e8e93, 0xff98989d); }
QColor purple(const QPalette &palette) { return pick(resolved(palette), 0xffaf52de, 0xffbf5af2); }
QColor indigo(const QPalette &palette) { return pick(resolved(palette), 0xff5856d6, 0xff5e5ce6); }

QColor withAlpha(QColor color, qreal opacity)
{
    // Multiplies the alpha already there: 0.5 at opacity 0.1 becomes 0.05.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Each channel moves in a straight line, alpha included: amount 0 gives `from`, 1 gives `to`. The
// amount is not clamped, so callers keep it within 0 to 1.
QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QColor over(const QColor &top, const QColor &bottom)
{
    const float alpha = top.alphaF();
    // The alpha of `top` becomes the blend amount, and its colour is used without alpha so that it
    // does not count twice. Black at 0.1 over white gives 0.9 in each channel. The result is
    // opaque even if `bottom` was not.
    QColor result = blend(bottom, QColor::fromRgbF(top.redF(), top.greenF(), top.blueF()), alpha);
    result.setAlphaF(1.0f);
    return result;
}

qreal relativeLuminance(const QColor &color)
{
    // Undoes the sRGB curve, since the weights below apply to linear light. They add up to 1, so
    // black gives 0 and white 1.
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal contrastRatio(const QColor &foreground, const QColor &background)
{
    // Translucent colours are flattened first, so the ratio is that of the colours as seen; a
    // translucent background is taken to lie on white.
    const QColor ground = over(background, Qt::white);
    const qreal a = relativeLuminance(over(foreground, ground));
    const qreal b = relativeLuminance(ground);
    // The lighter one goes on top, so swapping two opaque colours changes nothing: black and white
    // give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

namespace {

// The least `amount` in [0, 1] for which `meets(amount)` holds, given that it
// holds for every amount above one that does; 1 when none does.
template<typename Meets>
qreal leastAmount(Meets meets)
{
    if (meets(0.0))
        return 0.0;
    qreal low = 0.0;
    qreal high = 1.0;
    // Sixteen halvings narrow the range to 1/65536, much finer than an 8-bit step. `high` has
    // passed the test, or is still 1, which is why it is returned and not the middle.
    for (int step = 0; step < 16; ++step) {
        const qreal middle = (low + high) / 2;
        (meets(middle) ? high : low) = middle;
    }
    return high;
}

// Colours worked out from a pair of others, kept: painting asks for the same
// few pairs over and over. One per function and thread.
class KeptColours
{
public:
    // `work` runs only on a miss, so the pair must hold everything its result depends on. Results
    // are stored without alpha and must be opaque.
    template<typename Work>
    QColor find(QRgb first, QRgb second, Work work)
    {
        const QPair<QRgb, QRgb> key(first, second);
        if (const auto found = m_known.constFind(key); found != m_known.cend())
            return QColor::fromRgb(*found);
        const QColor result = work();
        // Emptied whole once it holds more than 256 pairs, so changing colours cannot make it grow
        // without end; dropped pairs are simply worked out again.
        if (m_known.size() > 256)
            m_known.clear();
        m_known.insert(key, result.rgb());
        return result;
    }

private:
    QHash<QPair<QRgb, QRgb>, QRgb> m_known;
};

// Black or white, whichever stands out more from `background`.
QColor farthestFrom(const QColor &background)
{
    const qreal luminance = relativeLuminance(background);
    // The two sides are the contrast with black and with white. They are equal at a luminance of
    // about 0.179; brighter backgrounds get black, darker ones white.
    return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

QColor readable(const QColor &color, const QColor &background)
{
    const QColor ground = over(background, Qt::white);
    const QColor opaque = over(color, ground);
    thread_local KeptColours kept;
    // Keyed by the flattened colours, so translucent inputs that look the same share an entry.
    return kept.find(opaque.rgb(), ground.rgb(), [&] {
        const QColor extreme = farthestFrom(ground);
        // Whole 8-bit channels, as the colour will be painted, still legible.
        const auto painted = [&](qreal a) { return QColor::fromRgb(blend(opaque, extreme, a).rgb()); };
        // A colour that is legible already passes at amount 0 and comes back unchanged, apart from
        // being made opaque. If no amount passes, 1 gives plain black or white.
        return painted(leastAmount([&](qreal a) { return contrastRatio(painted(a), ground) >= minimumTextContrast; }));
    });
}

QColor dimmed(const QColor &color, const QColor &background)
{
    // Half-way to the background at most, and no further than legibility allows.
    const QColor ground = over(background, Qt::white);
    const QColor opaque = readable(color, ground);
    // Runs backwards: 0 is the full fade, half colour and half ground, and 1 is the readable
    // colour itself. The search thus finds the smallest retreat from the full fade that is still
    // legible.
    const auto faded = [&](qreal a) { return QColor::fromRgb(blend(opaque, ground, 0.5 * (1.0 - a)).rgb()); };
    return faded(leastAmount([&](qreal a) { return contrastRatio(faded(a), ground) >= minimumTextContrast; }));
}

QColor stateText(const QColor &color, const QPalette &palette)
{
    const QPalette p = resolved(palette);
    QColor result = color;
    // Each step starts from the last one's result, so the colour is pushed on for the plain
    // background and for a 10% wash of itself, on window and text field alike. The wash is made
    // from the original colour, not the adjusted one.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        const QColor background = p.color(QPalette::Active, role);
        result = readable(result, background);
        result = readable(result, over(withAlpha(color, 0.1), background));
    }
    return result;
}

QColor warningText(const QPalette &palette)
{
    return stateText(orange(palette), palette);
}

QColor selectedText(const QPalette &palette)
{
    return resolved(palette).color(QPalette::Active, QPalette::HighlightedText);
}

QColor selectionBackground(const QPalette &palette)
{
    const QPalette p = resolved(palette);
    const QColor highlight = over(p.color(QPalette::Active, QPalette::Highlight), p.color(QPalette::Window));
    const QColor text = selectedText(p);
    // Every row of a list asks as it paints.
    thread_local KeptColours kept;
    return kept.find(highlight.rgba(), text.rgba(), [&] {
        // Deepen away from the text colour: darker under light text, lighter under dark.
        const QColor away = relativeLuminance(text) > relativeLuminance(highlight) ? QColor(Qt::black)
                                                                                    : QColor(Qt::white);
        const auto deepened = [&](qreal a) { return QColor::fromRgb(blend(highlight, away, a).rgb()); };
        return deepened(leastAmount([&](qreal a) {
            // Tested on a badge's fill over the deepened row, not on the bare row: a tint of the
            // text's own colour brings the ground closer to the text and costs contrast.
            return contrastRatio(text, badgeFill(text, deepened(a))) >= minimumTextContrast;
        }));
    });
}

QColor badgeFill(const QColor &color, const QColor &ground, qreal selection, const QPalette &palette)
{
    // `selection` slides the tint from the badge's own colour at 0 to the selected text's colour
    // at 1; an opaque colour tints at 10%.
    const QColor tint = blend(withAlpha(color, 0.1), withAlpha(selectedText(palette), 0.1), selection);
    return over(tint, over(ground, Qt::white));
}

QColor badgeText(const QColor &color, const QColor &ground, qreal selection, const QPalette &palette)
{
    const QColor fill = badgeFill(color, ground, selection, palette);
    // The text slides by the same `selection` as its fill, then is corrected against the fill it
    // will really lie on.
    return readable(blend(color, selectedText(palette), selection), fill);
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight)
{
    QFont f = QApplication::font();
    // A font sized in pixels reports a point size of -1, which cannot be scaled, so 10 is used.
    // From 10 points, Title becomes 17.5 and Caption 8.5.
    const qreal body = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    qreal scale = 1.0;
    QFont::Weight defaultWeight = QFont::Normal;
    switch (style) {
    case TextStyle::LargeTitle: scale = 2.0; break;
    case TextStyle::Title: scale = 1.75; break;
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
    // A weight passed in wins over the style's own, so Headline is bold only when none is given.
    f.setWeight(weight.value_or(defaultWeight));
    return f;
}

} // namespace Theme
