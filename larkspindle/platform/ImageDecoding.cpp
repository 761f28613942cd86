#include "platform/ImageDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

namespace {

// Qt's own limit is one setting for the whole process, in megabytes: raised
// once so that every image within the pixel bound fits, at up to eight bytes
// a pixel (16-bit channels with alpha). Images whose size the file does not
// state up front still meet this limit when they are decoded.
void admitLargeImages()
{
    static const bool raised = [] {
        constexpr qint64 neededMegabytes = ImageDecoding::maximumPixels * 8 / (1024 * 1024) + 1;
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < neededMegabytes)
            QImageReader::setAllocationLimit(int(neededMegabytes));
        return true;
    }();
    Q_UNUSED(raised);
}

} // namespace

ImageDecoding::Result ImageDecoding::decode(const QByteArray &bytes, bool autoTransform)
{
    admitLargeImages();
    Result result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    result.size = reader.size();
    if (result.size.isValid() && qint64(result.size.width()) * result.size.height() > maximumPixels) {
        result.tooLarge = true;
        return result;
    }
    result.image = reader.read();
    return result;
}

QString ImageDecoding::boundText()
{
    return QCoreApplication::translate("ImageDecoding", "%1 megapixels").arg(maximumPixels / 1'000'000);
}
