/*
 * Measures and paints one product row, using the same helpers for both so that the height a list
 * reserves matches what is drawn. eachBadge decides which badges there are, placeBadges where they
 * go, and previewLineCount how tall the preview is; contentHeight adds these up, and paint() walks
 * down the row in the same steps. A change to a gap, a font or a line of text therefore has to be
 * made in both contentHeight and paint(). The fonts and their metrics are shared by all rows and
 * measured again when the application font changes.
 */
#include "views/products/ProductListRow.h"

#include "components/widgets/Badge.h"
#include "components/locks/EditingIndicator.h"
#include "components/widgets/FlowLayout.h"
#include "components/widgets/IconBadge.h"
#include "components/list/TextRow.h"
#include "components/list/TextWidth.h"
#include "models/AmountFormatting.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <limits>

namespace {

// The fonts of a row and their line heights, measured once per application font
// (a list asks for thousands of row heights at a time).
struct RowFonts
{
    QFont title = Theme::font(Theme::TextStyle::Headline);
    QFont preview = Theme::font(Theme::TextStyle::Subheadline);
    QFont price = Theme::font(Theme::TextStyle::Caption);
    // The metrics are built from the fonts above, and members are initialised in declaration
    // order, so the fonts must stay declared first.
    QFontMetrics titleMetrics{title};
    QFontMetrics previewMetrics{preview};
    QFontMetrics priceMetrics{price};
};

// The statics are replaced without a lock, so this belongs on the GUI thread. Callers take the
// reference afresh in each call, since a font change replaces the object behind it.
const RowFonts &rowFonts()
{
    static QFont appFont;
    static std::optional<RowFonts> fonts;
    if (!fonts || appFont != QApplication::font()) {
        appFont = QApplication::font();
        fonts.emplace();
    }
    return *fonts;
}

} // namespace

// The thumbnail comes first, but either address may be missing, so a position in the list does not
// tell which picture it is.
QList<QUrl> ProductListRow::imageUrls() const
{
    QList<QUrl> urls;
    if (const std::optional<QUrl> url = thumbnailURL())
        urls.append(*url);
    if (lock) {
        if (const std::optional<QUrl> avatar = EditingIndicator::avatarUrl(*lock))
            urls.append(*avatar);
    }
    return urls;
}

QString ProductListRow::stockText(const std::optional<qint64> &stock)
{
    if (!stock || *stock == 0)
        return QStringLiteral("Sold out");
    return QString::number(*stock) + QStringLiteral(" in stock");
}

QList<ProductListRow::BadgeItem> ProductListRow::badges(const QPalette &palette) const
{
    QList<BadgeItem> items;
    eachBadge(product, style, enableStock, tagCount, lock.has_value(),
              [&items, &palette](BadgeItem::Kind kind, const QString &text, Tone tone) {
                  QColor color;
                  switch (tone) {
                  case Tone::Blue:
                      color = Theme::blue(palette);
                      break;
                  case Tone::Orange:
                      color = Theme::orange(palette);
                      break;
                  case Tone::Red:
                      color = Theme::red(palette);
                      break;
                  case Tone::Green:
                      color = Theme::green(palette);
                      break;
                  // Only the editing badge has no tone. Its colour stays invalid, and paint() does
                  // not use it for that badge.
                  case Tone::None:
                      break;
                  }
                  items.append({kind, text, color, badgeSize(kind, text)});
              });
    return items;
}

QSize ProductListRow::badgeSize(BadgeItem::Kind kind, const QString &text)
{
    switch (kind) {
    case BadgeItem::Kind::Text:
        return Badge::sizeFor(text);
    case BadgeItem::Kind::Tags:
        // The text is a count that eachBadge has capped at the largest int, so turning it back
        // into a number cannot overflow.
        return IconBadge::sizeFor(text.toInt());
    case BadgeItem::Kind::Editing:
        return EditingIndicator::badgeSize();
    }
    return {};
}

