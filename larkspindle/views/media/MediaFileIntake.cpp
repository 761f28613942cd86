/*
 * Turns file paths or raw image bytes into SelectedFile entries holding the original bytes, an
 * extension and the decoded image. Both entry points go through decoded(), so an entry is produced
 * only for bytes that Qt can decode.
 */
#include "views/media/MediaFileIntake.h"

#include "views/media/MediaFileTypes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

std::optional<SelectedFile> decoded(const QByteArray &bytes, const QString &extension)
{
    // The format is detected from the bytes and the extension is merely stored, so a PNG named
    // photo.jpg still decodes.
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    SelectedFile file;
    file.data = bytes;
    file.fileExtension = extension;
    file.image = std::move(image);
    return file;
}

} // namespace

MediaFileIntake::Result MediaFileIntake::readFiles(const QStringList &paths)
{
    Result result;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.errorMessage = QCoreApplication::translate("MediaUploadView", "The file “%1” couldn’t be opened: %2")
                                      .arg(QFileInfo(path).fileName(), file.errorString());
            // One unopenable file does not stop the others. The result has a single message, so a
            // later failure replaces an earlier one.
            continue;
        }
        const QByteArray bytes = file.readAll();
        const QString extension = MediaFileTypes::extensionForFile(path);
        // Decoding is tried first, so a HEIC file is reported only when no installed image plugin
        // can read it.
        if (std::optional<SelectedFile> entry = decoded(bytes, extension))
            result.files.append(std::move(*entry));
        else if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
            result.errorMessage =
                QCoreApplication::translate("MediaUploadView",
                                            "“%1” is a HEIC image, which cannot be read here. Export it as JPEG or PNG first.")
                    .arg(QFileInfo(path).fileName());
    }
    return result;
}

std::optional<SelectedFile> MediaFileIntake::fromImageData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return decoded(bytes, MediaFileTypes::droppedImageExtension());
}
