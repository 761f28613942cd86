/*
 * Takes a list row's picture from its media row to the screen. A thumbnail is first made with an
 * address and a placeholder symbol, then resolved against the image source, which sets its phase,
 * and then painted; unresolved, it paints as a plain placeholder. Painting copies a cached tile
 * where it can and draws the shapes itself otherwise. Arriving images and spinner frames raise
 * changed(), and the repaint resolves again. Scrolling limits the source to the rows in view.
 */
#include "components/list/RowThumbnail.h"

#include "components/widgets/BusySpinner.h"
#include "components/widgets/RecentPixmaps.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <tuple>

std::optional<QUrl> RowThumbnail::urlOf(const std::optional<Media> &media)
{
    if (!media)
        return std::nullopt;
    // The public address is checked first: without one there is no picture, even if a rendition
    // address could be formed.
    const std::optional<QUrl> publicURL = media->publicURL();
    if (!publicURL)
        return std::nullopt;
    return media->thumbnailURL().value_or(*publicURL);
}

RowThumbnail RowThumbnail::of(const std::optional<Media> &media, const QString &placeholderSymbol)
{
    RowThumbnail thumbnail;
    thumbnail.url = urlOf(media);
    thumbnail.placeholderSymbol = placeholderSymbol;
    return thumbnail;
}

namespace {

// The tinted square with its symbol (or without one, under a spinner), drawn
// once per size, colour and symbol: a list shows the same placeholder on most
// rows while their pictures load, and an antialiased rounded fill per row
// costs far more than a copy.
QPixmap placeholderBase(const QSize &size, const QColor &ink, const QString &symbol, qreal devicePixelRatio)
{
    // Shared by all lists. The key holds everything the drawing depends on, so another theme
    // colour or screen density gets its own pixmap and nothing has to be cleared. Anything new
    // that changes the drawing must join the key.
    static RecentPixmaps<std::tuple<QSize, QRgb, QString, qreal>, 8> bases;
    return bases.find({size, ink.rgba(), symbol, devicePixelRatio}, [&] {
        return drawnPixmap(QSizeF(size), devicePixelRatio, [&](QPainter &painter) {
            // Drawn from (0, 0), not at the row's place, so one pixmap serves every row.
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), RowThumbnail::radius, RowThumbnail::radius);
            painter.fillPath(shape, Theme::withAlpha(ink, 0.2));
            if (!symbol.isEmpty()) {
                const QPoint center = QRect(QPoint(0, 0), size).center();
                Symbols::icon(symbol, ink).paint(&painter, QRect(center.x() - 11, center.y() - 11, 22, 22));
            }
        });
    });
}

} // namespace

void RowThumbnail::paint(QPainter *painter, const QRect &rect, const QPalette &palette, bool isSelected) const
{
    const QColor ink = isSelected ? Theme::selectedText(palette) : Theme::secondaryText(palette);
    const bool showsImage = phase == Phase::Image && !image.isNull();
    // Empty while loading, so the cached tile carries no symbol under the spinner. An Image phase
    // with a null image ends at the placeholder symbol.
    const QString symbol = phase == Phase::Loading ? QString()
                           : phase == Phase::Failure ? QStringLiteral("photo")
                                                     : placeholderSymbol;
    // Placeholders on whole pixels come from a pixmap drawn once.
    const QTransform &transform = painter->transform();
    // Only an unscaled, unrotated painter at a whole offset may copy the pixmap: at an offset of
    // 10.5 its pixels would fall between those of the target and blur.
    if (!showsImage && transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
        && transform.dy() == std::floor(transform.dy())) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect.topLeft(), placeholderBase(rect.size(), ink, symbol, ratio));
        // The spinner goes on top separately because it changes with each frame while the tile
        // stays cached. Its 16 pixels are centred by the offset of 8.
        if (phase == Phase::Loading && !spinner.isNull())
            painter->drawPixmap(rect.center() - QPoint(8, 8), spinner);
        return;
    }
    // Reached with an image to show, or with a placeholder under a scaled or fractional transform.
    // The tile drawn here repeats the radius, tint and symbol size of placeholderBase; change both
    // together, or placeholders differ between the two paths.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), radius, radius);
    if (showsImage) {
        // Fill the square: keep the aspect ratio and cut what overflows.
        const qreal cut = std::min(image.width(), image.height());
        // A 200 by 300 image gives a cut of 200 and a source starting at (0, 50): the top and
        // bottom 50 pixels go.
        const QRectF source((image.width() - cut) / 2, (image.height() - cut) / 2, cut, cut);
        painter->setClipPath(shape);
        painter->drawImage(QRectF(rect), image, source);
    } else {
        painter->fillPath(shape, Theme::withAlpha(ink, 0.2));
        const QRect middle(rect.center().x() - 11, rect.center().y() - 11, 22, 22);
        if (phase == Phase::Loading) {
            if (!spinner.isNull())
                painter->drawPixmap(rect.center() - QPoint(8, 8), spinner);
        } else {
            Symbols::icon(symbol, ink).paint(painter, middle);
        }
    }
    painter->restore();
}

