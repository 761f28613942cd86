#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decoding of the images the app reads itself: files chosen for upload and
// pictures downloaded for display. Qt refuses by default every image whose
// decoded form needs more than 128 MB, which a camera photo of about 33
// megapixels already does. Here the bound is a pixel count instead, high
// enough for the largest camera photos and still far below the sizes a small
// file can claim to unpack to. Safe on any thread.
namespace ImageDecoding {

// The most pixels an image may have.
constexpr qint64 maximumPixels = 200'000'000;

struct Result
{
    QImage image;           // null when the bytes were not decoded
    QSize size;             // as the file states it, when it states one
    bool tooLarge = false;  // refused for its size alone
};

// Where a picture is only looked at, it is decoded at the size it is shown
// at, never larger than the file: `box` is that size in device pixels and
// `mode` says whether the picture fills it (cropped,
// Qt::KeepAspectRatioByExpanding) or fits inside it (Qt::KeepAspectRatio).
// An empty box keeps the file's own size.
struct Shown
{
    QSize box;
    Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding;
    bool operator==(const Shown &other) const = default;
};

// Filling `size` (device-independent) on a screen of `devicePixelRatio`.
Shown filling(const QSize &size, qreal devicePixelRatio);

// The size a picture of `size` is decoded at to be shown as `shown` says.
QSize decodedSize(const QSize &size, const Shown &shown);

// `autoTransform`: turned and mirrored as the file's orientation says. The
// readers of the common formats (PNG, JPEG) then never hold more than the
// shown size; the others read the whole picture and scale it down here,
// which is why this runs off the GUI thread.
Result decode(const QByteArray &bytes, bool autoTransform = false, const Shown &shown = {});

// `image` scaled smoothly to fill or fit `size` as `mode` says. Qt scales a
// picture with a colour table (a two-colour or palette PNG) to a black and
// white one, dropping its colours and transparency: such a picture is made
// true colour first.
QImage smoothScaled(const QImage &image, const QSize &size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// "200 megapixels", for messages that name the bound.
QString boundText();

} // namespace ImageDecoding
