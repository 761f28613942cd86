#pragma once

#include "models/Media.h"
#include "platform/RemoteImage.h"

#include <QImage>
#include <QPalette>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <optional>

class QPainter;
class ThumbnailImageSource;

// Paints the image of one media file without a widget, so grids can draw
// thousands of tiles through one delegate. MediaThumbnail and MediaPreview
// are the widget forms of the same drawing.
class MediaThumbnailPainter
{
public:
    // What a tile or preview shows in place of, or as, the file's image.
    struct Content
    {
        enum class Kind { Loading, Image, Failure, SVG };
        Kind kind = Kind::Loading;
        QImage image;
        // How far the content has replaced the loading spinner (0 to 1).
        qreal fade = 1.0;
        // The image is already the tile: scaled, cropped and with rounded
        // corners (from ThumbnailImageSource::tile()), so it is drawn as is.
        bool isFinishedTile = false;
    };

    enum class ContentMode { Fit, Fill };

    static constexpr qreal cornerRadius = 8;
    static constexpr qreal borderWidth = 2;
    static constexpr qreal previewAspectRatio = 16.0 / 9.0;

    // The content for a load's phase; an SVG shows its placeholder whatever
    // the phase, and no URL at all shows the failure symbol.
    static Content contentFor(RemoteImage::Phase phase, const QImage &image, bool isSVG, bool hasURL = true);

    // SVG files are never requested: a name ending ".svg" in any case.
    static bool isSVG(const QString &filename);
    // What a tile loads: the rendered thumbnail when there is one, else the file.
    static std::optional<QUrl> tileURL(const std::optional<QUrl> &url, const std::optional<QUrl> &thumbnailURL);

    // The square tile of a media grid for `media`, its image asked of `images`
    // (which starts the load the first time). `rect` should be square.
    // Returns what was drawn, so a view knows which tiles still load.
    static Content::Kind paint(QPainter *painter, const QRectF &rect, const Media &media, bool isSelected,
                               ThumbnailImageSource &images, const QPalette &palette = {});
    // The same from the tile's URL (tileURL()) and the file-name rule, for
    // views that keep them per row.
    static Content::Kind paint(QPainter *painter, const QRectF &rect, const std::optional<QUrl> &url, bool isSVG,
                               bool isSelected, ThumbnailImageSource &images, const QPalette &palette = {});

    // The tile from its content: gray base, image cropped to fill, clipped to
    // rounded corners; when selected the check mark and an accent border (the
    // border is always 2 wide, clear when not selected).
    static void paintTile(QPainter *painter, const QRectF &rect, const Content &content, bool isSelected,
                          const QPalette &palette = {});

    // A box of the given aspect ratio centred in `rect` with the image fitted
    // or filled; no mark and no border.
    static void paintPreview(QPainter *painter, const QRectF &rect, const Content &content, qreal aspectRatio,
                             ContentMode mode, const QPalette &palette = {});

    // The loading spinner, at most 20 across, centred in `rect`. Its angle
    // follows the clock: a view that repaints while it shows keeps it turning.
    static void paintSpinner(QPainter *painter, const QRectF &rect, const QPalette &palette = {});
    // The "SVG" placeholder centred in `rect`.
    static void paintSVGPlaceholder(QPainter *painter, const QRectF &rect, const QPalette &palette = {});
    // The check mark of a selected tile: an accent disc with a white check,
    // at the top trailing corner of `tile`.
    static void paintSelectionMark(QPainter *painter, const QRectF &tile, const QColor &disc);

    // The largest box of `aspectRatio` that fits in `rect`, centred.
    static QRectF fittedBox(const QRectF &rect, qreal aspectRatio);

    // The clock the loading spinner turns with, in milliseconds (the wall
    // clock when empty), so that tests can draw it at one angle.
    static void setClock(std::function<qint64()> msecs);
};
