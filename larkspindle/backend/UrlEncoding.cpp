/*
 * Percent-encodes text for URLs; objectPath keeps the slashes, so "a b/c?d" becomes "a%20b/c%3Fd".
 */
#include "backend/UrlEncoding.h"

#include <QUrl>

namespace UrlEncoding {

QString component(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString objectPath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = component(segment);
    return segments.join(QLatin1Char('/'));
}

}
