#pragma once

#include "components/list/RowThumbnail.h"
#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/Product.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <optional>

class QPainter;
class QPalette;

// One row of a product list, as painted by the list's delegate: the thumbnail
// of the main image beside a line of badges (draft, stock, tag count, someone
// editing), the title, up to two lines of preview and the price.
struct ProductListRow
{
    // The home window's column shows the badge line only when it has a badge;
    // the products screen always shows it, led by the product's type, and
    // wraps it onto further lines when it does not fit.
    enum class Style { List, Catalogue };

    Product product;
    std::optional<Media> media;
    bool enableStock = false;
    qint64 tagCount = 0;
    std::optional<DocumentLock> lock;
    bool isSelected = false;
    // How far the badges have moved to their selected look (see
    // SelectionSprings); none: as far as isSelected says.
    std::optional<qreal> badgeSelection;
    Style style = Style::List;

    static constexpr int thumbnailSide = RowThumbnail::side;
    static constexpr int thumbnailSpacing = RowThumbnail::spacing;
    static constexpr int lineSpacing = 4;
    static constexpr int badgeSpacing = 4;
    static constexpr int previewLines = 2;

    // One badge of the badge line, in order.
    struct BadgeItem
    {
        enum class Kind { Text, Tags, Editing };
        Kind kind = Kind::Text;
        QString text;
        QColor color;
        QSize size;
    };

    // The resized rendition of the main image, or the file itself when no
    // rendition address can be formed; none without a media row.
    std::optional<QUrl> thumbnailURL() const { return RowThumbnail::urlOf(media); }
    // What the row loads: the thumbnail and the lock holder's picture.
    QList<QUrl> imageUrls() const;

    // A badge's colour before a palette is chosen.
    enum class Tone { Blue, Orange, Red, Green, None };

    // "Sold out" for an absent or zero stock, else the number and " in stock".
    static QString stockText(const std::optional<qint64> &stock);
    // Calls `add(kind, text, tone)` for each badge of `product`'s row in order;
    // a tag badge's text is its count (at most INT_MAX).
    template<class Add>
    static void eachBadge(const Product &product, Style style, bool enableStock, qint64 tagCount, bool locked,
                          Add add);
    // The size of a badge, as painted (the same texts are measured once).
    static QSize badgeSize(BadgeItem::Kind kind, const QString &text);
    // The badges in order, in the palette's colours.
    QList<BadgeItem> badges(const QPalette &palette) const;
    // Where each badge goes in a text column `width` wide, from its top left,
    // and the height they take (0 without badges).
    static QList<QRect> placeBadges(const QList<BadgeItem> &badges, Style style, int width, int *height);
    // The same from the badges' sizes alone.
    static QList<QRect> placeBadges(const QList<QSize> &sizes, Style style, int width, int *height);

    // Height of the row's content for a row `width` wide (the list's delegate adds the padding).
    int height(int width) const;
    // The same for the row of `product` without building it, from what decides
    // the height alone: badges sized (not coloured), price not formatted.
    static int measuredHeight(const Product &product, Style style, bool enableStock, qint64 tagCount, bool locked,
                              int width);
    // How many lines `preview` takes in a text column `textWidth` wide.
    static int previewLineCount(const QString &preview, int textWidth);

    // Paints into `rect` with the thumbnail as resolved for painting; `avatar`
    // is the lock holder's picture (null: initials).
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, const RowThumbnail &thumbnail,
               const QImage &avatar) const;

private:
    static int contentHeight(int badgesHeight, int previewLines, bool hasPrice);
};

template<class Add>
void ProductListRow::eachBadge(const Product &product, Style style, bool enableStock, qint64 tagCount, bool locked,
                               Add add)
{
    using Kind = BadgeItem::Kind;
    if (style == Style::Catalogue) {
        if (product.productType == u"digital")
            add(Kind::Text, QStringLiteral("Digital"), Tone::Blue);
        else
            add(Kind::Text, QStringLiteral("Physical"), Tone::Orange);
    }
    if (product.draft.value_or(false))
        add(Kind::Text, QStringLiteral("Draft"), Tone::Orange);
    if (enableStock) {
        const bool soldOut = !product.stock || *product.stock == 0;
        add(Kind::Text, stockText(product.stock), soldOut ? Tone::Red : Tone::Green);
    }
    if (tagCount > 0) {
        const int count = int(std::min<qint64>(tagCount, std::numeric_limits<int>::max()));
        add(Kind::Tags, QString::number(count), Tone::Blue);
    }
    if (locked)
        add(Kind::Editing, QString(), Tone::None);
}
