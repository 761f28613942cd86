#pragma once

#include "platform/ImageDecoding.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

class QNetworkReply;

// Loads the image at a URL and tells its owner which of three phases the load
// is in: empty (nothing yet), image (loaded) or failure. Images come from the
// process-wide ImageCache when they were loaded before; requests carry no
// credentials and are aborted when the RemoteImage is destroyed or reloaded.
// Downloaded bytes are decoded on a worker thread, so a screen full of
// arriving pictures does not hold up the GUI thread, and at the size they
// are shown at (setShown), so a large picture never lies in memory whole.
// A download that stalls
// fails after the time limit every backend request has.
class RemoteImage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
public:
    enum class Phase { Empty, Image, Failure };
    Q_ENUM(Phase)

    explicit RemoteImage(QObject *parent = nullptr);

    // Starts loading url; an empty or invalid URL stays empty.
    void load(const QUrl &url);

    // The size the picture is shown at (device pixels), for the loads that
    // start after this; an empty box keeps the file's own size.
    void setShown(const ImageDecoding::Shown &shown) { m_shown = shown; }
    ImageDecoding::Shown shown() const { return m_shown; }

    // The time a download may take, for every RemoteImage (30 s).
    static std::chrono::milliseconds downloadTimeout();
    static void setDownloadTimeout(std::chrono::milliseconds timeout);

    QUrl url() const { return m_url; }
    Phase phase() const { return m_phase; }
    QImage image() const { return m_image; }

signals:
    void phaseChanged(RemoteImage::Phase phase);

private:
    void setPhase(Phase phase, const QImage &image = {});
    void finish(QNetworkReply *reply, const ImageDecoding::Shown &shown);

    QUrl m_url;
    ImageDecoding::Shown m_shown;
    Phase m_phase = Phase::Empty;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_received;
    // Counts loads, so a decode that finishes after a newer load() is dropped.
    quint64 m_generation = 0;
};
