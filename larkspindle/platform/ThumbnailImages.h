#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QNetworkReply;

// Images for rows that a delegate paints (no widget per row, so no RemoteImage
// per row). A row asks for its image while it is painted; a miss starts the
// download, so only rows that come on screen load anything. Images land in the
// shared ImageCache; a URL that failed is not asked for again by this object.
class ThumbnailImages : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Loading, Image, Failure };
    struct Result {
        Phase phase = Phase::Loading;
        QImage image;
    };

    // Downloads at once; the rest wait, the most recently asked for first.
    static constexpr int maxRunning = 6;

    explicit ThumbnailImages(QObject *parent = nullptr);

    Result image(const QUrl &url);

    // Whether any download runs or waits.
    bool isBusy() const { return !m_running.isEmpty() || !m_waiting.isEmpty(); }

signals:
    // The image of `url` arrived or failed: rows showing it need a repaint.
    void finished(const QUrl &url);
    void busyChanged(bool busy);

private:
    void startWaiting();
    void finish(QNetworkReply *reply, const QUrl &url);

    QHash<QUrl, QPointer<QNetworkReply>> m_running;
    QList<QUrl> m_waiting;
    QSet<QUrl> m_failed;
    QHash<QUrl, QImage> m_tooLargeForCache;
};
