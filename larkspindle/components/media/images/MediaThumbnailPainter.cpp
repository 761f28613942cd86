/*
 * Draws a media file as a square tile or as a preview of another shape. contentFor boils the SVG
 * flag, the URL and the load phase down to one kind of content, which paintTile and paintPreview
 * draw. The paint overloads fetch a picture made to the tile's size from an image source first,
 * while a caller with its own picture passes in a Content. Tiles copy ready pixels where they can
 * and fall back to paintClipped where they cannot. The cached pixmaps and the spinner's clock are
 * static, shared by all callers.
 */
#include "components/media/images/MediaThumbnailPainter.h"

#include "components/widgets/RecentPixmaps.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <tuple>
#include <utility>

namespace {

using Content = MediaThumbnailPainter::Content;

QPainterPath roundedPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, MediaThumbnailPainter::cornerRadius, MediaThumbnailPainter::cornerRadius);
    return path;
}

void strokeSpinner(QPainter *painter, const QRectF &box, int angle, const QColor &color)
{
    // A faint full ring with a stronger arc on top. drawArc counts in sixteenths of a degree and
    // anticlockwise, so the minus sign makes a growing angle turn the arc clockwise; the arc spans
    // 100 degrees.
    painter->setPen(QPen(Theme::withAlpha(color, 0.2), 2.5));
    painter->drawEllipse(box);
    painter->setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter->drawArc(box, -angle * 16, 100 * 16);
}

std::function<qint64()> &spinnerClock()
{
    // Empty until setClock fills it; paintSpinner then uses the system time.
    static std::function<qint64()> clock;
    return clock;
}

void paintSpinner(QPainter *painter, const QRectF &rect, const QPalette &palette)
{
    // Indeterminate: the angle follows the clock, so any repaint moves it on.
    const qreal side = qMin<qreal>(20, qMin(rect.width(), rect.height()) / 2);
    // The side is half the shorter edge, at most 20: a tile of 120 gets 20, one of 30 gets 15.
    const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const qint64 now = spinnerClock() ? spinnerClock()() : QDateTime::currentMSecsSinceEpoch();
    // One turn a second: 1250 ms leaves 250, and 250 * 360 / 1000 = 90 degrees. Taking the
    // remainder first keeps the result small enough for an int.
    const int angle = int(now % 1000 * 360 / 1000);
    const QColor color = Theme::secondaryText(palette);
    // Under scaling or rotation a ready pixmap would have to be resampled, so the spinner is
    // stroked directly.
    if (painter->transform().type() > QTransform::TxTranslate) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        strokeSpinner(painter, box, angle, color);
        painter->restore();
        return;
    }
    // Every loading tile of a paint shows the same frame: stroked once into a
    // pixmap, with the drawing's fraction of a pixel kept, then copied, which
    // costs far less than two antialiased curves per tile.
    const QPointF at = painter->transform().map(box.topLeft());
    // floor, not a cast, keeps the fraction from 0 up to 1 for negative positions too: -0.25 gives
    // 0.75.
    const QPointF fraction(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
    const qreal margin = 2;   // beyond half the pen width
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The key has to name everything the pixels depend on, or a frame made for another size,
    // position or colour would be drawn.
    static RecentPixmaps<std::tuple<qreal, qreal, qreal, int, QRgb, qreal>> frames;
    const QPixmap frame = frames.find({side, fraction.x(), fraction.y(), angle, color.rgba(), ratio}, [&] {
        // Room for the margin on both sides and up to one more pixel for the fraction: a side of
        // 20 needs 25.
        const QSizeF size(std::ceil(side + 2 * margin + 1), std::ceil(side + 2 * margin + 1));
        return drawnPixmap(size, ratio, [&](QPainter &drawing) {
            strokeSpinner(&drawing, QRectF(fraction + QPointF(margin, margin), box.size()), angle, color);
        });
    });
    // Undoes the shift inside the pixmap: for a box at 10.25 it is drawn at 10.25 - 0.25 - 2 = 8,
    // and the ring, 2.25 into it, lands on 10.25 again.
    painter->drawPixmap(box.topLeft() - fraction - QPointF(margin, margin), frame);
}

