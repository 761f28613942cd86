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

    // The size every picture of a source is decoded at, at most: filling the
    // largest tile a grid shows, on a screen of twice the usual density. The
    // rendered thumbnails the server sends are smaller and stay as they are.
    static ImageDecoding::Shown shown() { return {QSize(480, 480), Qt::KeepAspectRatioByExpanding}; }

    // What to paint for `url` now; an empty or invalid URL stays empty.
    Result image(const QUrl &url);
    // The same, once loaded, already cropped to fill `pixelSize` and scaled to
    // it, so a grid repaints without scaling every tile again. The scaling
    // runs on a worker thread; until it is done the tile counts as loading
    // (imageChanged() follows), so painting never waits for it. A corner
    // radius (device-independent) leaves the corners outside it transparent.
    Result tile(const QUrl &url, const QSize &pixelSize, qreal devicePixelRatio = 1.0, qreal cornerRadius = 0);
    // `image` scaled to fill `pixelSize` and cropped to it, centred, with
    // rounded corners when `cornerRadius` is above 0.
    static QImage filledTile(const QImage &image, const QSize &pixelSize, qreal devicePixelRatio,
                             qreal cornerRadius = 0);

    // Stops the loads of every URL not in `wanted`, so tiles scrolled past do
    // not hold up the ones on screen. They start again when painted.
    void keepOnly(const QSet<QUrl> &wanted);

    // Loads start just after the paint that asked for them. While a view
    // scrolls it calls this on every step: what was asked for so far is
    // forgotten (it may be out of view already) and nothing starts until the
    // view has been still for `milliseconds`; the tiles then on screen ask again.
    void holdStarts(int milliseconds);

    bool isLoading() const { return !m_loads.isEmpty() || !m_waiting.isEmpty(); }

signals:
    void imageChanged(const QUrl &url);
    void loadingChanged(bool loading);

private:
    void finished(const QUrl &url, RemoteImage *load);
    void startWaiting();
    qreal fade(const QUrl &url) const;
    void stepFades();

    QHash<QUrl, RemoteImage *> m_loads;
    // Asked for, not started yet.
    QSet<QUrl> m_waiting;
    QTimer m_startTimer;
    QSet<QUrl> m_failed;
    // Images too large for the shared cache, kept here at tile size so they are
    // not downloaded again on every paint.
    QCache<QUrl, QImage> m_oversize;
    // Tile-sized copies of the tiles painted lately, and those being made.
    struct TileKey
    {
        QUrl url;
        QSize size;
        qreal cornerRadius = 0;
        bool operator==(const TileKey &other) const = default;
        friend size_t qHash(const TileKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.url, key.size.width(), key.size.height(), key.cornerRadius);
        }
    };
    QCache<TileKey, QImage> m_tiles;
    QSet<TileKey> m_scaling;
    // When each recently finished load arrived, while its fade runs.
    QHash<QUrl, qint64> m_fadeStarts;
    QElapsedTimer m_clock;
    QTimer m_fadeTimer;
};
