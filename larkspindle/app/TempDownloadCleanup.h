#pragma once

#include <QDateTime>
#include <QFuture>
#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcTempCleanup)

// Deletes the download files that interrupted transfers leave in the temporary
// directory ("CFNetworkDownload_*.tmp") once they are more than a day old,
// and logs what it reclaimed. Runs off the GUI thread and reports nothing to
// the user.
class TempDownloadCleanup
{
public:
    struct Summary
    {
        qint64 deletedFiles = 0;
        qint64 reclaimedBytes = 0;
    };

    using Clock = std::function<QDateTime()>;
    // Removes one file; on failure returns false and sets the error text.
    using Remover = std::function<bool(const QString &path, QString *error)>;

    explicit TempDownloadCleanup(QString directory = {}, Clock clock = {}, Remover remover = {});

    // One pass over the directory; never throws.
    Summary run() const;

    // Starts one pass on a thread of a pool of its own, at low priority, so
    // that it leaves the processor to the windows while they start; the
    // future ends with the pass. Two calls make two independent passes.
    static QFuture<Summary> startInBackground(TempDownloadCleanup cleanup = TempDownloadCleanup());

private:
    QString m_directory;
    Clock m_clock;
    Remover m_remover;
};
