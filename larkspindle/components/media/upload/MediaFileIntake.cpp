/*
 * Decides by decoding which inputs become upload entries. Each path is opened, read whole and
 * decoded to a small preview; a failure at one step adds a line to the problem list and moves on
 * to the next path, so a result can hold both files and a message. Dropped bytes take the same
 * decoding step but report failure only as an empty optional.
 */
#include "components/media/upload/MediaFileIntake.h"

#include "components/media/upload/MediaFileTypes.h"
#include "platform/ImageDecoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

SelectedFile entry(const QByteArray &bytes, const QString &extension, QImage preview)
{
    SelectedFile file;
    file.data = bytes;
    file.fileExtension = extension;
    file.preview = std::move(preview);
    return file;
}

ImageDecoding::Result decodePreview(const QByteArray &bytes)
{
    // Expanding makes the shorter side meet the square: a 4000 × 3000 picture is asked for at
    // about 213 × 160, enough to fill a square preview.
    const QSize side(MediaFileIntake::previewSide, MediaFileIntake::previewSide);
    return ImageDecoding::decode(bytes, false, {side, Qt::KeepAspectRatioByExpanding});
}

} // namespace

MediaFileIntake::Result MediaFileIntake::readFiles(const QStringList &paths)
{
    Result result;
    QStringList problems;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problems << QCoreApplication::translate("MediaUploadView", "The file “%1” couldn’t be opened: %2")
                            .arg(name, file.errorString());
            continue;
        }
        const QByteArray bytes = file.readAll();
        // readAll reports no failure itself and may return part of the file, so the error state is
        // checked before the bytes are used.
        if (file.error() != QFileDevice::NoError) {
            problems << QCoreApplication::translate("MediaUploadView", "The file “%1” couldn’t be read: %2")
                            .arg(name, file.errorString());
            continue;
        }
        // The name does not decide whether a file joins: PNG bytes in notes.txt are decoded and
        // keep the extension txt. On failure the extension only picks the message.
        const QString extension = MediaFileTypes::extensionForFile(path);
        ImageDecoding::Result decoding = decodePreview(bytes);
        if (!decoding.image.isNull())
            result.files.append(entry(bytes, extension, std::move(decoding.image)));
        else if (decoding.tooLarge)
            problems << QCoreApplication::translate(
                            "MediaUploadView",
                            "“%1” was skipped: at %2 × %3 pixels it is larger than the %4 an image can have here.")
                            .arg(name)
                            .arg(decoding.size.width())
                            .arg(decoding.size.height())
                            .arg(ImageDecoding::boundText());
        else if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
            problems << QCoreApplication::translate(
                            "MediaUploadView",
                            "“%1” is a HEIC image, which cannot be read here. Export it as JPEG or PNG first.")
                            .arg(name);
        else
            problems << QCoreApplication::translate("MediaUploadView",
                                                    "“%1” was skipped: it is not an image that can be read here.")
                            .arg(name);
    }
    // The message stays unset when every path joined, and also for an empty list.
    if (!problems.isEmpty())
        result.errorMessage = problems.join(QLatin1Char('\n'));
    return result;
}

std::optional<SelectedFile> MediaFileIntake::fromImageData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    ImageDecoding::Result decoding = decodePreview(bytes);
    if (decoding.image.isNull())
        return std::nullopt;
    return entry(bytes, MediaFileTypes::droppedImageExtension(), std::move(decoding.image));
}
