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

enum class TextStyle { LargeTitle, Title, Title2, Title3, Headline, Body, Callout, Subheadline, Caption, Caption2 };

bool isDark(const QPalette &palette = {});

// Palette-backed colours.
QColor accent(const QPalette &palette = {});
QColor text(const QPalette &palette = {});
QColor secondaryText(const QPalette &palette = {});
// The same in `palette` as given, never the application's (for the style
// polishing the application's palette while it is being made).
QColor secondaryTextIn(const QPalette &palette);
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
QColor indigo(const QPalette &palette = {});

inline QColor destructive(const QPalette &palette = {}) { return red(palette); }
inline QColor success(const QPalette &palette = {}) { return green(palette); }
inline QColor warning(const QPalette &palette = {}) { return orange(palette); }

// A colour at the given opacity, for tinted capsules and translucent panels.
QColor withAlpha(QColor color, qreal opacity);
// The colour between `from` and `to`, `amount` 0 giving `from`.
QColor blend(const QColor &from, const QColor &to, qreal amount);
// `top` painted over the opaque `bottom`: what the eye sees.
QColor over(const QColor &top, const QColor &bottom);

// Legibility. Text should stand out from what it is drawn on by at least
// this contrast ratio (the accessibility guidelines' AA level for body text).
inline constexpr qreal minimumTextContrast = 4.5;
qreal relativeLuminance(const QColor &color);
// 1 for equal colours up to 21 for black on white; translucent colours are
// taken as painted over the other one.
qreal contrastRatio(const QColor &foreground, const QColor &background);
// `color` moved toward black or white (whichever `background` sets off
// better) just far enough to be legible on `background`.
QColor readable(const QColor &color, const QColor &background);
// `color` faded toward `background` as far as legibility allows: a receding
// but still readable text.
QColor dimmed(const QColor &color, const QColor &background);

// A state colour (red, orange, ...) made fit for text: legible on the window
// and text backgrounds, plain or tinted with the colour itself at 10%. Only
// for messages of the app's own; a message said to be red or orange is drawn
// in red() or orange() as they are.
QColor stateText(const QColor &color, const QPalette &palette = {});
QColor warningText(const QPalette &palette = {});
// The background of a selected row: the palette's highlight, deepened when
// needed so that the highlighted text (and a faint capsule of it) reads on it.
QColor selectionBackground(const QPalette &palette = {});
QColor selectedText(const QPalette &palette = {});

// A tinted capsule of `color` (badges): its fill as painted on `ground`, and
// the colour of its text and symbol there. Selected capsules sit on a
// selected row and take its text colour.
QColor badgeFill(const QColor &color, const QColor &ground, qreal selection = 0, const QPalette &palette = {});
QColor badgeText(const QColor &color, const QColor &ground, qreal selection = 0, const QPalette &palette = {});

// Corner radii in device-independent pixels.
inline constexpr int textFieldRadius = 6;
inline constexpr int buttonRadius = 6;
inline constexpr int panelRadius = 12;
inline constexpr int sheetRadius = 20;

// The home window's columns: how narrow each may get (the window's minimum
// size follows from these), how wide they open and how wide the sidebar and
// list may grow. The screens that stand on their own set no widths.
inline constexpr int sidebarMinimumWidth = 220;
inline constexpr int sidebarIdealWidth = 240;
inline constexpr int sidebarMaximumWidth = 280;
inline constexpr int listColumnMinimumWidth = 280;
inline constexpr int listColumnIdealWidth = 320;
inline constexpr int listColumnMaximumWidth = 400;
inline constexpr int detailColumnMinimumWidth = 480;

// Standard spacing between items of a row and around sheet content.
inline constexpr int standardSpacing = 8;
inline constexpr int contentInset = 16;

// The application font scaled to a text style, optionally at another weight.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

} // namespace Theme
