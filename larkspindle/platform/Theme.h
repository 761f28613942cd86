#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

// The app's colours, radii and text styles in one place. Colours follow the
// application palette where it has a matching role and otherwise pick the
// light or dark variant of a fixed system colour, so every getter reads the
// palette at call time and a theme switch is picked up on the next paint.
namespace Theme {

enum class TextStyle { LargeTitle, Title2, Title3, Headline, Body, Callout, Subheadline, Caption, Caption2 };

bool isDark(const QPalette &palette = {});

// Palette-backed colours.
QColor accent(const QPalette &palette = {});
QColor text(const QPalette &palette = {});
QColor secondaryText(const QPalette &palette = {});
QColor separator(const QPalette &palette = {});
QColor windowBackground(const QPalette &palette = {});
QColor textBackground(const QPalette &palette = {});

// Fixed system colours with a light and a dark variant.
QColor red(const QPalette &palette = {});
QColor orange(const QPalette &palette = {});
QColor yellow(const QPalette &palette = {});
QColor green(const QPalette &palette = {});
QColor blue(const QPalette &palette = {});
QColor gray(const QPalette &palette = {});
QColor purple(const QPalette &palette = {});

inline QColor destructive(const QPalette &palette = {}) { return red(palette); }
inline QColor success(const QPalette &palette = {}) { return green(palette); }
inline QColor warning(const QPalette &palette = {}) { return orange(palette); }

// A colour at the given opacity, for tinted capsules and translucent panels.
QColor withAlpha(QColor color, qreal opacity);
// The colour between `from` and `to`, `amount` 0 giving `from`.
QColor blend(const QColor &from, const QColor &to, qreal amount);

// Corner radii in device-independent pixels.
inline constexpr int textFieldRadius = 6;
inline constexpr int buttonRadius = 6;
inline constexpr int panelRadius = 12;
inline constexpr int sheetRadius = 20;

// Standard spacing between items of a row and around sheet content.
inline constexpr int standardSpacing = 8;
inline constexpr int contentInset = 16;

// The application font scaled to a text style, optionally at another weight.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

} // namespace Theme
