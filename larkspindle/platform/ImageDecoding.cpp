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

bool hasColourTable(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// Beyond this many pixels a picture with a colour table is thinned out before
// it is made true colour, so that the copy stays small (64 MB).
constexpr qint64 trueColourPixels = 16'000'000;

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
    QSize scaledAfter;   // upright
    if (result.size.isValid() && qint64(result.size.width()) * result.size.height() > maximumPixels) {
        result.tooLarge = true;
        return result;
    }
    if (result.size.isValid() && !shown.box.isEmpty()) {
        // The reader scales before it turns the picture upright: a box for the
        // upright picture is turned the other way.
        Shown stored = shown;
        const bool turned =
            autoTransform && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        if (turned)
            stored.box.transpose();
        const QSize target = decodedSize(result.size, stored);
        // The reader would scale such a picture as Qt does: it is read whole
        // (a few bits a pixel) and scaled here.
        if (target != result.size && hasColourTable(reader.imageFormat()))
            scaledAfter = turned ? target.transposed() : target;
        else if (target != result.size)
            reader.setScaledSize(target);
    }
    result.image = reader.read();
    if (scaledAfter.isValid() && !result.image.isNull())
        result.image = smoothScaled(result.image, scaledAfter);
    return result;
}

QImage ImageDecoding::smoothScaled(const QImage &image, const QSize &size, Qt::AspectRatioMode mode)
{
    if (!hasColourTable(image.format()))
        return image.scaled(size, mode, Qt::SmoothTransformation);
    const QSize target = image.size().scaled(size, mode);
    if (target.isEmpty())
        return {};
    QImage source = image;
    // Thinning keeps the colour table; four source pixels a shown one still
    // leave thin strokes their share of grey.
    const QSize between = target * 4;
    if (qint64(source.width()) * source.height() > trueColourPixels && between.width() < source.width()
        && between.height() < source.height())
        source = source.scaled(between, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString ImageDecoding::boundText()
{
    return QCoreApplication::translate("ImageDecoding", "%1 megapixels").arg(maximumPixels / 1'000'000);
}
