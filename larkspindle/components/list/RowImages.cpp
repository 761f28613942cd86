/*
 * Paints the picture square of a list row and supplies what goes into it. Thumbnails and the
 * pictures of lock holders come from one image source, whose answer at that moment becomes the
 * phase to draw. Arriving images and spinner frames raise changed(); the repaint asks the source
 * again, which is how a square goes from spinner to image. Scrolling trims the source to the
 * addresses of the rows in view.
 */
#include "components/list/RowImages.h"

#include "components/BusySpinner.h"
#include "components/EditingIndicator.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/media/ThumbnailImageSource.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>

void RowThumbnail::paint(QPainter *painter, const QRect &rect, const QPalette &palette, int radius,
                         const QString &placeholderSymbol) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), radius, radius);
    // An Image phase with a null image falls to the tile below and gets the placeholder symbol.
    if (phase == Phase::Image && !image.isNull()) {
        // Fill the square: keep the aspect ratio and cut what overflows.
        const qreal side = std::min(image.width(), image.height());
        // A 300 by 200 image gives a side of 200 and a source starting at (50, 0), so 50 pixels
        // are cut on the left and on the right.
        const QRectF source((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        painter->setClipPath(shape);
        painter->drawImage(QRectF(rect), image, source);
    } else {
        painter->fillPath(shape, Theme::withAlpha(Theme::secondaryText(palette), 0.2));
        const QRect middle(rect.center().x() - 11, rect.center().y() - 11, 22, 22);
        if (phase == Phase::Loading) {
            if (!spinner.isNull())
                painter->drawPixmap(rect.center() - QPoint(8, 8), spinner);
        } else {
            const QString symbol = phase == Phase::Failure ? QStringLiteral("photo") : placeholderSymbol;
            Symbols::icon(symbol, Theme::secondaryText(palette)).paint(painter, middle);
        }
    }
    painter->restore();
}

RowImages::RowImages(QObject *parent)
    : QObject(parent), m_images(new ThumbnailImageSource(this)), m_spinner(new BusySpinner(this))
{
    connect(m_images, &ThumbnailImageSource::imageChanged, this, &RowImages::changed);
    connect(m_images, &ThumbnailImageSource::loadingChanged, m_spinner, &BusySpinner::setRunning);
    // A thumbnail holds a copy of one spinner frame, so each new frame needs a repaint to be seen.
    connect(m_spinner, &BusySpinner::frameChanged, this, &RowImages::changed);
}

RowThumbnail RowImages::thumbnail(const std::optional<QUrl> &url, const QPalette &palette)
{
    RowThumbnail thumbnail;
    if (!url)
        return thumbnail;
    const ThumbnailImageSource::Result result = m_images->image(*url);
    switch (result.phase) {
    // Empty means there is no result yet, so the row shows as loading.
    case RemoteImage::Phase::Empty:
        thumbnail.phase = RowThumbnail::Phase::Loading;
        thumbnail.spinner = m_spinner->icon(Theme::secondaryText(palette), 16).pixmap(16, 16);
        break;
    case RemoteImage::Phase::Image:
        thumbnail.phase = RowThumbnail::Phase::Image;
        thumbnail.image = result.image;
        break;
    case RemoteImage::Phase::Failure:
        thumbnail.phase = RowThumbnail::Phase::Failure;
        break;
    }
    return thumbnail;
}

QImage RowImages::avatar(const std::optional<DocumentLock> &lock)
{
    if (!lock)
        return {};
    if (const std::optional<QUrl> url = EditingIndicator::avatarUrl(*lock)) {
        const ThumbnailImageSource::Result result = m_images->image(*url);
        // Loading and failed pictures both end in the null image below; a caller cannot tell them
        // apart.
        if (result.phase == RemoteImage::Phase::Image)
            return result.image;
    }
    return {};
}

void RowImages::followVisibleRows(QListView *view, std::function<RowPictures(int row)> picturesOfRow)
{
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view, picturesOfRow] {
        // An empty list has no row at the top corner, and its loads are left as they are.
        const QModelIndex first = view->indexAt(QPoint(0, 0));
        if (!first.isValid())
            return;
        // Blank space under the rows gives no index at the bottom edge; the range then ends at the
        // model's last row.
        QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
        if (!last.isValid())
            last = view->model()->index(view->model()->rowCount() - 1, 0);
        QSet<QUrl> wanted;
        for (int row = first.row(); row <= last.row(); ++row) {
            const RowPictures pictures = picturesOfRow(row);
            if (pictures.thumbnail)
                wanted.insert(*pictures.thumbnail);
            // Lock holders' pictures share the source with the thumbnails, so leaving them out of
            // the set would drop their loads too.
            if (pictures.lock) {
                if (const std::optional<QUrl> avatar = EditingIndicator::avatarUrl(*pictures.lock))
                    wanted.insert(*avatar);
            }
        }
        m_images->keepOnly(wanted);
    });
}
