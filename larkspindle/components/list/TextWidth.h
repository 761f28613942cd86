#pragma once

#include <QFont>
#include <QString>

// One-line text widths for deciding a list row's line count: a list asks for
// thousands of them before its first paint, and shaping every text (what
// QFontMetrics::horizontalAdvance does) costs more than serving the rows.
namespace TextWidth {

// The width of `text` on one line in `font`, as far as comparing it with any
// width from `narrowest` to `widest` needs: exact in between; outside, a sum of
// the characters' cached advances that falls on the same side of both (a long
// text is summed only until it is clearly too wide). Texts that hold anything
// but Latin letters and common punctuation are always shaped.
int oneLine(const QFont &font, const QString &text, int narrowest, int widest);

// Whether `text` on one line in `font` is wider than `width`.
inline bool exceeds(const QFont &font, const QString &text, int width)
{
    return oneLine(font, text, width, width) > width;
}

} // namespace TextWidth
