#include "views/products/ProductListRow.h"

#include "components/widgets/Badge.h"
#include "components/locks/EditingIndicator.h"
#include "components/widgets/FlowLayout.h"
#include "components/widgets/IconBadge.h"
#include "components/list/TextRow.h"
#include "components/list/TextWidth.h"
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
    QFontMetrics titleMetrics{title};
    QFontMetrics previewMetrics{preview};
    QFontMetrics priceMetrics{price};
};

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

int previewLineCount(int previewWidth, int textWidth)
{
    // One line when it fits, else the most the row shows; measuring beats
    // laying the text out when a list asks for thousands of heights.
    return previewWidth > std::max(textWidth, 1) ? ProductListRow::previewLines : 1;
}

} // namespace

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
    using Kind = BadgeItem::Kind;
    QList<BadgeItem> items;
    const auto text = [&items](const QString &label, const QColor &color) {
        items.append({Kind::Text, label, color, Badge::sizeFor(label)});
    };
    if (style == Style::Catalogue) {
        if (product.productType == u"digital")
            text(QStringLiteral("Digital"), Theme::blue(palette));
        else
            text(QStringLiteral("Physical"), Theme::orange(palette));
    }
    if (product.draft.value_or(false))
        text(QStringLiteral("Draft"), Theme::orange(palette));
    if (enableStock) {
        const bool soldOut = !product.stock || *product.stock == 0;
        text(stockText(product.stock), soldOut ? Theme::red(palette) : Theme::green(palette));
    }
    if (tagCount > 0) {
        const int count = int(std::min<qint64>(tagCount, std::numeric_limits<int>::max()));
        items.append({Kind::Tags, QString::number(count), Theme::blue(palette), IconBadge::sizeFor(count)});
    }
    if (lock)
        items.append({Kind::Editing, {}, {}, EditingIndicator::badgeSize()});
    return items;
}

QList<QRect> ProductListRow::placeBadges(const QList<BadgeItem> &badges, Style style, int width, int *height)
{
    QList<QSize> sizes;
    int tallest = 0;
    for (const BadgeItem &badge : badges) {
        sizes.append(badge.size);
        tallest = std::max(tallest, badge.size.height());
    }
    QList<QRect> places;
    if (style == Style::Catalogue) {
        const FlowLayout::Arrangement arrangement = FlowLayout::arrange(sizes, std::max(width, 1), badgeSpacing);
        for (qsizetype index = 0; index < sizes.size(); ++index)
            places.append(QRect(arrangement.positions.at(index), sizes.at(index)));
        *height = badges.isEmpty() ? 0 : arrangement.height;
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

int ProductListRow::previewWidth(const QString &preview)
{
    // A line break counts as wider than any row: the preview takes two lines.
    if (preview.contains(QLatin1Char('\n')))
        return std::numeric_limits<int>::max();
    // Rows are never wider than their column: a longer text is only summed
    // until it clearly passes that.
    return TextWidth::oneLine(rowFonts().preview, preview, 0, Theme::listColumnMaximumWidth);
}

int ProductListRow::height(int width) const
{
    int badgesHeight = 0;
    placeBadges(badges(QPalette()), style, width - thumbnailSide - thumbnailSpacing, &badgesHeight);
    return heightFor(width, badgesHeight, previewWidth(product.previewText()), product.formattedPrice().has_value());
}

int ProductListRow::heightFor(int width, int badgesHeight, int previewWidth, bool hasPrice)
{
    const RowFonts &fonts = rowFonts();
    const int textWidth = width - thumbnailSide - thumbnailSpacing;
    int text = fonts.titleMetrics.height() + lineSpacing
        + previewLineCount(previewWidth, textWidth) * fonts.previewMetrics.lineSpacing();
    if (badgesHeight > 0)
        text += badgesHeight + lineSpacing;
    if (hasPrice)
        text += lineSpacing + fonts.priceMetrics.height();
    return std::max(int(thumbnailSide), text);
}

void ProductListRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette,
                           const RowThumbnail &thumbnail, const QImage &avatar) const
{
    const RowFonts &fonts = rowFonts();
    const int top = rect.top();
    thumbnail.paint(painter, QRect(QPoint(rect.left(), top), QSize(thumbnailSide, thumbnailSide)), palette, isSelected);

    const int left = rect.left() + thumbnailSide + thumbnailSpacing;
    const int width = std::max(0, rect.right() + 1 - left);
    int y = top;

    const QList<BadgeItem> items = badges(palette);
    int badgesHeight = 0;
    const QList<QRect> places = placeBadges(items, style, width, &badgesHeight);
    if (badgesHeight > 0) {
        painter->save();
        painter->setClipRect(QRect(left, y, width, badgesHeight));
        const QColor ground = TextRow::groundColor(palette, isSelected);
        for (qsizetype index = 0; index < items.size(); ++index) {
            const BadgeItem &badge = items.at(index);
            const QRect place = places.at(index).translated(left, y);
            switch (badge.kind) {
            case BadgeItem::Kind::Text:
                Badge::paint(painter, place, badge.text, badge.color, isSelected, ground);
                break;
            case BadgeItem::Kind::Tags:
                IconBadge::paint(painter, place, QStringLiteral("tag.fill"), badge.text.toInt(), badge.color,
                                 isSelected, ground);
                break;
            case BadgeItem::Kind::Editing:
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
    // Someone else may be changing this product: its title recedes, as far as
    // legibility allows.
    const QColor title = TextRow::textColor(palette, isSelected, false);
    painter->setPen(lock ? Theme::dimmed(title, TextRow::groundColor(palette, isSelected)) : title);
    const int titleHeight = fonts.titleMetrics.height();
    painter->drawText(QRect(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      fonts.titleMetrics.elidedText(product.title, Qt::ElideRight, width));
    y += titleHeight + lineSpacing;

    painter->setPen(TextRow::textColor(palette, isSelected, true));
    painter->setFont(fonts.preview);
    const QString preview = product.previewText();
    const int lines = previewLineCount(previewWidth(preview), width);
    TextRow::paintWrapped(painter, QRect(left, y, width, lines * fonts.previewMetrics.lineSpacing()), preview, lines);
    y += lines * fonts.previewMetrics.lineSpacing();

    if (const std::optional<QString> price = product.formattedPrice()) {
        y += lineSpacing;
        painter->setFont(fonts.price);
        painter->drawText(QRect(left, y, width, fonts.priceMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fonts.priceMetrics.elidedText(*price, Qt::ElideRight, width));
    }
    painter->restore();
}
