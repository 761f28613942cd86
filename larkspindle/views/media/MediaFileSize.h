#pragma once

#include "models/Media.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QNetworkAccessManager;

// A media file's size, learned from a HEAD request on its public address so
// no file body is transferred.
class MediaFileSize
{
public:
    // The size in an answer: only a 2xx status with a Content-Length of an
    // optional sign and decimal digits, nothing else, within 64 bits.
    static std::optional<qint64> fromAnswer(int httpStatus, const std::optional<QByteArray> &contentLength);
    // Decimal units, as file sizes are shown: "2.4 MB".
    static QString formatted(qint64 bytes);

    // The formatted size, or none when it cannot be learned (nothing is
    // reported). No key or token is sent: the address is public.
    static QCoro::Task<std::optional<QString>> fetch(QNetworkAccessManager *network, Media media);
};
