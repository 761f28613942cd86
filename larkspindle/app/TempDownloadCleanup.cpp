#include "app/TempDownloadCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcTempCleanup, "nolk.larkspindle.TempCleanup", QtInfoMsg)

namespace {

constexpr qint64 maximumAgeSeconds = 86'400;

bool removeFile(const QString &path, QString *error)
{
    QFile file(path);
    if (file.remove())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace

TempDownloadCleanup::TempDownloadCleanup(QString directory, Clock clock, Remover remover)
    : m_directory(directory.isEmpty() ? QDir::tempPath() : std::move(directory))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_remover(remover ? std::move(remover) : Remover(removeFile))
{
}

TempDownloadCleanup::Summary TempDownloadCleanup::run() const
{
    Summary summary;
    const QDateTime cutOff = m_clock().addSecs(-maximumAgeSeconds);

    QDir directory(m_directory);
    if (!directory.exists() || !directory.isReadable())
        return summary;
    // Only plain files of the directory itself: a directory that happens to
    // carry such a name is never removed.
    const QFileInfoList entries = directory.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);

    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1String("CFNetworkDownload_")) || !name.endsWith(QLatin1String(".tmp")))
            continue;
        const QDateTime created = entry.birthTime();
        if (!created.isValid() || !(created < cutOff))
            continue;
        const qint64 size = qMax<qint64>(0, entry.size());

        QString error;
        if (!m_remover(entry.filePath(), &error)) {
            qCCritical(lcTempCleanup, "Failed to delete temp file %s: %s", qUtf8Printable(name),
                       qUtf8Printable(error));
            continue;
        }
        ++summary.deletedFiles;
        summary.reclaimedBytes += size;
    }

    if (summary.deletedFiles > 0) {
        const QString megabytes = QString::number(double(summary.reclaimedBytes) / 1'048'576.0, 'f', 1);
        qCInfo(lcTempCleanup, "Cleaned up %lld temp download files, reclaimed %s MB",
               static_cast<long long>(summary.deletedFiles), qUtf8Printable(megabytes));
    }
    return summary;
}

void TempDownloadCleanup::startInBackground()
{
    QThreadPool::globalInstance()->start([] { TempDownloadCleanup().run(); });
}
