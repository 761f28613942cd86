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

// Search of the list: `lowerSearch` (already lower-cased, not empty) within the
// lower-cased title, or else within the lower-cased excerpt.
bool matches(const Post &post, const QString &lowerSearch);

} // namespace PostListQueries
