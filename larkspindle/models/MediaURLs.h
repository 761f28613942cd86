#pragma once

// Addresses of files in the storage bucket `media`. The object name is
// percent-encoded segment by segment, so its slashes stay path separators while a
// space, "?" or "#" in a name stays part of the name. A name with a "." or ".."
// segment has no URL.

#include <QString>
#include <QUrl>

#include <optional>

namespace MediaURLs {

// <base>/storage/v1/object/public/media/<name>
std::optional<QUrl> publicURL(const QUrl &projectURL, const QString &objectName);

// <base>/storage/v1/render/image/public/media/<name>?width=240&height=240&resize=cover&quality=80
std::optional<QUrl> thumbnailURL(const QUrl &projectURL, const QString &objectName);

// The same under the configured backend project.
std::optional<QUrl> publicURL(const QString &objectName);
std::optional<QUrl> thumbnailURL(const QString &objectName);

} // namespace MediaURLs
