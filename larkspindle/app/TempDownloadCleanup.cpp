#include "app/TempDownloadCleanup.h"

#include "platform/BackgroundWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

// How much nicer than the application the clean-up's thread runs: low, for
// work nobody waits for, yet above the idle class, which may never run on a
// busy machine.
constexpr int lowPriorityNiceness = 10;

// Lowers the calling thread's priority, and only that thread's: on Linux the
// nice value of a thread id belongs to that one thread. The pool's threads
// run nothing else, so they may stay low.
void lowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int application = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno != 0)
        return;
    const int target = std::min(application + lowPriorityNiceness, 19);
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current < target)
        ::setpriority(PRIO_PROCESS, thread, target);
#endif
}

// The clean-up's own threads, kept apart from the shared pool whose threads
// decode images for the windows.
QThreadPool &cleanupPool()
{
    static QThreadPool pool;
    return pool;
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

QFuture<TempDownloadCleanup::Summary> TempDownloadCleanup::startInBackground(TempDownloadCleanup cleanup)
{
    return BackgroundWork::run(cleanupPool(), [cleanup = std::move(cleanup)] {
        lowerThisThreadsPriority();
        return cleanup.run();
    });
}
