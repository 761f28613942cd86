#pragma once

#include "models/Media.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "platform/ImageDecoding.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class ImageFade;
class RemoteImage;

// The file itself, decoded at the size it is shown, in a box of a given aspect ratio (16:9
// everywhere it is used), fitted or filled, on a gray base with rounded
// corners. An SVG is never loaded and shows a placeholder. Its height follows
// its width up to `maximumHeight`; a wider box keeps the shape, centred.
class MediaPreview : public QWidget
{
    Q_OBJECT
public:
    // Beyond this the preview stops growing, so on a wide window the fields
    // below it stay in view.
    static constexpr int maximumHeight = 420;

    explicit MediaPreview(QWidget *parent = nullptr);
    MediaPreview(const Media &media, QWidget *parent = nullptr);

    // url = the public URL, isSVG by the file name, 16:9, fit.
    void setMedia(const Media &media);
    void setSource(const std::optional<QUrl> &url, bool isSVG);
    void setAspectRatio(qreal aspectRatio);
    void setContentMode(MediaThumbnailPainter::ContentMode mode);

    std::optional<QUrl> url() const { return m_url; }
    bool isSVG() const { return m_isSVG; }
    qreal aspectRatio() const { return m_aspectRatio; }
    // What is on screen now.
    MediaThumbnailPainter::Content::Kind contentKind() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // What is drawn now, with how far it has faded in.
    MediaThumbnailPainter::Content content() const;
    // The picture is decoded no larger than the preview can show it.
    ImageDecoding::Shown shownSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void reload();

    std::optional<QUrl> m_url;
    bool m_isSVG = false;
    qreal m_aspectRatio = MediaThumbnailPainter::previewAspectRatio;
    MediaThumbnailPainter::ContentMode m_mode = MediaThumbnailPainter::ContentMode::Fit;
    RemoteImage *m_image;
    ImageFade *m_fade;
};
