/*
 * Measures and paints one list row from its TextRow description. height() and paint() walk the
 * same blocks in the same order: the optional badge line, then each line that has text, with
 * lineSpacing between them, inside the padding and beside the thumbnail if there is one. Both take
 * fonts from fontOf() and line counts from lineCount(), so a change to one walk needs the matching
 * change in the other, or the text no longer fits the height the list reserved. resolveImages()
 * comes before paint(), which draws pictures only as the row holds them.
 */
#include "components/list/TextRow.h"

#include "components/widgets/Badge.h"
#include "components/locks/EditingIndicator.h"
#include "components/list/TextWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>

namespace {

using LineFont = TextRow::LineFont;

const LineFont &lineFontOf(const TextRow::Line &line)
{
    return TextRow::fontOf(line.style, line.weight);
}

// One line when the text fits on one, else as many as it may take.
int lineCount(const TextRow::Line &line, const QFont &font, int width)
{
    if (line.text.isEmpty())
        return 0;
    // Decided before the text is measured, so the "-" that oneLineText() gives for measuring
    // counts the same as the formatted text.
    if (line.maxLines <= 1)
        return 1;
    // Wrapping text reserves all of maxLines, even if it fills fewer: with maxLines 3, a text that
    // wraps onto two lines still gets three. That spares measuring a text layout.
    if (line.text.contains(QLatin1Char('\n')) || TextWidth::exceeds(font, line.text, std::max(width, 1)))
        return line.maxLines;
    return 1;
}

QColor lineColor(const QPalette &palette, bool isSelected, const TextRow::Line &line)
{
    return line.tertiary ? TextRow::tertiaryTextColor(palette, isSelected)
                         : TextRow::textColor(palette, isSelected, line.secondary);
}

const LineFont &badgeLineFont()
{
    return TextRow::fontOf(Theme::TextStyle::Caption);
}

int badgeLineHeight(const TextRow &row)
{
    int height = 0;
    if (!row.badgeLineText.isEmpty())
        height = badgeLineFont().metrics.height();
    for (const TextRow::BadgeItem &badge : row.badges)
        height = std::max(height, Badge::sizeFor(badge.text).height());
    if (row.editingInitials)
        height = std::max(height, EditingIndicator::badgeSize().height());
    return height;
}

} // namespace

// The reference points into the hash, and a later call may clear it or move its entries, so use it
// before asking for another font. The statics are shared by all rows without a lock, which keeps
// this on the GUI thread.
const TextRow::LineFont &TextRow::fontOf(Theme::TextStyle style, QFont::Weight weight)
{
    static QFont appFont;
    static QHash<int, LineFont> kept;
    if (appFont != QApplication::font()) {
        appFont = QApplication::font();
        kept.clear();
    }
    // Weights of the QFont enum stay below 1000, so style and weight cannot collide: style 2 with
    // weight 400 gives 2400.
    const int key = int(style) * 1000 + int(weight);
    auto found = kept.constFind(key);
    if (found == kept.cend()) {
        const QFont font = Theme::font(style, weight);
        found = kept.insert(key, LineFont{font, QFontMetrics(font)});
    }
    return *found;
}

QColor TextRow::groundColor(const QPalette &palette, bool isSelected)
{
    return isSelected ? Theme::selectionBackground(palette) : palette.color(QPalette::Active, QPalette::Base);
}

QColor TextRow::textColor(const QPalette &palette, bool isSelected, bool secondary)
{
    if (isSelected)
        return secondary ? Theme::dimmed(Theme::selectedText(palette), groundColor(palette, true))
                         : Theme::selectedText(palette);
    return secondary ? Theme::readable(Theme::secondaryText(palette), groundColor(palette, false))
                     : Theme::text(palette);
}

// Starts from the secondary colour and dims it once more against the same ground, so on a selected
// row the primary colour is dimmed twice.
QColor TextRow::tertiaryTextColor(const QPalette &palette, bool isSelected)
{
    const QColor ground = groundColor(palette, isSelected);
    return Theme::dimmed(textColor(palette, isSelected, true), ground);
}

