#pragma once

#include "models/Media.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class ImageFade;
class RemoteImage;

// One media tile as a widget, for single use (a preview beside a form field);
// grids paint tiles through MediaGridView instead. Square: its height follows
// its width. Loads `thumbnailURL` when given, else `url`; an SVG is never
// loaded and shows a placeholder.
class MediaThumbnail : public QWidget
{
    Q_OBJECT
public:
    explicit MediaThumbnail(QWidget *parent = nullptr);
    MediaThumbnail(const Media &media, bool isSelected, QWidget *parent = nullptr);

    // url = the public URL, thumbnailURL = the rendered thumbnail, isSVG by the file name.
    void setMedia(const Media &media);
    void setSource(const std::optional<QUrl> &url, const std::optional<QUrl> &thumbnailURL, bool isSVG);
    void setSelected(bool isSelected);

    std::optional<QUrl> url() const { return m_url; }
    std::optional<QUrl> thumbnailURL() const { return m_thumbnailURL; }
    bool isSelected() const { return m_isSelected; }
    bool isSVG() const { return m_isSVG; }
    // The URL being loaded, if any.
    std::optional<QUrl> loadedURL() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void reload();

    std::optional<QUrl> m_url;
    std::optional<QUrl> m_thumbnailURL;
    bool m_isSelected = false;
    bool m_isSVG = false;
    bool m_pressed = false;
    RemoteImage *m_image;
    ImageFade *m_fade;
};
