#include "components/list/TextRow.h"

#include "components/Badge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>

namespace {

QFont fontOf(const TextRow::Line &line)
{
    return Theme::font(line.style, line.weight);
}

// One line when the text fits on one, else as many as it may take.
int lineCount(const TextRow::Line &line, const QFontMetrics &metrics, int width)
{
    if (line.text.isEmpty())
        return 0;
    if (line.maxLines <= 1)
        return 1;
    if (line.text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(line.text) > std::max(width, 1))
        return line.maxLines;
    return 1;
}

// What the row is painted on.
QColor rowGround(const QPalette &palette, bool isSelected)
{
    return isSelected ? Theme::selectionBackground(palette) : palette.color(QPalette::Active, QPalette::Base);
}

QColor lineColor(const QPalette &palette, bool isSelected, bool secondary)
{
    if (isSelected)
        return secondary ? Theme::dimmed(Theme::selectedText(palette), rowGround(palette, true))
                         : Theme::selectedText(palette);
    return secondary ? Theme::readable(Theme::secondaryText(palette), rowGround(palette, false)) : Theme::text(palette);
}

int badgeLineHeight(const QList<TextRow::BadgeItem> &badges)
{
    int height = 0;
    for (const TextRow::BadgeItem &badge : badges)
        height = std::max(height, Badge::sizeFor(badge.text).height());
    return height;
}

} // namespace

int TextRow::height(int width) const
{
    int total = padding * 2;
    int blocks = 0;
    if (!badges.isEmpty()) {
        total += badgeLineHeight(badges);
        ++blocks;
    }
    for (const Line &line : lines) {
        const QFontMetrics metrics(fontOf(line));
        const int count = lineCount(line, metrics, width);
        if (count == 0)
            continue;
        total += count * metrics.lineSpacing();
        ++blocks;
    }
    return total + std::max(0, blocks - 1) * lineSpacing;
}

void TextRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette) const
{
    const int left = rect.left();
    const int width = rect.width();
    int y = rect.top() + padding;
    if (!badges.isEmpty()) {
        const int lineHeight = badgeLineHeight(badges);
        int x = left;
        for (const BadgeItem &badge : badges) {
            const QSize size = Badge::sizeFor(badge.text);
            Badge::paint(painter, QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size), badge.text,
                         badge.color, isSelected, rowGround(palette, isSelected));
            x += size.width() + badgeSpacing;
        }
        y += lineHeight + lineSpacing;
    }
    painter->save();
    for (const Line &line : lines) {
        const QFont font = fontOf(line);
        const QFontMetrics metrics(font);
        const int count = lineCount(line, metrics, width);
        if (count == 0)
            continue;
        painter->setFont(font);
        painter->setPen(lineColor(palette, isSelected, line.secondary));
        const int lineHeight = metrics.lineSpacing();
        QString text = line.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font, painter->device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (int index = 0; index < count; ++index) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid())
                break;
            textLine.setLineWidth(width);
            const int start = textLine.textStart();
            // The last line shown takes the rest of the text, cut with an ellipsis.
            const bool last = index == count - 1;
            QString shown = last ? text.mid(start) : text.mid(start, textLine.textLength());
            shown.replace(QChar::LineSeparator, QLatin1Char(' '));
            if (count > 1)
                shown = shown.trimmed();
            if (last)
                shown = metrics.elidedText(shown, Qt::ElideRight, width);
            painter->drawText(QRect(left, y + index * lineHeight, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              shown);
        }
        layout.endLayout();
        y += count * lineHeight + lineSpacing;
    }
    painter->restore();
}
