#include "platform/ImageCache.h"


ImageCache::ImageCache(qsizetype capacityBytes)
    : m_images(capacityBytes)
{
}

ImageCache &ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

std::optional<QImage> ImageCache::find(const QUrl &url, const ImageDecoding::Shown &shown) const
{
    if (const QImage *image = m_images.object(Key{url, shown}))
        return *image;
    return std::nullopt;
}

void ImageCache::insert(const QUrl &url, const QImage &image, const ImageDecoding::Shown &shown)
{
    // The cost is the decoded size; an image larger than the whole cache is
    // simply not kept (QCache refuses it).
    m_images.insert(Key{url, shown}, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

void ImageCache::clear()
{
    m_images.clear();
}

qsizetype ImageCache::capacityBytes() const
{
    return m_images.maxCost();
}

qsizetype ImageCache::usedBytes() const
{
    return m_images.totalCost();
}
