/*
 * Takes a URL through cache lookup, download and decoding, and reports the outcome as a phase.
 * load() drops the previous request and answers from the shared cache when it can; otherwise
 * finish() receives the reply and hands its bytes to a worker, whose image is cached and published
 * back on this object's thread. Two checks keep stale work out: the current reply pointer while
 * downloading, the generation number while decoding.
 */
#include "platform/RemoteImage.h"

#include "platform/BackgroundWork.h"
#include "platform/ImageCache.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageNetwork.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace {
std::chrono::milliseconds downloadTimeoutValue{30'000};
}

std::chrono::milliseconds RemoteImage::downloadTimeout()
{
    return downloadTimeoutValue;
}

void RemoteImage::setDownloadTimeout(std::chrono::milliseconds timeout)
{
    downloadTimeoutValue = timeout;
}

RemoteImage::RemoteImage(QObject *parent)
    : QObject(parent)
{
}

void RemoteImage::load(const QUrl &url)
{
    if (m_reply) {
        // Disconnected first: abort() emits finished() itself, and while m_reply still names this
        // reply, finish() would report a failure for a load that was merely replaced.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_received.clear();
    m_url = url;
    // Raised before the early returns, so an empty URL or a cache hit also outdates a decode that
    // is still running.
    ++m_generation;

    if (!url.isValid() || url.isEmpty()) {
        setPhase(Phase::Empty);
        return;
    }
    if (const auto cached = ImageCache::shared().find(url, m_shown)) {
        setPhase(Phase::Image, *cached);
        return;
    }
    setPhase(Phase::Empty);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(downloadTimeoutValue.count()));
    QNetworkReply *reply = imageNetworkAccessManager()->get(request);
    // Parented to this object: the request dies with its owner.
    reply->setParent(this);
    m_reply = reply;
    m_received.clear();
    // Taken as it arrives: one read of a large body at the end holds up the GUI thread.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply)
            m_received += reply->readAll();
    });
    // The shown size is captured now: a setShown() during the download must not change the size
    // this image is decoded at and cached under.
    connect(reply, &QNetworkReply::finished, this, [this, reply, shown = m_shown] { finish(reply, shown); });
}

void RemoteImage::finish(QNetworkReply *reply, const ImageDecoding::Shown &shown)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    QByteArray bytes = std::exchange(m_received, {});

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carried no HTTP status, and the error code alone decides; otherwise
    // only 2xx passes.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
        setPhase(Phase::Failure);
        return;
    }
    bytes += reply->readAll();
    auto *decoding = new QFutureWatcher<QImage>(this);
    connect(decoding, &QFutureWatcher<QImage>::finished, this,
            [this, decoding, generation = m_generation, shown] {
        decoding->deleteLater();
        if (generation != m_generation)
            return;
        const QImage image = decoding->result();
        if (image.isNull()) {
            setPhase(Phase::Failure);
            return;
        }
        ImageCache::shared().insert(m_url, image, shown);
        setPhase(Phase::Image, image);
    });
    decoding->setFuture(
        BackgroundWork::run([bytes, shown] { return ImageDecoding::decode(bytes, true, shown).image; }));
}

void RemoteImage::setPhase(Phase phase, const QImage &image)
{
    // The cache key tells one picture from another, so a new picture is signalled even when the
    // phase stays Image, while Empty to Empty is silent.
    const bool changed = phase != m_phase || image.cacheKey() != m_image.cacheKey();
    m_phase = phase;
    m_image = image;
    if (changed)
        emit phaseChanged(phase);
}
