#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSizeF>

#include <array>
#include <utility>

// A transparent pixmap of `size` (device-independent) for a device of
// `devicePixelRatio`, drawn by draw(QPainter &) with antialiasing on: what a
// RecentPixmaps entry is made of.
template<class Draw>
QPixmap drawnPixmap(const QSizeF &size, qreal devicePixelRatio, Draw draw)
{
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return pixmap;
}

// The last few pixmaps of one kind, found by their key: a paint draws dozens
// of tiles or rows from the same one or two, and a key of plain values costs
// no allocation to look up (unlike a QPixmapCache string). The pixmaps live in
// QPixmapCache, which Qt empties with the application.
template<class Key, int Size = 4>
class RecentPixmaps
{
public:
    template<class Make>
    QPixmap find(const Key &key, Make make)
    {
        QPixmap pixmap;
        for (const auto &[entryKey, cached] : m_entries) {
            if (entryKey == key && QPixmapCache::find(cached, &pixmap))
                return pixmap;
        }
        pixmap = make();
        auto &slot = m_entries[m_next];
        m_next = (m_next + 1) % Size;
        QPixmapCache::remove(slot.second);
        slot = {key, QPixmapCache::insert(pixmap)};
        return pixmap;
    }

private:
    std::array<std::pair<Key, QPixmapCache::Key>, Size> m_entries;
    int m_next = 0;
};