int TextRow::height(int width) const
{
    if (thumbnail)
        width = std::max(1, width - RowThumbnail::side - RowThumbnail::spacing);
    int total = padding * 2;
    int blocks = 0;
    if (hasBadgeLine()) {
        total += badgeLineHeight(*this);
        ++blocks;
    }
    bool first = true;
    for (const Line &line : lines) {
        const LineFont &lineFont = lineFontOf(line);
        const int count = lineCount(line, lineFont.font, width);
        if (count == 0)
            continue;
        int lineHeight = count * lineFont.metrics.lineSpacing();
        // The badge belongs to the first line that has text, as empty ones are skipped before
        // this. Without such a line it is neither measured nor painted.
        if (first && trailingBadge)
            lineHeight = std::max(lineHeight, Badge::sizeFor(trailingBadge->text).height());
        first = false;
        total += lineHeight;
        ++blocks;
    }
    // Gaps lie only between blocks: a badge line of 18 and one text line of 16 give 8 + 18 + 16 +
    // 4 = 46. The max keeps a row without blocks from losing a gap it never had.
    total += std::max(0, blocks - 1) * lineSpacing;
    return thumbnail ? std::max(total, RowThumbnail::side + padding * 2) : total;
}

void TextRow::resolveImages(RowImages &images, const QPalette &palette)
{
    if (thumbnail)
        images.resolve(*thumbnail, palette);
    if (editingInitials && editingAvatarUrl)
        editingAvatar = images.loaded(*editingAvatarUrl);
}

// Follows the same conditions as resolveImages(): an editor's picture counts only while
// editingInitials is set. Keep the two in step.
QList<QUrl> TextRow::imageUrls() const
{
    QList<QUrl> urls;
    if (thumbnail && thumbnail->url)
        urls.append(*thumbnail->url);
    if (editingInitials && editingAvatarUrl)
        urls.append(*editingAvatarUrl);
    return urls;
}

void TextRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette) const
{
    int left = rect.left();
    int width = rect.width();
    int y = rect.top() + padding;
    if (thumbnail) {
        thumbnail->paint(painter, QRect(QPoint(left, y), QSize(RowThumbnail::side, RowThumbnail::side)), palette,
                         isSelected);
        left += RowThumbnail::side + RowThumbnail::spacing;
        width = std::max(1, width - RowThumbnail::side - RowThumbnail::spacing);
    }
    // A spring value between 0 and 1 draws the badges partway to their selected look; without one
    // they jump straight to either end.
    const qreal badgesSelected = badgeSelection.value_or(isSelected ? 1.0 : 0.0);
    if (hasBadgeLine()) {
        const int lineHeight = badgeLineHeight(*this);
        int x = left;
        if (!badgeLineText.isEmpty()) {
            painter->save();
            painter->setFont(badgeLineFont().font);
            painter->setPen(isSelected ? Theme::withAlpha(palette.color(QPalette::HighlightedText), 0.85)
                                       : Theme::secondaryText(palette));
            const int textWidth = badgeLineFont().metrics.horizontalAdvance(badgeLineText);
            drawLine(painter, QRect(x, y, textWidth, lineHeight), badgeLineText);
            painter->restore();
            x += textWidth + badgeSpacing;
        }
        for (const BadgeItem &badge : badges) {
            const QSize size = Badge::sizeFor(badge.text);
            Badge::paint(painter, QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size), badge.text,
                         badge.color, badgesSelected);
            x += size.width() + badgeSpacing;
        }
        if (editingInitials) {
            const QSize size = EditingIndicator::badgeSize();
            EditingIndicator::paintBadge(*painter, QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size),
                                         *editingInitials, editingAvatar, palette, isSelected);
        }
        y += lineHeight + lineSpacing;
    }
    painter->save();
    bool first = true;
    for (const Line &line : lines) {
        const LineFont &lineFont = lineFontOf(line);
        const QFont &font = lineFont.font;
        const QFontMetrics &metrics = lineFont.metrics;
        int lineWidth = width;
        // Counted at the full width, before a trailing badge narrows the line, because height()
        // counts that way too. With width 300 and a 60 wide badge, 234 remain: a text 250 wide
        // still gets one line and is cut with an ellipsis.
        const int count = lineCount(line, font, lineWidth);
        if (count == 0)
            continue;
        const int lineHeight = metrics.lineSpacing();
        int blockHeight = count * lineHeight;
        int textTop = y;
        if (first && trailingBadge) {
            const QSize size = Badge::sizeFor(trailingBadge->text);
            blockHeight = std::max(blockHeight, size.height());
            // The lower of text and badge is centred on the other: one 16 high line beside a 20
            // high badge starts 2 down, while three such lines put the badge 14 down.
            textTop = y + (blockHeight - count * lineHeight) / 2;
            // Painted before this line's opacity is set, so a faded line leaves its badge unfaded.
            Badge::paint(painter, QRect(QPoint(left + width - size.width(), y + (blockHeight - size.height()) / 2), size),
                         trailingBadge->text, trailingBadge->color, trailingBadge->neverSelected ? 0.0 : badgesSelected);
            lineWidth = std::max(1, width - size.width() - badgeSpacing);
        }
        first = false;
        painter->setFont(font);
        painter->setOpacity(line.opacity);
        painter->setPen(lineColor(palette, isSelected, line));
        TextRow::paintWrapped(painter, QRect(left, textTop, lineWidth, count * lineHeight), line.text, count);
        y += blockHeight + lineSpacing;
    }
    painter->restore();
}

