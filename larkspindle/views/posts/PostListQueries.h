#pragma once

#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/Post.h"
#include "models/Tag.h"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The reads behind a website's post list. Each throws the backend's error.
namespace PostListQueries {

// Every post of the website, newest publish date first.
QCoro::Task<QList<Post>> posts(BackendClient &client, qint64 websiteId);
// One post re-read by id; none when it is gone.
QCoro::Task<std::optional<Post>> post(BackendClient &client, qint64 postId);
QCoro::Task<QList<Media>> media(BackendClient &client, QList<qint64> mediaIds);
QCoro::Task<QList<PostTag>> tagLinks(BackendClient &client, QList<qint64> postIds);
// Locks of the posts whose heartbeat is at most 180 seconds older than `now`.
QCoro::Task<QList<DocumentLock>> liveLocks(BackendClient &client, qint64 websiteId, QList<qint64> postIds,
                                           QDateTime now);

// A lock is live while its heartbeat is at or after this text: `now` minus
// 180 seconds in UTC, whole seconds (2024-05-01T09:27:00Z).
QString lockCutoffText(const QDateTime &now);

// Search of the list: `lowerSearch` (already lower-cased, not empty) within the
// lower-cased title, or else within the lower-cased excerpt.
bool matches(const Post &post, const QString &lowerSearch);

} // namespace PostListQueries
