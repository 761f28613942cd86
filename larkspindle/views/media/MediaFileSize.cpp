/*
 * Asks a server for the headers of a media file and turns the stated length into display text. The
 * path is fetch(), which waits for the reply, then fromAnswer(), which judges status and length,
 * then formatted(). A failure at one of these checks ends as an empty optional, so callers get no
 * reason.
 */
#include "views/media/MediaFileSize.h"

#include <QCoro/QCoroNetworkReply>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <memory>

std::optional<qint64> MediaFileSize::fromAnswer(int httpStatus, const std::optional<QByteArray> &contentLength)
{
    if (httpStatus < 200 || httpStatus > 299 || !contentLength)
        return std::nullopt;
    // Static, so the pattern is compiled once and shared by later calls.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = QString::fromLatin1(*contentLength);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on length, so ok catches overflow: 9223372036854775808, one past
    // the largest qint64, gives none.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString MediaFileSize::formatted(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QCoro::Task<std::optional<QString>> MediaFileSize::fetch(QNetworkAccessManager *network, Media media)
{
    const std::optional<QUrl> url = media.publicURL();
    if (!url || !network)
        co_return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(60000);
    // The manager parents the reply; it is deleted later, after we are done with it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network->head(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes 1 to 99 are transport errors, such as a cancelled or timed-out request. A 404 is error
    // 203, so it passes here and fromAnswer() refuses it by its status.
    if (!status.isValid() || (reply->error() > QNetworkReply::NoError && reply->error() < 100))
        co_return std::nullopt;
    const std::optional<QByteArray> length =
        reply->hasRawHeader("Content-Length") ? std::optional<QByteArray>(reply->rawHeader("Content-Length")) : std::nullopt;
    const std::optional<qint64> size = fromAnswer(status.toInt(), length);
    if (!size)
        co_return std::nullopt;
    co_return formatted(*size);
}