void paintSymbol(QPainter *painter, const QRectF &center, const QString &name, int side, const QPalette &palette)
{
    // Only the middle of `center` matters; the symbol's size comes from `side` alone.
    const QRect target(int(center.center().x() - side / 2.0), int(center.center().y() - side / 2.0), side, side);
    Symbols::icon(name, Theme::secondaryText(palette)).paint(painter, target);
}

// The rounded gray base of a tile, drawn once per size and colour: tiles that
// are still loading are most of what a grid paints while it scrolls.
QPixmap roundedBase(const QSizeF &size, const QColor &color, qreal devicePixelRatio)
{
    // The colour goes in with its alpha, as the base is translucent, and the pixel ratio keeps
    // screens of different density apart.
    static RecentPixmaps<std::tuple<QSizeF, QRgb, qreal>> bases;
    return bases.find({size, color.rgba(), devicePixelRatio}, [&] {
        return drawnPixmap(size, devicePixelRatio, [&](QPainter &painter) {
            painter.fillPath(roundedPath(QRectF(QPointF(0, 0), size)), color);
        });
    });
}

// Base, content and clipping shared by the tile and the preview.
void paintClipped(QPainter *painter, const QRectF &base, const Content &content, MediaThumbnailPainter::ContentMode mode,
                  const QPalette &palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps a clip the caller has set; the default would replace it.
    painter->setClipPath(roundedPath(base), Qt::IntersectClip);
    painter->fillRect(base, Theme::withAlpha(Theme::gray(palette), 0.1));
    // Takes the kind as an argument because a fade draws two: the spinner and what replaces it.
    auto draw = [&](Content::Kind kind) {
        switch (kind) {
        case Content::Kind::SVG:
            MediaThumbnailPainter::paintSVGPlaceholder(painter, base, palette);
            break;
        case Content::Kind::Loading:
            paintSpinner(painter, base, palette);
            break;
        case Content::Kind::Failure:
            paintSymbol(painter, base, QStringLiteral("photo"), 20, palette);
            break;
        case Content::Kind::Image: {
            // A picture of 400 by 200 in a square of 120 becomes 240 by 120 when filling, with 60
            // cut off by the clip on the left and on the right, and 120 by 60 when fitting, with
            // the gray base above and below.
            const QSizeF size = content.image.deviceIndependentSize()
                                    .scaled(base.size(), mode == MediaThumbnailPainter::ContentMode::Fill
                                                             ? Qt::KeepAspectRatioByExpanding
                                                             : Qt::KeepAspectRatio);
            const QRectF target(base.center() - QPointF(size.width() / 2, size.height() / 2), size);
            // Drawing at a point copies the pixels as they are, without another scaling.
            if (content.image.deviceIndependentSize() == target.size())
                painter->drawImage(target.topLeft(), content.image);   // already scaled for the tile
            else
                painter->drawImage(target, content.image);
            break;
        }
        }
    };
    // At a fade of 0.25 the spinner is drawn at 0.75 and the content over it at 0.25. Content that
    // is still loading is the spinner itself and needs no blend. The restore below brings the
    // opacity back.
    if (content.kind != Content::Kind::Loading && content.fade < 1.0) {
        painter->setOpacity(1.0 - content.fade);
        draw(Content::Kind::Loading);
        painter->setOpacity(content.fade);
    }
    draw(content.kind);
    painter->restore();
}

} // namespace

// The leading :: picks the function at the top; without it this method would call itself.
void MediaThumbnailPainter::paintSpinner(QPainter *painter, const QRectF &rect, const QPalette &palette)
{
    ::paintSpinner(painter, rect, palette);
}