RowImages::RowImages(QObject *parent)
    : QObject(parent)
    , m_source(new ThumbnailImageSource(this))
    , m_spinner(new BusySpinner(this))
{
    connect(m_source, &ThumbnailImageSource::imageChanged, this, &RowImages::changed);
    connect(m_source, &ThumbnailImageSource::loadingChanged, m_spinner, &BusySpinner::setRunning);
    connect(m_spinner, &BusySpinner::frameChanged, this, [this] {
        // The kept frame must go before changed() is emitted, or the repaint would draw the old
        // one again.
        m_spinnerFrame = QPixmap();
        emit changed();
    });
}

void RowImages::resolve(RowThumbnail &thumbnail, const QPalette &palette)
{
    using Phase = RowThumbnail::Phase;
    // Image and spinner from an earlier call are not cleared; paint reads each only in its own
    // phase, so resetting the phase is enough.
    thumbnail.phase = Phase::NoImage;
    if (!thumbnail.url)
        return;
    const ThumbnailImageSource::Result result = m_source->image(*thumbnail.url);
    switch (result.phase) {
    case RemoteImage::Phase::Empty:
        thumbnail.phase = Phase::Loading;
        thumbnail.spinner = loadingSpinner(palette);
        break;
    case RemoteImage::Phase::Image:
        thumbnail.phase = Phase::Image;
        thumbnail.image = result.image;
        break;
    case RemoteImage::Phase::Failure:
        thumbnail.phase = Phase::Failure;
        break;
    }
}

QPixmap RowImages::spinnerFrame(const QColor &color)
{
    // Every loading row of a paint shows the same frame: drawn once.
    if (m_spinnerFrame.isNull() || m_spinnerColor != color.rgba()) {
        // One frame is kept, for one colour: asking with another colour replaces it.
        m_spinnerFrame = m_spinner->icon(color, 16).pixmap(16, 16);
        m_spinnerColor = color.rgba();
    }
    return m_spinnerFrame;
}

QPixmap RowImages::loadingSpinner(const QPalette &palette)
{
    return spinnerFrame(Theme::secondaryText(palette));
}

QImage RowImages::loaded(const QUrl &url)
{
    // Goes through the same source as the thumbnails, so follow() must be given these addresses
    // too, or a scroll drops their loads. Loading and failure both give a null image.
    const ThumbnailImageSource::Result result = m_source->image(url);
    return result.phase == RemoteImage::Phase::Image ? result.image : QImage();
}

void RowImages::follow(QListView *view, std::function<QList<QUrl>(int row)> urlsOf)
{
    // The rows are painted on the viewport, so that is the widget to update. Each call of follow()
    // adds its own connections.
    connect(this, &RowImages::changed, view->viewport(), qOverload<>(&QWidget::update));
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view, urlsOf = std::move(urlsOf)] {
        const QModelIndex first = view->indexAt(QPoint(0, 0));
        if (!first.isValid())
            return;
        // When the rows end above the bottom edge there is no index there, and the model's last
        // row closes the range: with 12 rows, row 11.
        QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
        if (!last.isValid())
            last = view->model()->index(view->model()->rowCount() - 1, 0);
        QSet<QUrl> wanted;
        for (int row = first.row(); row <= last.row(); ++row) {
            for (const QUrl &url : urlsOf(row))
                wanted.insert(url);
        }
        // The set holds this view's rows alone, so a second view following the same object would
        // have its loads dropped here.
        m_source->keepOnly(wanted);
    });
}
