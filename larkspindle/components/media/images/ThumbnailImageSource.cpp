/*
 * Answers paint calls at once from what is in memory and fetches the rest in the background.
 * tile() looks for a scaled copy, then asks image(), which tries the shared cache, the oversize
 * copies and the failures before it queues the URL. A timer hands the queue to startWaiting(),
 * finished() files each outcome, and imageChanged() makes the view paint, and so ask, again. A
 * loaded image then takes one more round through a worker that scales it. The caches and sets are
 * touched only outside that worker, so they have no lock.
 */
#include "components/media/images/ThumbnailImageSource.h"

#include "platform/BackgroundWork.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoding.h"
#include "components/media/images/ImageFade.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int oversizeSide = 480;
constexpr qsizetype oversizeBytes = 8 * 1024 * 1024;
// One kept copy at most: the cache always takes it, with room for several more.
constexpr qsizetype oversizeCopyBytes = oversizeBytes / 4;
// A tile of 240 by 240 pixels at 4 bytes each costs 230,400 bytes, so about 109 of them fit.
constexpr qsizetype tileBytes = 24 * 1024 * 1024;

// The copy of an image too large for the shared cache: filling a tile of the
// kept side, and smaller still when it is so wide or tall that even that would
// not fit, since a copy the cache refused would be loaded again at every paint.
QImage oversizeCopy(const QImage &image)
{
    QSize size = image.size().scaled(oversizeSide, oversizeSide, Qt::KeepAspectRatioByExpanding);
    // Widened to 64 bits before multiplying, so a very long image cannot overflow. Shallow formats
    // are counted at 4 bytes a pixel.
    const qint64 bytes = qint64(size.width()) * size.height() * std::max(4, image.depth() / 8);
    if (bytes > oversizeCopyBytes) {
        // The square root, because the factor shrinks both sides. An image scaled to 4800 by 480
        // needs 9,216,000 bytes at 4 a pixel; the factor is about 0.477, giving 2289 by 228, just
        // under the 2 MiB limit. Neither side may round down to 0, which would give a null image.
        const qreal factor = std::sqrt(qreal(oversizeCopyBytes) / qreal(bytes));
        size = QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace


ThumbnailImageSource::ThumbnailImageSource(QObject *parent)
    : QObject(parent), m_oversize(oversizeBytes), m_tiles(tileBytes)
{
    m_clock.start();
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &ThumbnailImageSource::startWaiting);
    m_fadeTimer.setInterval(16);
    connect(&m_fadeTimer, &QTimer::timeout, this, &ThumbnailImageSource::stepFades);
}

// A URL without a start time counts as fully shown: its fade is over, or its image was already
// cached and never loaded by this source.
qreal ThumbnailImageSource::fade(const QUrl &url) const
{
    const auto start = m_fadeStarts.constFind(url);
    return start == m_fadeStarts.cend() ? 1.0 : ImageFade::valueAfter(m_clock.elapsed() - *start);
}

void ThumbnailImageSource::stepFades()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_fadeStarts.begin(); it != m_fadeStarts.end();) {
        // Copied because erasing the entry destroys the key. The signal also goes out after the
        // erase, so the last repaint gets a fade of exactly 1.
        const QUrl url = it.key();
        if (now - it.value() >= ImageFade::durationMs)
            it = m_fadeStarts.erase(it);
        else
            ++it;
        emit imageChanged(url);
    }
    if (m_fadeStarts.isEmpty())
        m_fadeTimer.stop();
}

QImage ThumbnailImageSource::filledTile(const QImage &image, const QSize &pixelSize, qreal devicePixelRatio,
                                        qreal cornerRadius)
{
    const QImage filled = ImageDecoding::smoothScaled(image, pixelSize, Qt::KeepAspectRatioByExpanding);
    // A 300 by 150 image for a 100 by 100 tile is scaled to 200 by 100, and the part kept starts
    // at x = 50.
    const QRect middle((filled.width() - pixelSize.width()) / 2, (filled.height() - pixelSize.height()) / 2,
                       pixelSize.width(), pixelSize.height());
    // The format the screen paints fastest, made here rather than at every paint.
    const bool round = cornerRadius > 0;
    QImage tile(pixelSize, round || filled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, and those outside the rounded corners are never drawn
    // over.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    if (round) {
        QPainterPath corners;
        const qreal radius = cornerRadius * devicePixelRatio;
        corners.addRoundedRect(QRectF(tile.rect()), radius, radius);
        painter.setClipPath(corners);
    }
    painter.drawImage(QPoint(0, 0), filled, middle);
    painter.end();
    // Set after painting, since QPainter would otherwise scale the pixel coordinates used above.
    // The radius was multiplied by hand for the same reason: 8 at a ratio of 2 is 16 pixels.
    tile.setDevicePixelRatio(devicePixelRatio);
    return tile;
}

