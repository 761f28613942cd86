/*
 * Computes the upload sheet's size check and texts from the list of files at each call, so no
 * total has to be kept in step when files are added or removed.
 */
#include "components/media/upload/MediaUploadBatch.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MediaUploadView", text);
}

double decimalMegabytes(qint64 bytes)
{
    return double(bytes) / 1000000.0;
}

} // namespace

void MediaUploadBatch::removeFile(const QUuid &id)
{
    m_files.removeIf([&](const SelectedFile &file) { return file.id == id; });
}

void MediaUploadBatch::removeFiles(const QList<QUuid> &ids)
{
    // Ids that match no file are ignored.
    m_files.removeIf([&](const SelectedFile &file) { return ids.contains(file.id); });
}

qint64 MediaUploadBatch::totalUploadBytes() const
{
    qint64 total = 0;
    for (const SelectedFile &file : m_files)
        total += file.data.size();
    return total;
}

std::optional<QString> MediaUploadBatch::sizeLimitMessage() const
{
    if (!isOverLimit())
        return std::nullopt;
    // The limit is 424673280 bytes and exactly that much still passes; one byte more reads as 425
    // MB here, counted in decimal megabytes.
    return tr("Total upload size (%1 MB) exceeds 405 MB limit. Please select fewer or smaller files.")
        .arg(decimalMegabytes(totalUploadBytes()), 0, 'f', 0);
}

QString MediaUploadBatch::summary() const
{
    const qsizetype count = m_files.size();
    const QString text = count == 1 ? tr("%1 image selected (%2 MB)") : tr("%1 images selected (%2 MB)");
    return text.arg(count).arg(decimalMegabytes(totalUploadBytes()), 0, 'f', 1);
}

QString MediaUploadBatch::uploadButtonTitle() const
{
    // Zero and one file share the plain title.
    if (m_files.size() < 2)
        return tr("Upload");
    return tr("Upload %1 Images").arg(m_files.size());
}
