#pragma once

#include "models/DocumentLock.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QUrl>

#include <functional>
#include <optional>

class BusySpinner;
class QListView;
class QPainter;
class QPalette;
class QRect;
class ThumbnailImageSource;

// What a list row's thumbnail square shows.
struct RowThumbnail
{
    enum class Phase { NoImage, Loading, Image, Failure };
    Phase phase = Phase::NoImage;
    QImage image;
    // The frame of the spinner while loading.
    QPixmap spinner;

    // The image filling the square (cropped to it, corners rounded by
    // `radius`), or the tinted tile with the spinner, "photo" after a failure,
    // or `placeholderSymbol` when there is no image.
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, int radius,
               const QString &placeholderSymbol) const;
};

// The pictures of a list's rows painted by a delegate: thumbnails and the
// pictures of lock holders. A picture loads when a row asks for it while being
// painted; changed() asks for a repaint when one arrives or the spinner turns.
class RowImages : public QObject
{
    Q_OBJECT
public:
    explicit RowImages(QObject *parent = nullptr);

    RowThumbnail thumbnail(const std::optional<QUrl> &url, const QPalette &palette);
    // The holder's picture once loaded; null meanwhile and without one (initials show).
    QImage avatar(const std::optional<DocumentLock> &lock);

    // The pictures a row shows: its thumbnail, and the holder of its lock.
    struct RowPictures
    {
        std::optional<QUrl> thumbnail;
        std::optional<DocumentLock> lock;
    };
    // Drops the loads of rows that scrolled out of `view`, so the rows on
    // screen load first; `picturesOfRow` tells what a shown row shows.
    void followVisibleRows(QListView *view, std::function<RowPictures(int row)> picturesOfRow);

    ThumbnailImageSource *source() const { return m_images; }

signals:
    void changed();

private:
    ThumbnailImageSource *m_images;
    BusySpinner *m_spinner;
};