ThumbnailImageSource::Result ThumbnailImageSource::tile(const QUrl &url, const QSize &pixelSize, qreal devicePixelRatio,
                                                       qreal cornerRadius)
{
    const TileKey key{url, pixelSize, cornerRadius};
    if (const QImage *scaled = m_tiles.object(key))
        return {RemoteImage::Phase::Image, *scaled, fade(url)};
    Result result = image(url);
    if (result.phase != RemoteImage::Phase::Image || pixelSize.isEmpty())
        return result;
    // One job per key, however many paints ask while it runs.
    if (!m_scaling.contains(key)) {
        m_scaling.insert(key);
        auto *scaling = new QFutureWatcher<QImage>(this);
        connect(scaling, &QFutureWatcher<QImage>::finished, this, [this, scaling, key] {
            scaling->deleteLater();
            m_scaling.remove(key);
            const QImage scaled = scaling->result();
            m_tiles.insert(key, new QImage(scaled), qMax<qsizetype>(1, scaled.sizeInBytes()));
            emit imageChanged(key.url);
        });
        // The future is set after the connection, so a job that ends quickly is still noticed. The
        // lambda holds its own QImage, which stays valid if a cache drops its copy.
        scaling->setFuture(BackgroundWork::run([image = result.image, pixelSize, devicePixelRatio, cornerRadius] {
            return filledTile(image, pixelSize, devicePixelRatio, cornerRadius);
        }));
    }
    return {RemoteImage::Phase::Empty, {}, result.fade};
}

ThumbnailImageSource::Result ThumbnailImageSource::image(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return {};
    if (const auto cached = ImageCache::shared().find(url, shown()))
        return {RemoteImage::Phase::Image, *cached, fade(url)};
    if (const QImage *kept = m_oversize.object(url))
        return {RemoteImage::Phase::Image, *kept, fade(url)};
    if (m_failed.contains(url))
        return {RemoteImage::Phase::Failure, {}, fade(url)};
    if (!m_loads.contains(url) && !m_waiting.contains(url)) {
        const bool wasLoading = isLoading();
        m_waiting.insert(url);
        // A timer already running may be the longer wait set by holdStarts(), which a restart at 0
        // would cut short.
        if (!m_startTimer.isActive())
            m_startTimer.start(0);
        if (!wasLoading)
            emit loadingChanged(true);
    }
    return {};
}

void ThumbnailImageSource::holdStarts(int milliseconds)
{
    const bool wasLoading = isLoading();
    m_waiting.clear();
    // Each call restarts the wait: calls at 0, 50 and 100 ms with a wait of 150 let loads start at
    // 250. Loads already running go on.
    m_startTimer.start(milliseconds);
    if (wasLoading && !isLoading())
        emit loadingChanged(false);
}

void ThumbnailImageSource::startWaiting()
{
    const bool wasLoading = isLoading();
    const QSet<QUrl> waiting = std::exchange(m_waiting, {});
    for (const QUrl &url : waiting) {
        if (m_loads.contains(url))
            continue;
        auto *load = new RemoteImage(this);
        load->setShown(shown());
        // Registered before load(), which may finish at once: finished() ignores a load that is
        // not in m_loads.
        m_loads.insert(url, load);
        connect(load, &RemoteImage::phaseChanged, this, [this, url, load](RemoteImage::Phase phase) {
            if (phase != RemoteImage::Phase::Empty)
                finished(url, load);
        });
        load->load(url);
    }
    // Loads answered from the memory cache at once have already finished.
    if (wasLoading && !isLoading())
        emit loadingChanged(false);
}

void ThumbnailImageSource::keepOnly(const QSet<QUrl> &wanted)
{
    const bool wasLoading = isLoading();
    m_waiting.intersect(wanted);
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Disconnected before the abort, so that nothing it still reports can reach finished() and
        // change m_loads during this loop.
        it.value()->disconnect(this);
        it.value()->load(QUrl());   // aborts the request
        it.value()->deleteLater();
        it = m_loads.erase(it);
    }
    if (wasLoading && !isLoading())
        emit loadingChanged(false);
}

void ThumbnailImageSource::finished(const QUrl &url, RemoteImage *load)
{
    if (m_loads.value(url) != load)
        return;
    m_loads.remove(url);
    load->disconnect(this);
    // Deferred because this runs inside the load's own signal, and its phase and image are still
    // read below.
    load->deleteLater();
    if (load->phase() == RemoteImage::Phase::Failure) {
        m_failed.insert(url);
    } else if (!ImageCache::shared().find(url, shown())) {
        const QImage small = oversizeCopy(load->image());
        m_oversize.insert(url, new QImage(small), qMax<qsizetype>(1, small.sizeInBytes()));
    }
    // Recorded before imageChanged(), so the first repaint begins the fade instead of showing the
    // result in full. Failures fade in too.
    m_fadeStarts.insert(url, m_clock.elapsed());
    if (!m_fadeTimer.isActive())
        m_fadeTimer.start();
    emit imageChanged(url);
    if (!isLoading())
        emit loadingChanged(false);
}