MediaThumbnailPainter::Content MediaThumbnailPainter::contentFor(RemoteImage::Phase phase, const QImage &image,
                                                                bool isSVG, bool hasURL)
{
    // The order matters: an SVG gets its placeholder with or without a URL, and a missing URL is a
    // failure at once, since its phase could otherwise leave it looking as if it were loading for
    // good.
    if (isSVG)
        return {Content::Kind::SVG, {}};
    if (!hasURL)
        return {Content::Kind::Failure, {}};
    switch (phase) {
    case RemoteImage::Phase::Image: return {Content::Kind::Image, image};
    case RemoteImage::Phase::Failure: return {Content::Kind::Failure, {}};
    case RemoteImage::Phase::Empty: break;
    }
    return {Content::Kind::Loading, {}};
}

bool MediaThumbnailPainter::isSVG(const QString &filename)
{
    // The case is ignored and only the end counts: "Logo.SVG" passes, "logo.svg.png" does not.
    return filename.toLower().endsWith(QLatin1String(".svg"));
}

std::optional<QUrl> MediaThumbnailPainter::tileURL(const std::optional<QUrl> &url,
                                                   const std::optional<QUrl> &thumbnailURL)
{
    return thumbnailURL ? thumbnailURL : url;
}

MediaThumbnailPainter::Content::Kind MediaThumbnailPainter::paint(QPainter *painter, const QRectF &rect,
                                                                  const Media &media, bool isSelected,
                                                                  ThumbnailImageSource &images, const QPalette &palette)
{
    return paint(painter, rect, tileURL(media.publicURL(), media.thumbnailURL()), isSVG(media.filename), isSelected,
                 images, palette);
}

MediaThumbnailPainter::Content::Kind MediaThumbnailPainter::paint(QPainter *painter, const QRectF &rect,
                                                                  const std::optional<QUrl> &url, bool isSVG,
                                                                  bool isSelected, ThumbnailImageSource &images,
                                                                  const QPalette &palette)
{
    // Stays at its defaults for an SVG or a missing URL; contentFor settles both before it looks
    // at the phase.
    ThumbnailImageSource::Result result;
    if (!isSVG && url) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The source is asked for device pixels: a cell of 120 by 90 holds a square of 90, which
        // at a ratio of 2 is 180 by 180.
        const QSizeF side = fittedBox(rect, 1.0).size() * ratio;
        result = images.tile(*url, QSize(qRound(side.width()), qRound(side.height())), ratio, cornerRadius);
    }
    Content content = contentFor(result.phase, result.image, isSVG, url.has_value());
    content.fade = result.fade;
    // Marks a picture made for this size and corner radius, which lets paintTile copy it without a
    // clip.
    content.isFinishedTile = content.kind == Content::Kind::Image;
    paintTile(painter, rect, content, isSelected, palette);
    return content.kind;
}

