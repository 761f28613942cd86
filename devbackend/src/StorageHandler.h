#pragma once

#include "DatabasePool.h"
#include "GatewayRequest.h"

#include <QString>
#include <filesystem>

// The `media` bucket under /storage/v1: files live below one data directory
// and no object path can name anything outside it.
class StorageHandler
{
public:
    StorageHandler(DatabasePool &pool, std::filesystem::path root);

    GatewayResponse handle(const GatewayRequest &request, const QStringList &segments);

    // The file of an object path, or nullopt when the path is not a valid object name.
    std::optional<std::filesystem::path> fileFor(const QStringList &objectSegments) const;
    const std::filesystem::path &bucketRoot() const { return m_bucketRoot; }
    void wipe();

    static constexpr qint64 maxObjectSize = 50 * 1024 * 1024;

private:
    GatewayResponse upload(const GatewayRequest &request, const QStringList &path);
    GatewayResponse remove(const GatewayRequest &request);
    GatewayResponse download(const QStringList &path);
    GatewayResponse render(const GatewayRequest &request, const QStringList &path);

    std::filesystem::path checkedFile(const QStringList &objectSegments) const;
    // Whether the caller may write objects of the website named by the path's first segment.
    bool mayWrite(const GatewayRequest &request, const QString &websiteSegment);

    DatabasePool &m_pool;
    std::filesystem::path m_bucketRoot;
};
