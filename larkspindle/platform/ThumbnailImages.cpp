/*
 * Answers requests for images by URL at once and downloads in the background what is not held yet.
 * A request is looked up among the failures, the shared cache and the oversized copies; a miss
 * goes into m_waiting, from where startWaiting moves it to m_running. When a reply ends, finish
 * stores the image or the failure, fills the free slot and emits finished, so that a repaint
 * asking again gets the outcome.
 */
#include "platform/ThumbnailImages.h"

#include "platform/ImageCache.h"
#include "platform/ImageNetwork.h"

#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ThumbnailImages::ThumbnailImages(QObject *parent)
    : QObject(parent)
{
}

ThumbnailImages::Result ThumbnailImages::image(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty() || m_failed.contains(url))
        return {Phase::Failure, {}};
    if (std::optional<QImage> cached = ImageCache::shared().find(url))
        return {Phase::Image, *cached};
    if (const auto kept = m_tooLargeForCache.constFind(url); kept != m_tooLargeForCache.cend())
        return {Phase::Image, *kept};
    // A URL in flight must not be queued again: a second insert into m_running would replace its
    // reply.
    if (m_running.contains(url))
        return {};
    const bool wasBusy = isBusy();
    // Asked again: move it to the front of the queue.
    m_waiting.removeOne(url);
    m_waiting.append(url);
    startWaiting();
    if (!wasBusy)
        emit busyChanged(true);
    return {};
}

void ThumbnailImages::startWaiting()
{
    // The list works as a stack: with six running and A, B, C waiting in that order, the next free
    // slot goes to C.
    while (m_running.size() < maxRunning && !m_waiting.isEmpty()) {
        const QUrl url = m_waiting.takeLast();
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = imageNetworkAccessManager()->get(request);
        // Parented here: the downloads end with their owner.
        reply->setParent(this);
        m_running.insert(url, reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
    }
}

void ThumbnailImages::finish(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    m_running.remove(url);

    // A reply without an HTTP status reads as 0 here and is judged by its error alone.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        QImageReader reader(reply);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull()) {
        m_failed.insert(url);
    } else {
        ImageCache::shared().insert(url, image);
        // The cache refuses an image larger than itself; keep a small copy so
        // the next paint does not download it again.
        if (!ImageCache::shared().find(url))
            m_tooLargeForCache.insert(url, image.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    startWaiting();
    emit finished(url);
    // Asked after the signal, as its slots may have requested more images.
    if (!isBusy())
        emit busyChanged(false);
}
