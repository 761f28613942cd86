#include "models/MediaURLs.h"

#include "backend/BackendError.h"
#include "models/BackendConfig.h"

#include <QHash>
#include <QStringList>

namespace MediaURLs {

namespace {

// Empty when a segment is "." or "..": URLs cannot keep those as names, and a server
// resolving them would leave the bucket.
std::optional<QString> encodedObjectName(const QString &objectName)
{
    QStringList segments = objectName.split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return segments.join(QLatin1Char('/'));
}

std::optional<QUrl> formedFileURL(const QUrl &projectURL, const char *prefix, const QString &objectName,
                                  const char *query)
{
    const std::optional<QString> name = encodedObjectName(objectName);
    if (!name || !projectURL.isValid() || projectURL.isRelative())
        return std::nullopt;
    QString base = projectURL.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QLatin1String(prefix) + *name + QLatin1String(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// A list forms the addresses of its rows' pictures each time it measures or
// paints them: the thread keeps those it formed, for the project they were formed for.
std::optional<QUrl> fileURL(const QUrl &projectURL, const char *prefix, const QString &objectName, const char *query)
{
    struct Formed
    {
        QUrl projectURL;
        QHash<QString, std::optional<QUrl>> byKey;
    };
    thread_local Formed formed;
    if (formed.projectURL != projectURL || formed.byKey.size() > 4096) {
        formed.projectURL = projectURL;
        formed.byKey.clear();
    }
    const QString key = QLatin1String(prefix) + objectName + QLatin1String(query);
    auto found = formed.byKey.constFind(key);
    if (found == formed.byKey.cend())
        found = formed.byKey.insert(key, formedFileURL(projectURL, prefix, objectName, query));
    return *found;
}

} // namespace

std::optional<QUrl> publicURL(const QUrl &projectURL, const QString &objectName)
{
    return fileURL(projectURL, "/storage/v1/object/public/media/", objectName, "");
}

std::optional<QUrl> thumbnailURL(const QUrl &projectURL, const QString &objectName)
{
    return fileURL(projectURL, "/storage/v1/render/image/public/media/", objectName,
                   "?width=240&height=240&resize=cover&quality=80");
}

// A misconfigured project is reported at start; here it only means no address.
static QUrl configuredProjectURL()
{
    try {
        return backendProjectURL();
    } catch (const BackendError &) {
        return {};
    }
}

std::optional<QUrl> publicURL(const QString &objectName)
{
    return publicURL(configuredProjectURL(), objectName);
}

std::optional<QUrl> thumbnailURL(const QString &objectName)
{
    return thumbnailURL(configuredProjectURL(), objectName);
}

} // namespace MediaURLs
