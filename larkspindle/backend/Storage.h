#pragma once

#include "backend/BackendRequest.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

class BackendClient;


// Files in the storage bucket "media".
class Storage : public QObject
{
    Q_OBJECT

public:
    explicit Storage(BackendClient *client);

    // Stores bytes at a new path (an existing path is refused, never
    // overwritten), cached by readers for an hour.
    QCoro::Task<void> upload(const QString &path, const QByteArray &bytes, const QString &contentType);
    QCoro::Task<void> remove(const QStringList &paths);

    // The requests as they are sent, for tests. Throw BackendError for a
    // path that is empty or has empty, "." or ".." segments.
    BackendRequest uploadRequest(const QString &path, const QByteArray &bytes, const QString &contentType) const;
    BackendRequest removeRequest(const QStringList &paths) const;

    static constexpr const char *bucket = "media";

private:
    BackendClient *m_client;
};
