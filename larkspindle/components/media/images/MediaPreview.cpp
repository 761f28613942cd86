/*
 * Shows one picture in a box of a set shape. The setters store their value and end in reload(),
 * which works out the URL and decoding size and loads only if needed. Phase changes and fade steps
 * repaint the widget through ImageFade, and paintEvent asks content() for the state to draw.
 */
#include "components/media/images/MediaPreview.h"

#include "platform/RemoteImage.h"
#include "components/media/images/ImageFade.h"

#include <QPainter>

#include <cmath>

// m_image is declared before m_fade, so it exists when attach connects to it.
MediaPreview::MediaPreview(QWidget *parent)
    : QWidget(parent)
    , m_image(new RemoteImage(this))
    , m_fade(ImageFade::attach(this, m_image,
                               [this] { return contentKind() == MediaThumbnailPainter::Content::Kind::Loading; }))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MediaPreview::MediaPreview(const Media &media, QWidget *parent)
    : MediaPreview(parent)
{
    setMedia(media);
}

void MediaPreview::setMedia(const Media &media)
{
    setSource(media.publicURL(), MediaThumbnailPainter::isSVG(media.filename));
}

void MediaPreview::setSource(const std::optional<QUrl> &url, bool isSVG)
{
    m_url = url;
    m_isSVG = isSVG;
    reload();
}

void MediaPreview::setAspectRatio(qreal aspectRatio)
{
    // heightForWidth divides by the ratio, so zero and negative values are replaced by the
    // default.
    m_aspectRatio = aspectRatio > 0 ? aspectRatio : MediaThumbnailPainter::previewAspectRatio;
    updateGeometry();
    reload();
}

void MediaPreview::setContentMode(MediaThumbnailPainter::ContentMode mode)
{
    m_mode = mode;
    reload();
}

ImageDecoding::Shown MediaPreview::shownSize() const
{
    // The largest box the preview grows to, on this screen.
    const qreal ratio = devicePixelRatioF();
    // In device pixels: at 16:9 on a screen of ratio 2 the box is 1493 by 840.
    const QSize box(qRound(maximumHeight * m_aspectRatio * ratio), qRound(maximumHeight * ratio));
    return {box, m_mode == MediaThumbnailPainter::ContentMode::Fill ? Qt::KeepAspectRatioByExpanding
                                                                    : Qt::KeepAspectRatio};
}

void MediaPreview::reload()
{
    const QUrl next = m_isSVG ? QUrl() : m_url.value_or(QUrl());
    const ImageDecoding::Shown shown = shownSize();
    // The same URL at the same size keeps its picture; a new shape or mode changes the size and so
    // loads again.
    if (next != m_image->url() || next.isEmpty() || !(shown == m_image->shown())) {
        m_image->setShown(shown);
        m_image->load(next);
    }
    update();
}

MediaThumbnailPainter::Content MediaPreview::content() const
{
    auto content = MediaThumbnailPainter::contentFor(m_image->phase(), m_image->image(), m_isSVG, m_url.has_value());
    content.fade = m_fade->value();
    return content;
}

MediaThumbnailPainter::Content::Kind MediaPreview::contentKind() const
{
    return content().kind;
}

QSize MediaPreview::sizeHint() const
{
    return {320, heightForWidth(320)};
}

int MediaPreview::heightForWidth(int width) const
{
    // At 16:9 a width of 320 gives 180, while 1600 would give 900 and is held at 420.
    return int(std::min<long>(std::lround(width / m_aspectRatio), maximumHeight));
}

void MediaPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    MediaThumbnailPainter::paintPreview(&painter, rect(), content(), m_aspectRatio, m_mode, palette());
}
