#pragma once

#include "components/media/upload/SelectedFile.h"

#include <QList>
#include <QString>

#include <optional>

// The files gathered in the upload sheet and what the sheet derives from them:
// the total size against the upload limit, the summary line and the button title.
class MediaUploadBatch
{
public:
    // 405 binary megabytes; the texts count decimal megabytes.
    static constexpr qint64 maximumTotalBytes = 405LL * 1048576;

    QList<SelectedFile> &files() { return m_files; }
    const QList<SelectedFile> &files() const { return m_files; }
    void append(SelectedFile file) { m_files.append(std::move(file)); }
    void removeFile(const QUuid &id);
    // After a stopped upload: what was stored leaves, so a retry does not store it again.
    void removeFiles(const QList<QUuid> &ids);

    qint64 totalUploadBytes() const;
    bool isOverLimit() const { return totalUploadBytes() > maximumTotalBytes; }
    std::optional<QString> sizeLimitMessage() const;
    QString summary() const;           // "3 images selected (2.5 MB)"
    QString uploadButtonTitle() const; // "Upload", "Upload 2 Images"

private:
    QList<SelectedFile> m_files;
};
