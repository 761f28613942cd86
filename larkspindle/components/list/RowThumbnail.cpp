#include "components/list/RowThumbnail.h"

#include "components/widgets/BusySpinner.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

std::optional<QUrl> RowThumbnail::urlOf(const std::optional<Media> &media)
{
    if (!media)
        return std::nullopt;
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

void RowThumbnail::paint(QPainter *painter, const QRect &rect, const QPalette &palette, bool isSelected) const
{
    const QColor ink = isSelected ? Theme::selectedText(palette) : Theme::secondaryText(palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), radius, radius);
    if (phase == Phase::Image && !image.isNull()) {
        // Fill the square: keep the aspect ratio and cut what overflows.
        const qreal cut = std::min(image.width(), image.height());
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
            const QString symbol = phase == Phase::Failure ? QStringLiteral("photo") : placeholderSymbol;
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
    connect(m_spinner, &BusySpinner::frameChanged, this, &RowImages::changed);
}

void RowImages::resolve(RowThumbnail &thumbnail, const QPalette &palette)
{
    using Phase = RowThumbnail::Phase;
    thumbnail.phase = Phase::NoImage;
    if (!thumbnail.url)
        return;
    const ThumbnailImageSource::Result result = m_source->image(*thumbnail.url);
    switch (result.phase) {
    case RemoteImage::Phase::Empty:
        thumbnail.phase = Phase::Loading;
        thumbnail.spinner = m_spinner->icon(Theme::secondaryText(palette), 16).pixmap(16, 16);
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

QImage RowImages::loaded(const QUrl &url)
{
    const ThumbnailImageSource::Result result = m_source->image(url);
    return result.phase == RemoteImage::Phase::Image ? result.image : QImage();
}

void RowImages::follow(QListView *view, std::function<QList<QUrl>(int row)> urlsOf)
{
    connect(this, &RowImages::changed, view->viewport(), qOverload<>(&QWidget::update));
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view, urlsOf = std::move(urlsOf)] {
        const QModelIndex first = view->indexAt(QPoint(0, 0));
        if (!first.isValid())
            return;
        QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
        if (!last.isValid())
            last = view->model()->index(view->model()->rowCount() - 1, 0);
        QSet<QUrl> wanted;
        for (int row = first.row(); row <= last.row(); ++row) {
            for (const QUrl &url : urlsOf(row))
                wanted.insert(url);
        }
        m_source->keepOnly(wanted);
    });
}
