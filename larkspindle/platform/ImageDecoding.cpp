#include "platform/ImageDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QtMath>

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

ImageDecoding::Shown ImageDecoding::filling(const QSize &size, qreal devicePixelRatio)
{
    return {QSize(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio)),
            Qt::KeepAspectRatioByExpanding};
}

QSize ImageDecoding::decodedSize(const QSize &size, const Shown &shown)
{
    if (shown.box.isEmpty() || size.isEmpty())
        return size;
    const QSize scaled = size.scaled(shown.box, shown.mode);
    if (scaled.width() >= size.width() || scaled.height() >= size.height())
        return size;
    return scaled.expandedTo(QSize(1, 1));
}

ImageDecoding::Result ImageDecoding::decode(const QByteArray &bytes, bool autoTransform, const Shown &shown)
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
    if (result.size.isValid() && !shown.box.isEmpty()) {
        // The reader scales before it turns the picture upright: a box for the
        // upright picture is turned the other way.
        Shown stored = shown;
        if (autoTransform && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            stored.box.transpose();
        const QSize target = decodedSize(result.size, stored);
        if (target != result.size)
            reader.setScaledSize(target);
    }
    result.image = reader.read();
    return result;
}

QString ImageDecoding::boundText()
{
    return QCoreApplication::translate("ImageDecoding", "%1 megapixels").arg(maximumPixels / 1'000'000);
}