// Reduces the badges to their sizes, so painting and measuring share one placing rule.
QList<QRect> ProductListRow::placeBadges(const QList<BadgeItem> &badges, Style style, int width, int *height)
{
    QList<QSize> sizes;
    sizes.reserve(badges.size());
    for (const BadgeItem &badge : badges)
        sizes.append(badge.size);
    return placeBadges(sizes, style, width, height);
}

// Catalogue badges wrap onto further lines, while List badges stay on one. In List style, sizes
// 40x16 and 30x20 give a height of 20: the first goes to (0, 2), since (20 - 16) / 2 = 2, and the
// second to (44, 0), after 40 plus the spacing of 4.
QList<QRect> ProductListRow::placeBadges(const QList<QSize> &sizes, Style style, int width, int *height)
{
    int tallest = 0;
    for (const QSize &size : sizes)
        tallest = std::max(tallest, size.height());
    QList<QRect> places;
    if (style == Style::Catalogue) {
        // A row narrower than its thumbnail leaves a zero or negative text width, so at least 1 is
        // passed on.
        const FlowLayout::Arrangement arrangement = FlowLayout::arrange(sizes, std::max(width, 1), badgeSpacing);
        for (qsizetype index = 0; index < sizes.size(); ++index)
            places.append(QRect(arrangement.positions.at(index), sizes.at(index)));
        *height = sizes.isEmpty() ? 0 : arrangement.height;
        return places;
    }
    // One line, centred vertically; what does not fit is cut by the row.
    int x = 0;
    for (const QSize &size : sizes) {
        places.append(QRect(QPoint(x, (tallest - size.height()) / 2), size));
        x += size.width() + badgeSpacing;
    }
    *height = tallest;
    return places;
}

int ProductListRow::previewLineCount(const QString &preview, int textWidth)
{
    // A line break takes the preview onto the second line; else one line when
    // it fits, the most the row shows when not. Summing the letters' widths
    // decides most texts without laying them out, and a list asks for thousands.
    if (preview.contains(QLatin1Char('\n')))
        return previewLines;
    return TextWidth::exceeds(rowFonts().preview, preview, std::max(textWidth, 1)) ? previewLines : 1;
}

int ProductListRow::height(int width) const
{
    int badgesHeight = 0;
    const int textWidth = width - thumbnailSide - thumbnailSpacing;
    // Colours do not affect a badge's size, so a default palette is enough for measuring.
    placeBadges(badges(QPalette()), style, textWidth, &badgesHeight);
    return contentHeight(badgesHeight, previewLineCount(product.previewText(), textWidth),
                         product.formattedPrice().has_value());
}

// Must give the same result as height() for the same product. It takes the same text width, badge
// order, placing rule and line count, and differs only in skipping the colours and the formatted
// price text.
int ProductListRow::measuredHeight(const Product &product, Style style, bool enableStock, qint64 tagCount,
                                   bool locked, int width)
{
    const int textWidth = width - thumbnailSide - thumbnailSpacing;
    QList<QSize> sizes;
    eachBadge(product, style, enableStock, tagCount, locked,
              [&sizes](BadgeItem::Kind kind, const QString &text, Tone) { sizes.append(badgeSize(kind, text)); });
    int badgesHeight = 0;
    placeBadges(sizes, style, textWidth, &badgesHeight);
    // Whether a price formats follows its currency code: asked once per code.
    const bool hasPrice = product.priceAmount && product.priceCurrency
        && AmountFormatting::formatsCurrency(*product.priceAmount, *product.priceCurrency);
    return contentHeight(badgesHeight, previewLineCount(product.previewText(), textWidth), hasPrice);
}

// With a title 20 high, two preview lines of 16, badges 18 high and a price of 14, the sum is 20 +
// 4 + 32 = 56, then 78 with the badges and 96 with the price. Absent badges or price take their
// gap with them. An empty preview still counts as one line, because previewLineCount gives at
// least 1.
int ProductListRow::contentHeight(int badgesHeight, int previewLines, bool hasPrice)
{
    const RowFonts &fonts = rowFonts();
    int text = fonts.titleMetrics.height() + lineSpacing + previewLines * fonts.previewMetrics.lineSpacing();
    if (badgesHeight > 0)
        text += badgesHeight + lineSpacing;
    if (hasPrice)
        text += lineSpacing + fonts.priceMetrics.height();
    // A row with little text is still as tall as its thumbnail.
    return std::max(int(thumbnailSide), text);
}

void ProductListRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette,
                           const RowThumbnail &thumbnail, const QImage &avatar) const
{
    const RowFonts &fonts = rowFonts();
    const int top = rect.top();
    thumbnail.paint(painter, QRect(QPoint(rect.left(), top), QSize(thumbnailSide, thumbnailSide)), palette, isSelected);

    const int left = rect.left() + thumbnailSide + thumbnailSpacing;
    // QRect::right() is the last column inside the rectangle, so 1 is added: a rect from 0 with
    // width 320 has right() 319. A row too narrow for text gets width 0.
    const int width = std::max(0, rect.right() + 1 - left);
    int y = top;

    const QList<BadgeItem> items = badges(palette);
    // A running selection animation gives the badges a value of their own, while the rest of the
    // row follows isSelected at once.
    const qreal badgesSelected = badgeSelection.value_or(isSelected ? 1.0 : 0.0);
    int badgesHeight = 0;
    const QList<QRect> places = placeBadges(items, style, width, &badgesHeight);
    if (badgesHeight > 0) {
        painter->save();
        // List badges do not wrap and can run past the text column, so they are cut here. The
        // restore after the loop lifts the clip, which would otherwise hide the title and
        // everything below it.
        painter->setClipRect(QRect(left, y, width, badgesHeight));
        for (qsizetype index = 0; index < items.size(); ++index) {
            const BadgeItem &badge = items.at(index);
            const QRect place = places.at(index).translated(left, y);
            switch (badge.kind) {
            case BadgeItem::Kind::Text:
                Badge::paint(painter, place, badge.text, badge.color, badgesSelected);
                break;
            case BadgeItem::Kind::Tags:
                IconBadge::paint(painter, place, QStringLiteral("tag.fill"), badge.text.toInt(), badge.color,
                                 badgesSelected);
                break;
            case BadgeItem::Kind::Editing:
                // An editing badge exists only when badges() found a lock, so the lock can be
                // dereferenced here.
                EditingIndicator::paintBadge(*painter, place, EditingIndicator::initials(lock->lockedByUser), avatar,
                                             palette, isSelected);
                break;
            }
        }
        painter->restore();
        y += badgesHeight + lineSpacing;
    }

    painter->save();
    painter->setFont(fonts.title);
    // Someone else may be changing this product: its title is drawn at half opacity.
    painter->setPen(TextRow::textColor(palette, isSelected, false));
    // The painter may already be partly transparent, so the lock's half is multiplied in: 0.8
    // becomes 0.4. The old value is put back after the title, leaving the preview and price at
    // their usual strength.
    const qreal opacity = painter->opacity();
    if (lock)
        painter->setOpacity(0.5 * opacity);
    const int titleHeight = fonts.titleMetrics.height();
    painter->drawText(QRect(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      fonts.titleMetrics.elidedText(product.title, Qt::ElideRight, width));
    painter->setOpacity(opacity);
    y += titleHeight + lineSpacing;

    painter->setPen(TextRow::textColor(palette, isSelected, true));
    painter->setFont(fonts.preview);
    const QString preview = product.previewText();
    // Counted with the same width rule as in height(), so the preview fills the lines reserved for
    // it.
    const int lines = previewLineCount(preview, width);
    TextRow::paintWrapped(painter, QRect(left, y, width, lines * fonts.previewMetrics.lineSpacing()), preview, lines);
    y += lines * fonts.previewMetrics.lineSpacing();

    if (const std::optional<QString> price = product.formattedPrice()) {
        y += lineSpacing;
        // The price keeps the pen set for the preview; only the font changes.
        painter->setFont(fonts.price);
        painter->drawText(QRect(left, y, width, fonts.priceMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fonts.priceMetrics.elidedText(*price, Qt::ElideRight, width));
    }
    painter->restore();
}
