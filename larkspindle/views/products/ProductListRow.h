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

    // "Sold out" for an absent or zero stock, else the number and " in stock".
    static QString stockText(const std::optional<qint64> &stock);
    // The badges in order, in the palette's colours.
    QList<BadgeItem> badges(const QPalette &palette) const;
    // Where each badge goes in a text column `width` wide, from its top left,
    // and the height they take (0 without badges).
    static QList<QRect> placeBadges(const QList<BadgeItem> &badges, Style style, int width, int *height);

    // Height of the row's content for a row `width` wide (the list's delegate adds the padding).
    int height(int width) const;
    // The same from what decides it: the badges' height and the preview's
    // width on one line.
    static int heightFor(int width, int badgesHeight, int previewWidth, bool hasPrice);
    static int previewWidth(const QString &preview);

    // Paints into `rect` with the thumbnail as resolved for painting; `avatar`
    // is the lock holder's picture (null: initials).
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, const RowThumbnail &thumbnail,
               const QImage &avatar) const;
};
