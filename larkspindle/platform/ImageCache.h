#pragma once

#include "platform/ImageDecoding.h"

#include <QCache>
#include <QImage>
#include <QUrl>

#include <optional>

// Decoded images shared by every RemoteImage of the process, keyed by URL and
// the size they are shown at, so that a list scrolled back and forth does not
// download or decode again.
class ImageCache
{
public:
    static constexpr qsizetype defaultCapacityBytes = 52'428'800;

    explicit ImageCache(qsizetype capacityBytes = defaultCapacityBytes);

    static ImageCache &shared();

    std::optional<QImage> find(const QUrl &url, const ImageDecoding::Shown &shown = {}) const;
    void insert(const QUrl &url, const QImage &image, const ImageDecoding::Shown &shown = {});
    void clear();

    qsizetype capacityBytes() const;
    qsizetype usedBytes() const;

private:
    struct Key
    {
        QUrl url;
        ImageDecoding::Shown shown;
        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.url, key.shown.box.width(), key.shown.box.height(), int(key.shown.mode));
        }
    };
    QCache<Key, QImage> m_images;
};
