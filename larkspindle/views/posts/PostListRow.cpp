/*
 * Measures and paints one row of the post list. heightFor() and paint() add up the same blocks
 * under the same conditions, using the line heights from rowFonts() and the line count from
 * excerptLineCount(). A change to one needs the same change in the other, or the content no longer
 * fits the height the list reserved.
 */
#include "views/posts/PostListRow.h"

#include "components/widgets/Badge.h"
#include "components/locks/EditingIndicator.h"
#include "components/widgets/IconBadge.h"
#include "platform/Symbols.h"
#include "components/list/TextWidth.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>

namespace {

// The fonts of a row and their line heights, measured once per application font
// (a list asks for thousands of row heights at a time).
struct RowFonts
{
    // The fonts stand before the metrics because members are initialised in declaration order and
    // each metrics object is built from its font.
    QFont title = Theme::font(Theme::TextStyle::Headline);
    QFont excerpt = Theme::font(Theme::TextStyle::Subheadline);
    QFont date = Theme::font(Theme::TextStyle::Caption, QFont::Bold);
    QFontMetrics titleMetrics{title};
    QFontMetrics excerptMetrics{excerpt};
    QFontMetrics dateMetrics{date};
    // The tallest of the three badges sets the line, so its height does not depend on which ones a
    // row shows. The sample text and count serve only for their heights.
    int badgeLineHeight = std::max({Badge::sizeFor(QStringLiteral("Draft")).height(), IconBadge::sizeFor(1).height(),
                                    EditingIndicator::badgeSize().height()});
};

const RowFonts &rowFonts()
{
    static QFont appFont;
    static std::optional<RowFonts> fonts;
    // The first call measures because `fonts` is empty; later calls measure again only after the
    // application font has changed.
    if (!fonts || appFont != QApplication::font()) {
        appFont = QApplication::font();
        fonts.emplace();
    }
    return *fonts;
}

QString draftText()
{
    // The context is spelled out because this is a free function without a tr() of its own.
    return QApplication::translate("PostListRow", "Draft");
}

// What the row is painted on.
QColor rowGround(const QPalette &palette, bool isSelected)
{
    return isSelected ? Theme::selectionBackground(palette) : palette.color(QPalette::Active, QPalette::Base);
}

QColor secondary(const QPalette &palette, bool isSelected)
{
    if (isSelected)
        return Theme::dimmed(Theme::selectedText(palette), rowGround(palette, true));
    return Theme::readable(Theme::secondaryText(palette), rowGround(palette, false));
}

} // namespace

QColor PostListRow::titleColor(const QPalette &palette, bool isSelected)
{
    return isSelected ? Theme::selectedText(palette) : Theme::text(palette);
}

QColor PostListRow::secondaryColor(const QPalette &palette, bool isSelected)
{
    return secondary(palette, isSelected);
}

bool PostListRow::hasBadgeLine() const
{
    // These are the same three conditions paint() checks badge by badge; an absent draft flag
    // counts as not a draft.
    return post.draft.value_or(false) || tagCount > 0 || lock.has_value();
}

bool PostListRow::hasExcerpt() const
{
    // An empty excerpt is treated like a missing one, so it reserves no blank line.
    return post.excerpt && !post.excerpt->isEmpty();
}

// The result depends on the text and the font, not on the row's width, so one measurement can
// serve heightFor() at several widths.
int PostListRow::excerptWidth(const QString &excerpt)
{
    // A line break counts as wider than any row: the excerpt takes two lines.
    if (excerpt.contains(QLatin1Char('\n')))
        return std::numeric_limits<int>::max();
    // Rows are never wider than their column: a longer text is only summed
    // until it clearly passes that.
    return TextWidth::oneLine(rowFonts().excerpt, excerpt, 0, Theme::listColumnMaximumWidth);
}

int PostListRow::excerptLineCount(int excerptWidth, int textWidth)
{
    // One line when it fits, else the most the row shows; measuring beats
    // laying the text out when a list asks for thousands of heights.
    if (excerptWidth < 0)
        return 0;
    // A row narrower than its thumbnail gives a text width of zero or less, which is treated as 1.
    // With a text width of 300, an excerpt 280 wide takes one line and one 500 wide takes two.
    return excerptWidth > std::max(textWidth, 1) ? excerptLines : 1;
}

int PostListRow::height(int width) const
{
    return heightFor(width, hasBadgeLine(), hasExcerpt() ? excerptWidth(*post.excerpt) : -1);
}

