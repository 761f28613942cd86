/*
 * Fetches a small JSON feed and compares the version it names with the running one. The
 * constructor settles whether checks are possible at all; an address that is refused leaves
 * m_feedURL empty and a reason in its place. checkForUpdates then sends one request, finishCheck
 * turns the reply into a CheckResult, and m_canCheck stays false in between, so that checks do not
 * overlap.
 */
#include "platform/Updater.h"

#include "BuildConfig.h"
#include "platform/ImageNetwork.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableLink(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
        || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

} // namespace

Updater::Updater(QObject *parent)
    : Updater(configuredFeedURL(), QString::fromUtf8(BuildConfig::version), parent)
{
}

Updater::Updater(const QUrl &feedURL, const QString &currentVersion, QObject *parent)
    : QObject(parent)
    , m_feedURL(isAcceptableFeedURL(feedURL) ? feedURL : QUrl())
    , m_currentVersion(currentVersion)
    , m_canCheck(!m_feedURL.isEmpty())
{
    // Tells a refused address from an absent one: the first was given but m_feedURL dropped it,
    // the second was empty from the start.
    if (!feedURL.isEmpty() && m_feedURL.isEmpty()) {
        qWarning("Update checks are off: the update feed address must be https, a local file, or http on this machine");
        m_unavailableReason = tr("Update checks are off: the update feed address must be https, a local file, or "
                                 "http on this machine.");
    } else if (m_feedURL.isEmpty()) {
        m_unavailableReason = tr("Update checks are off: no update feed is configured for this copy of Larkspindle.");
    }
}

QUrl Updater::configuredFeedURL()
{
    // A variable that is set but empty turns update checks off.
    const QString text = qEnvironmentVariableIsSet("LARKSPINDLE_UPDATE_FEED_URL")
        ? qEnvironmentVariable("LARKSPINDLE_UPDATE_FEED_URL")
        : QString::fromUtf8(BuildConfig::updateFeedURL);
    // Accepts loosely typed addresses: an absolute path becomes a file URL, while a bare host name
    // gets http and is then refused unless it is a loopback host.
    return QUrl::fromUserInput(text.trimmed());
}

bool Updater::isAcceptableFeedURL(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    if (url.isLocalFile())
        return true;
    return isAcceptableLink(url);
}

std::optional<Updater::FeedEntry> Updater::parseFeed(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    if (!version.isString() || !url.isString())
        return std::nullopt;
    // A version must begin with a number: "1.4.0" is accepted, "v1.4.0" gives a null version
    // number and rejects the whole feed.
    if (QVersionNumber::fromString(version.toString()).isNull())
        return std::nullopt;
    const QUrl link(url.toString(), QUrl::StrictMode);
    if (!isAcceptableLink(link))
        return std::nullopt;
    return FeedEntry{version.toString(), link};
}

void Updater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    // Closed before the request starts, so a second call returns above until finishCheck opens it
    // again.
    setCanCheck(false);

    QNetworkRequest request(m_feedURL);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // In milliseconds. A stalled transfer is aborted and still emits finished, so the updater does
    // not stay blocked.
    request.setTransferTimeout(30'000);
    QNetworkReply *reply = imageNetworkAccessManager()->get(request);
    reply->setParent(this);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

void Updater::finishCheck(QNetworkReply *reply)
{
    reply->deleteLater();
    m_reply = nullptr;

    // The outcome starts as Failed, so the error branches below only add a message.
    CheckResult result;
    result.currentVersion = m_currentVersion;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
        result.errorMessage = tr("The update feed could not be read: %1").arg(reply->errorString());
    } else if (const auto entry = parseFeed(reply->readAll())) {
        result.latestVersion = entry->version;
        result.url = entry->url;
        // Compared number by number, not as text: 1.10.0 is newer than 1.9.0. An equal or older
        // feed version counts as up to date.
        const bool newer = QVersionNumber::fromString(entry->version)
            > QVersionNumber::fromString(m_currentVersion);
        result.outcome = newer ? CheckResult::Outcome::UpdateAvailable : CheckResult::Outcome::UpToDate;
    } else {
        result.errorMessage = tr("The update feed is not valid.");
    }

    // Reopened before the result is announced, so a slot of checkFinished can start the next
    // check.
    setCanCheck(true);
    emit checkFinished(result);
}

void Updater::setCanCheck(bool canCheck)
{
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}
