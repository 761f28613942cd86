#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;

// Looks for a newer version of the application in an update feed. A check
// only reads the feed and reports what it found; nothing is ever downloaded
// or run. The feed is a JSON object:
//     {"version": "1.4.0", "url": "https://example.com/larkspindle/1.4.0"}
// "version" is the newest released version, "url" the page where it can be
// had. The feed address comes from LARKSPINDLE_UPDATE_FEED_URL, or the build
// configuration; without one the updater cannot check.
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    struct FeedEntry
    {
        QString version;
        QUrl url;
    };

    struct CheckResult
    {
        enum class Outcome { UpToDate, UpdateAvailable, Failed };
        Outcome outcome = Outcome::Failed;
        QString currentVersion;
        QString latestVersion;  // set unless the check failed
        QUrl url;               // the page of the newer version
        QString errorMessage;   // set when the check failed
    };

    // Reads the feed address from the environment and the build configuration.
    explicit Updater(QObject *parent = nullptr);
    Updater(const QUrl &feedURL, const QString &currentVersion, QObject *parent = nullptr);

    static QUrl configuredFeedURL();
    // Feed addresses are https, local files, or http on a loopback host.
    static bool isAcceptableFeedURL(const QUrl &url);
    // Parses a feed document; a missing or malformed field gives nothing.
    static std::optional<FeedEntry> parseFeed(const QByteArray &document);

    QUrl feedURL() const { return m_feedURL; }
    // Why update checks are off for good (no usable feed address); empty when
    // a feed is configured.
    QString unavailableReason() const { return m_unavailableReason; }
    bool canCheckForUpdates() const { return m_canCheck; }

    // Starts one check when a check may start; the result arrives through
    // checkFinished.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const Updater::CheckResult &result);

private:
    void setCanCheck(bool canCheck);
    void finishCheck(QNetworkReply *reply);

    QUrl m_feedURL;
    QString m_currentVersion;
    QString m_unavailableReason;
    bool m_canCheck = false;
    QPointer<QNetworkReply> m_reply;
};