int PostListRow::heightFor(int width, bool hasBadgeLine, int excerptWidth)
{
    const RowFonts &fonts = rowFonts();
    const int textWidth = width - thumbnailSide - thumbnailSpacing;
    // Title and date are always there; each optional block brings its own gap. With title 20, date
    // 14, badges 18 and two excerpt lines of 16, the sum is 38, then 60, then 96.
    int text = fonts.titleMetrics.height() + lineSpacing + fonts.dateMetrics.height();
    if (hasBadgeLine)
        text += fonts.badgeLineHeight + lineSpacing;
    if (const int lines = excerptLineCount(excerptWidth, textWidth))
        text += lines * fonts.excerptMetrics.lineSpacing() + lineSpacing;
    return std::max(int(thumbnailSide), text);
}

void PostListRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette, const Thumbnail &thumbnail,
                        const QImage &avatar) const
{
    const RowFonts &fonts = rowFonts();
    thumbnail.paint(painter, QRect(rect.topLeft(), QSize(thumbnailSide, thumbnailSide)), palette, isSelected);

    const int left = rect.left() + thumbnailSide + thumbnailSpacing;
    // QRect::right() is the last pixel inside, hence the + 1: a left edge of 10 and a width of 300
    // give 309.
    const int width = std::max(0, rect.right() + 1 - left);
    int y = rect.top();

    if (hasBadgeLine()) {
        // While the selection is animated this value overrides isSelected for the draft and tag
        // badges; the editing badge goes by isSelected.
        const qreal badgesSelected = badgeSelection.value_or(isSelected ? 1.0 : 0.0);
        int x = left;
        // Each call centres one badge in the line and moves x past it, so call it once per badge,
        // from left to right.
        const auto place = [&](const QSize &size) {
            const QRect badge(QPoint(x, y + (fonts.badgeLineHeight - size.height()) / 2), size);
            x += size.width() + badgeSpacing;
            return badge;
        };
        if (post.draft.value_or(false)) {
            const QString draft = draftText();
            Badge::paint(painter, place(Badge::sizeFor(draft)), draft, Theme::orange(palette), badgesSelected);
        }
        if (tagCount > 0) {
            // The count is 64 bits wide but the badge takes an int, so larger counts are capped.
            const int count = int(std::min<qint64>(tagCount, std::numeric_limits<int>::max()));
            IconBadge::paint(painter, place(IconBadge::sizeFor(count)), QStringLiteral("tag.fill"), count,
                             Theme::blue(palette), badgesSelected);
        }
        if (lock)
            EditingIndicator::paintBadge(*painter, place(EditingIndicator::badgeSize()),
                                         EditingIndicator::initials(lock->lockedByUser), avatar, palette, isSelected);
        y += fonts.badgeLineHeight + lineSpacing;
    }

    // Confines the lowered opacity to the title. It is multiplied with the painter's own, so 0.8
    // becomes 0.4.
    painter->save();
    painter->setFont(fonts.title);
    // Someone else may be changing this post: its title is drawn at half opacity.
    if (lock)
        painter->setOpacity(0.5 * painter->opacity());
    painter->setPen(titleColor(palette, isSelected));
    const int titleHeight = fonts.titleMetrics.height();
    painter->drawText(QRect(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      fonts.titleMetrics.elidedText(post.title, Qt::ElideRight, width));
    painter->restore();
    y += titleHeight + lineSpacing;

    painter->save();
    painter->setPen(secondary(palette, isSelected));
    if (const int lines = excerptLineCount(hasExcerpt() ? excerptWidth(*post.excerpt) : -1, width)) {
        painter->setFont(fonts.excerpt);
        QString excerpt = *post.excerpt;
        // QTextLayout breaks lines at the separator, not at a newline. Swapping one character for
        // one keeps the positions used below valid.
        excerpt.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(excerpt, fonts.excerpt, painter->device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        const int lineHeight = fonts.excerptMetrics.lineSpacing();
        for (int index = 0; index < lines; ++index) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the line's start and length are read, since it decides
            // where the line ends.
            line.setLineWidth(width);
            const int start = line.textStart();
            // The last line shown takes the rest of the text, cut with an ellipsis.
            const bool last = index == lines - 1;
            // For "One", "Two" and "Three" on separate lines, the first line drawn is "One" and
            // the second "Two Three".
            QString text = last ? excerpt.mid(start) : excerpt.mid(start, line.textLength());
            text.replace(QChar::LineSeparator, QLatin1Char(' '));
            text = text.trimmed();
            if (last)
                text = fonts.excerptMetrics.elidedText(text, Qt::ElideRight, width);
            painter->drawText(QRect(left, y + index * lineHeight, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              text);
        }
        layout.endLayout();
        // Moves on by the lines reserved, even if the layout produced fewer, to stay in step with
        // heightFor().
        y += lines * lineHeight + lineSpacing;
    }
    // The pen is still the secondary colour set before the excerpt, so the date shares it.
    painter->setFont(fonts.date);
    painter->drawText(QRect(left, y, width, fonts.dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fonts.dateMetrics.elidedText(post.formattedPublishDate(), Qt::ElideRight, width));
    painter->restore();
}
