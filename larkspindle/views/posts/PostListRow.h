#pragma once

#include "components/list/RowThumbnail.h"
#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/Post.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QUrl>

#include <optional>

class QPainter;
class QPalette;

// One row of a post list, as painted by the list's delegate: the thumbnail of
// the featured image, a line of badges (draft, tag count, someone editing), the
// title, up to two lines of excerpt and the publish date.
struct PostListRow
{
    Post post;
    qint64 tagCount = 0;
    std::optional<Media> media;
    std::optional<DocumentLock> lock;
    bool isSelected = false;
    // How far the badges have moved to their selected look (see
    // SelectionSprings); none: as far as isSelected says.
    std::optional<qreal> badgeSelection;

    static constexpr int thumbnailSide = RowThumbnail::side;
    static constexpr int thumbnailSpacing = RowThumbnail::spacing;
    static constexpr int lineSpacing = 4;
    static constexpr int badgeSpacing = 6;
    static constexpr int excerptLines = 2;

    using Thumbnail = RowThumbnail;

    // The resized rendition of the featured image, or the file itself when no
    // rendition address can be formed; none without a featured image.
    std::optional<QUrl> thumbnailURL() const { return RowThumbnail::urlOf(media); }

    bool hasBadgeLine() const;
    bool hasExcerpt() const;

    // Height of the row's content for a row `width` wide.
    int height(int width) const;
    // The same from what decides it: the badge line, and the excerpt's width
    // on one line (negative without an excerpt).
    static int heightFor(int width, bool hasBadgeLine, int excerptWidth);
    static int excerptWidth(const QString &excerpt);

    // Text colours of a row: the title (drawn at half opacity while someone
    // else edits the post) and the excerpt and date, on the list's or the
    // selection's background.
    static QColor titleColor(const QPalette &palette, bool isSelected);
    static QColor secondaryColor(const QPalette &palette, bool isSelected);

    // Paints into `rect`; `avatar` is the lock holder's picture (null: initials).
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, const Thumbnail &thumbnail,
               const QImage &avatar) const;

private:
    static int excerptLineCount(int excerptWidth, int textWidth);
};
