#include "platform/ImageNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr qint64 diskCacheBytes = 209'715'200;
}

QNetworkAccessManager *imageNetworkAccessManager()
{
    // Owned by the application object so it is destroyed on the GUI thread
    // before Qt shuts down.
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(network);
        cache->setCacheDirectory(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                     .filePath(QStringLiteral("network")));
        cache->setMaximumCacheSize(diskCacheBytes);
        network->setCache(cache);
    }
    return network;
}