void TextRow::drawLine(QPainter *painter, const QRect &rect, const QString &text)
{
    // Where a rectangle's text layout puts the line, from the same font metrics.
    const QFontMetricsF metrics(painter->font(), painter->device());
    // Centres ascent plus descent in the rectangle, then steps down to the baseline: top 10,
    // height 20, ascent 12 and descent 4 give 10 + 2 + 12 = 24. The rectangle's width is not used,
    // so a longer text runs past it.
    const qreal baseline = rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter->drawText(QPointF(rect.left(), baseline), text);
}

void TextRow::paintWrapped(QPainter *painter, const QRect &rect, const QString &source, int lineCount)
{
    const QFont font = painter->font();
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.lineSpacing();
    if (lineCount == 1) {
        // One line needs no layout: the whole text on it, cut with an ellipsis.
        QString shown = source;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
        drawLine(painter, QRect(rect.left(), rect.top(), rect.width(), lineHeight),
                 metrics.elidedText(shown, Qt::ElideRight, rect.width()));
        return;
    }
    QString text = source;
    // QTextLayout breaks a line at LineSeparator, not at a plain newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The layout only finds where lines break; drawLine() paints them at multiples of the font's
    // line spacing, the step height() counted with.
    QTextLayout layout(text, font, painter->device());
    QTextOption option;
    // A word wider than the row is split instead of running past its edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int index = 0; index < lineCount; ++index) {
        QTextLine textLine = layout.createLine();
        // The text ran out before the reserved lines did; the rest stay blank.
        if (!textLine.isValid())
            break;
        // The width decides which characters the line takes, so it must be set before textStart()
        // and textLength() are read.
        textLine.setLineWidth(rect.width());
        const int start = textLine.textStart();
        // The last line shown takes the rest of the text, cut with an ellipsis.
        const bool last = index == lineCount - 1;
        QString shown = last ? text.mid(start) : text.mid(start, textLine.textLength());
        // Breaks inside the last line's remainder become spaces, and the one ending an earlier
        // line becomes a trailing space that trimmed() removes.
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (lineCount > 1)
            shown = shown.trimmed();
        if (last)
            shown = metrics.elidedText(shown, Qt::ElideRight, rect.width());
        drawLine(painter, QRect(rect.left(), rect.top() + index * lineHeight, rect.width(), lineHeight), shown);
    }
    layout.endLayout();
}
