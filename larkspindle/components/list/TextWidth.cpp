#include "components/list/TextWidth.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QList>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Latin letters and their punctuation, then the general punctuation block
// (dashes, quotes, ellipsis): characters that take their own advance in a
// text, without joining or reordering.
constexpr char16_t latinEnd = 0x0250;
constexpr char16_t punctuationStart = 0x2010;
constexpr char16_t punctuationEnd = 0x2027;

struct Advances
{
    explicit Advances(const QFont &font) : font(font), metrics(font), exact(font) { widths.fill(-1); }

    // The advance of `c`, or a negative value when `c` must be shaped with its neighbours.
    qreal of(char16_t c)
    {
        int slot = -1;
        if (c >= 0x20 && c < 0x7f)
            slot = c;
        else if (c >= 0xa0 && c < latinEnd && c != 0xad)
            slot = c;
        else if (c >= punctuationStart && c <= punctuationEnd)
            slot = latinEnd + (c - punctuationStart);
        if (slot < 0)
            return -1;
        qreal &width = widths[size_t(slot)];
        if (width < 0)
            width = metrics.horizontalAdvance(QChar(c));
        return width;
    }

    QFont font;
    QFontMetricsF metrics;
    QFontMetrics exact;
    std::array<qreal, latinEnd + (punctuationEnd - punctuationStart) + 1> widths;
};

Advances &advancesOf(const QFont &font)
{
    // A list's rows use a handful of fonts; the newest first.
    static QList<std::shared_ptr<Advances>> kept;
    for (qsizetype index = 0; index < kept.size(); ++index) {
        if (kept.at(index)->font == font) {
            if (index > 0)
                kept.move(index, 0);
            return *kept.first();
        }
    }
    kept.prepend(std::make_shared<Advances>(font));
    if (kept.size() > 16)
        kept.removeLast();
    return *kept.first();
}

// How far a sum of advances may stray from the shaped width (kerning pulls
// pairs closer, ligatures merge letters, by over a tenth in a text of capitals
// like "AVAV To Wa"): generous, as a text within it costs a shaping only.
qreal slack(qreal width)
{
    return 2.0 + width * 0.2;
}

} // namespace

namespace TextWidth {

int oneLine(const QFont &font, const QString &text, int narrowest, int widest)
{
    Advances &advances = advancesOf(font);
    qreal sum = 0;
    for (const QChar c : text) {
        const qreal advance = advances.of(c.unicode());
        if (advance < 0)
            return advances.exact.horizontalAdvance(text);
        sum += advance;
        if (sum - slack(sum) > widest)
            return int(std::ceil(sum));
    }
    if (sum + slack(sum) < narrowest)
        return int(std::floor(sum));
    return advances.exact.horizontalAdvance(text);
}

} // namespace TextWidth
