/*
 * Shows one media file as a clickable square tile. Setting a source stores the URLs and the SVG
 * flag and calls reload(), which loads what loadedURL() picks. Phase changes and fade steps
 * repaint the tile through ImageFade, and paintEvent passes the current state to the shared
 * painter.
 */
#include "components/media/images/MediaThumbnail.h"

#include "platform/RemoteImage.h"
#include "components/media/images/ImageFade.h"
#include "components/media/images/MediaThumbnailPainter.h"

#include <QMouseEvent>
#include <QPainter>

MediaThumbnail::MediaThumbnail(QWidget *parent)
    : QWidget(parent)
    , m_image(new RemoteImage(this))
    // The loading indicator turns while nothing has arrived yet.
    , m_fade(ImageFade::attach(this, m_image, [this] {
        // The Empty phase alone is not enough: an SVG or a tile without a URL has nothing to wait
        // for, and needs no repaint at each tick.
        return !m_isSVG && m_image->phase() == RemoteImage::Phase::Empty && loadedURL();
    }))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MediaThumbnail::MediaThumbnail(const Media &media, bool isSelected, QWidget *parent)
    : MediaThumbnail(parent)
{
    m_isSelected = isSelected;
    setMedia(media);
}

void MediaThumbnail::setMedia(const Media &media)
{
    setSource(media.publicURL(), media.thumbnailURL(), MediaThumbnailPainter::isSVG(media.filename));
}

void MediaThumbnail::setSource(const std::optional<QUrl> &url, const std::optional<QUrl> &thumbnailURL, bool isSVG)
{
    m_url = url;
    m_thumbnailURL = thumbnailURL;
    m_isSVG = isSVG;
    reload();
}

void MediaThumbnail::setSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    update();
}

std::optional<QUrl> MediaThumbnail::loadedURL() const
{
    if (m_isSVG)
        return std::nullopt;
    return MediaThumbnailPainter::tileURL(m_url, m_thumbnailURL);
}

void MediaThumbnail::reload()
{
    const QUrl next = loadedURL().value_or(QUrl());
    // Decoded to fill the tile at the size it has when the source is set (at
    // least its usual size, for a tile set before it is laid out).
    const ImageDecoding::Shown shown = ImageDecoding::filling(size().expandedTo(sizeHint()), devicePixelRatioF());
    // The same URL at the same size is not loaded again. A tile of 80 by 200 is decoded for 120 by
    // 200, as expandedTo takes the larger of each side.
    if (next != m_image->url() || next.isEmpty() || !(shown == m_image->shown())) {
        m_image->setShown(shown);
        m_image->load(next);
    }
    update();
}

QSize MediaThumbnail::sizeHint() const
{
    return {120, 120};
}

void MediaThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    auto content =
        MediaThumbnailPainter::contentFor(m_image->phase(), m_image->image(), m_isSVG, loadedURL().has_value());
    content.fade = m_fade->value();
    MediaThumbnailPainter::paintTile(&painter, rect(), content, m_isSelected, palette());
}

void MediaThumbnail::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so it also calls off a click already begun.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MediaThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the left button pressed and released on this tile; letting go outside it does
    // nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Emitted last, when m_pressed is already reset, so a slot finds the tile at rest.
    if (click)
        emit clicked();
}
