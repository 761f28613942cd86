#pragma once

#include "backend/BackendClient.h"
#include "models/Website.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <memory>

// Rows and requests of the local backend for the post list tests.
namespace PostFixtures {

std::unique_ptr<BackendClient> serviceClient();
// A client of its own, signed in with a code from the test mailbox.
std::unique_ptr<BackendClient> signedInClient(const QString &email);

Website website(BackendClient &client, qint64 id);

// Inserts with the service key and returns the new rows' ids in order.
QList<qint64> insert(const QString &table, const QJsonArray &rows);
// Replaces every post lock (the seed holds a stale one) with `rows`.
void setPostLocks(const QJsonArray &rows);
// A post of `websiteId` (author 1) with the given title and publish date.
QJsonObject postRow(qint64 websiteId, const QString &title, const QString &publishDate);
// A lock of post `postId` on website `websiteId`, held by `userId`, whose
// heartbeat is `ageSeconds` old.
QJsonObject lockRow(qint64 websiteId, qint64 postId, qint64 userId, int ageSeconds);

// Logged GET requests of a REST table or storage path, in order, each as its
// decoded query.
QList<QUrlQuery> getsOf(const QString &path);

// "in.(1,2,3)": the in-list filter of these ids.
QString idList(const QList<qint64> &ids);
// The ids that the logged in-list reads of `path` asked for in `column`, in
// order, when they took more than one request and every address stayed
// within 8 KB; empty otherwise.
QList<qint64> idsAskedInBatches(const QString &path, const QString &column);

} // namespace PostFixtures
