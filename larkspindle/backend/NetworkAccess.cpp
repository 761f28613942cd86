/*
 * Builds the network manager on demand as a child of the application object and gives it a disk
 * cache.
 */
#include "backend/NetworkAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QStandardPaths>

QNetworkAccessManager *sharedNetworkAccessManager()
{
    // Becomes null when the application object deletes its child, so no later call gets a dangling
    // pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        Q_ASSERT(QCoreApplication::instance());
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("network")));
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        manager->setCache(cache);
    }
    return manager;
}
