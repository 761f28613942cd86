#pragma once

#include "platform/RemoteImage.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QSet>
#include <QTimer>
#include <QUrl>

// Images for views that paint many tiles without a widget each (the media
// grids). Asking for a URL starts its load the first time; the view repaints
// when imageChanged() arrives. Decoded images live in the shared ImageCache,
// requests carry no credentials (RemoteImage), and a URL that failed is not
// asked for again by this source.
class ThumbnailImageSource : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        RemoteImage::Phase phase = RemoteImage::Phase::Empty;
        QImage image;
        // How far the result has replaced the loading spinner since it arrived
        // (0 to 1); imageChanged() repeats for the URL until it reaches 1.
        qreal fade = 1.0;
    };

    explicit ThumbnailImageSource(QObject *parent = nullptr);

    // What to paint for `url` now; an empty or invalid URL stays empty.
    Result image(const QUrl &url);
    // The same, once loaded, already cropped to fill `pixelSize` and scaled to
    // it, so a grid repaints without scaling every tile again.
    Result tile(const QUrl &url, const QSize &pixelSize, qreal devicePixelRatio = 1.0);

    // Stops the loads of every URL not in `wanted`, so tiles scrolled past do
    // not hold up the ones on screen. They start again when painted.
    void keepOnly(const QSet<QUrl> &wanted);

    bool isLoading() const { return !m_loads.isEmpty(); }

signals:
    void imageChanged(const QUrl &url);
    void loadingChanged(bool loading);

private:
    void finished(const QUrl &url, RemoteImage *load);
    qreal fade(const QUrl &url) const;
    void stepFades();

    QHash<QUrl, RemoteImage *> m_loads;
    QSet<QUrl> m_failed;
    // Images too large for the shared cache, kept here at tile size so they are
    // not downloaded again on every paint.
    QCache<QUrl, QImage> m_oversize;
    // Tile-sized copies of the tiles painted lately.
    QCache<QPair<QUrl, QSize>, QImage> m_tiles;
    // When each recently finished load arrived, while its fade runs.
    QHash<QUrl, qint64> m_fadeStarts;
    QElapsedTimer m_clock;
    QTimer m_fadeTimer;
};
