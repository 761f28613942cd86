#include "components/media/upload/MediaFileIntake.h"

#include "components/media/upload/MediaFileTypes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

std::optional<SelectedFile> decoded(const QByteArray &bytes, const QString &extension)
{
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
        if (file.error() != QFileDevice::NoError) {
            problems << QCoreApplication::translate("MediaUploadView", "The file “%1” couldn’t be read: %2")
                            .arg(name, file.errorString());
            continue;
        }
        const QString extension = MediaFileTypes::extensionForFile(path);
        if (std::optional<SelectedFile> entry = decoded(bytes, extension))
            result.files.append(std::move(*entry));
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
    if (!problems.isEmpty())
        result.errorMessage = problems.join(QLatin1Char('\n'));
    return result;
}

std::optional<SelectedFile> MediaFileIntake::fromImageData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return decoded(bytes, MediaFileTypes::droppedImageExtension());
}