void MediaThumbnailPainter::paintTile(QPainter *painter, const QRectF &rect, const Content &content, bool isSelected,
                                      const QPalette &palette)
{
    const QRectF base = fittedBox(rect, 1.0);
    // A finished tile covers the base whole and brings its own corners: one
    // copy of pixels, without clipping, which is most of what a grid paints.
    const bool fits = content.isFinishedTile && content.image.deviceIndependentSize() == base.size();
    // Three routes, cheapest first: a finished tile fully faded in is one copy; a loading tile, or
    // a finished one fading in, goes over the cached base if it starts on whole coordinates; all
    // else, such as a picture of another size, is clipped.
    if (fits && content.fade >= 1.0) {
        painter->drawImage(base.topLeft(), content.image);
    } else if ((fits || content.kind == Content::Kind::Loading) && base.topLeft() == base.topLeft().toPoint()) {
        // The spinner lies well inside the corners: no clipping needed, nor
        // for a finished tile fading in over it.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(base.topLeft(), roundedBase(base.size(), Theme::withAlpha(Theme::gray(palette), 0.1), ratio));
        if (fits) {
            // Put back by hand, as this route saves no painter state and the selection mark below
            // must not be drawn at the fade's opacity.
            const qreal opacity = painter->opacity();
            painter->setOpacity(1.0 - content.fade);
            paintSpinner(painter, base, palette);
            painter->setOpacity(content.fade);
            painter->drawImage(base.topLeft(), content.image);
            painter->setOpacity(opacity);
        } else {
            paintSpinner(painter, base, palette);
        }
    } else
        paintClipped(painter, base, content, ContentMode::Fill, palette);
    if (!isSelected)
        return;   // the clear border changes nothing on screen
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintSelectionMark(painter, base, Theme::accent(palette));
    painter->setPen(QPen(Theme::accent(palette), borderWidth));
    painter->setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves inwards to keep the border inside the tile, and
    // its radius shrinks by as much to stay parallel to the tile's corners.
    const qreal inset = borderWidth / 2;
    painter->drawRoundedRect(base.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    painter->restore();
}

void MediaThumbnailPainter::paintPreview(QPainter *painter, const QRectF &rect, const Content &content,
                                         qreal aspectRatio, ContentMode mode, const QPalette &palette)
{
    paintClipped(painter, fittedBox(rect, aspectRatio), content, mode, palette);
}

void MediaThumbnailPainter::paintSVGPlaceholder(QPainter *painter, const QRectF &rect, const QPalette &palette)
{
    painter->save();
    const QFont captionFont = Theme::font(Theme::TextStyle::Caption, QFont::Medium);
    const qreal symbolSide = QFontMetricsF(Theme::font(Theme::TextStyle::Title)).height();
    const qreal textHeight = QFontMetricsF(captionFont).height();
    const qreal spacing = 8;
    // Symbol, gap and caption are centred as one block: a symbol of 30 and a text of 16 make 54,
    // so in a box 120 high the block starts at 60 - 27 = 33 and the caption at 33 + 30 + 8 = 71.
    const qreal top = rect.center().y() - (symbolSide + spacing + textHeight) / 2;
    paintSymbol(painter, QRectF(rect.left(), top, rect.width(), symbolSide), QStringLiteral("doc.richtext"),
                int(symbolSide), palette);
    painter->setFont(captionFont);
    painter->setPen(Theme::secondaryText(palette));
    painter->drawText(QRectF(rect.left(), top + symbolSide + spacing, rect.width(), textHeight), Qt::AlignCenter,
                      QStringLiteral("SVG"));
    painter->restore();
}

void MediaThumbnailPainter::paintSelectionMark(QPainter *painter, const QRectF &tile, const QColor &disc)
{
    const qreal side = QFontMetricsF(Theme::font(Theme::TextStyle::Title2, QFont::Normal)).height();
    const qreal padding = 4;
    // In the top right corner, 4 in from both edges: a disc of 24 on a tile 120 wide starts at 120
    // - 4 - 24 = 92. Its size follows the font's line height, not the tile.
    const QRectF circle(tile.right() - padding - side, tile.top() + padding, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(disc);
    painter->drawEllipse(circle);
    const qreal inner = side * 0.6;
    const QRectF check(circle.center() - QPointF(inner / 2, inner / 2), QSizeF(inner, inner));
    Symbols::icon(QStringLiteral("checkmark"), Qt::white).paint(painter, check.toRect());
    painter->restore();
}

QRectF MediaThumbnailPainter::fittedBox(const QRectF &rect, qreal aspectRatio)
{
    // Without a usable ratio there is nothing to divide by, and the whole rectangle is used.
    if (aspectRatio <= 0)
        return rect;
    // The full width is tried first. For 400 by 100 at a ratio of 2 that gives a height of 200,
    // too tall, so the height decides instead: 200 by 100, centred, starting 100 from the left.
    QSizeF size(rect.width(), rect.width() / aspectRatio);
    if (size.height() > rect.height())
        size = QSizeF(rect.height() * aspectRatio, rect.height());
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void MediaThumbnailPainter::setClock(std::function<qint64()> msecs)
{
    // Holds for every spinner from the next paint on; an empty function brings back the system
    // time.
    spinnerClock() = std::move(msecs);
}
