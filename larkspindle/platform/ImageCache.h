#pragma once

#include <QCache>
#include <QImage>
#include <QUrl>

#include <optional>

// Decoded images shared by every RemoteImage of the process, keyed by URL, so
// that a list scrolled back and forth does not download or decode again.
class ImageCache
{
public:
    static constexpr qsizetype defaultCapacityBytes = 52'428'800;

    explicit ImageCache(qsizetype capacityBytes = defaultCapacityBytes);

    static ImageCache &shared();

    std::optional<QImage> find(const QUrl &url) const;
    void insert(const QUrl &url, const QImage &image);
    void clear();

    qsizetype capacityBytes() const;
    qsizetype usedBytes() const;

private:
    QCache<QUrl, QImage> m_images;
};
