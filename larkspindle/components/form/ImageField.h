#pragma once

#include "models/Media.h"

#include <QWidget>

#include <optional>

class MediaPreview;
class QPushButton;
class RoundPicture;

// A form's image: the chosen media's preview with a remove button over its
// corner, and a full-width button that opens the picker. It only shows; the
// form decides what choosing and removing do.
class ImageField : public QWidget
{
    Q_OBJECT
public:
    // Media: the file in the wide preview of the media library. Portrait: a
    // person's picture in a circle, loaded whatever the file's name, with the
    // remove button just off its corner.
    enum class Preview { Media, Portrait };

    // `noun` names the image on the button: "Image" gives "Select Image" and
    // "Change Image". `previewName` is the preview box's object name.
    ImageField(const QString &noun, const QString &previewName, QWidget *parent = nullptr,
               Preview preview = Preview::Media);

    void setMedia(const std::optional<Media> &media);
    const std::optional<Media> &media() const { return m_media; }

signals:
    void chooseClicked();
    void removeClicked();

private:
    QString m_noun;
    std::optional<Media> m_media;
    QWidget *m_previewBox;
    MediaPreview *m_preview = nullptr;
    RoundPicture *m_portrait = nullptr;
    QPushButton *m_choose;
};
