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

// `autoTransform`: turned and mirrored as the file's orientation says.
Result decode(const QByteArray &bytes, bool autoTransform = false);

// "200 megapixels", for messages that name the bound.
QString boundText();

} // namespace ImageDecoding
