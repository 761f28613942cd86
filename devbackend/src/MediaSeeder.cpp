/*
 * Walks the media rows in id order and draws a generated picture wherever the file a row names
 * does not exist yet. Files already there are left alone, so a repeated run only fills gaps.
 */
#include "MediaSeeder.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <filesystem>

namespace {

// The random generator is seeded from the id alone, so a row gets the same picture when its file
// is drawn again. Ids 1, 4 and 7 give square ones.
QImage drawPicture(qint64 id)
{
    // Landscape pictures, a square one for every third row (profile pictures look better so).
    const QSize size = id % 3 == 1 ? QSize(800, 800) : QSize(1200, 800);
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(quint32(id) * 2654435761u);
    const QColor a = QColor::fromHsv(int(random.bounded(360)), 120 + int(random.bounded(100)), 200);
    // The second colour lies 140 degrees further round the hue circle, wrapped at 360: hue 300
    // gives 80.
    const QColor b = QColor::fromHsv((a.hue() + 140) % 360, 160, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    p.fillRect(image.rect(), gradient);
    for (int i = 0; i < 6; ++i) {
        QColor c = QColor::fromHsv(int(random.bounded(360)), 90, 250, 110);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        const int r = 60 + int(random.bounded(180));
        p.drawEllipse(QPoint(int(random.bounded(size.width())), int(random.bounded(size.height()))), r, r);
    }
    // A white bar in the middle marks the centre, which shows whether a crop kept it.
    p.fillRect(QRect(size.width() / 2 - 20, size.height() / 2 - 20, 40, 40), Qt::white);
    return image;
}

} // namespace

int MediaSeeder::fillMissing(DatabasePool::Connection &conn, const StorageHandler &storage)
{
    const SqlRows rows = conn.exec("SELECT id, filename FROM public.media ORDER BY id");
    int drawn = 0;
    for (const auto &row : rows.rows) {
        const qint64 id = row[0].value_or("0").toLongLong();
        const QString name = QString::fromUtf8(row[1].value_or(QByteArray()));
        const auto file = storage.fileFor(name.split('/'));
        // A name that storage maps to no path is skipped just like a file that exists.
        if (!file || std::filesystem::exists(*file))
            continue;
        std::filesystem::create_directories(file->parent_path());
        const bool png = name.endsWith(".png", Qt::CaseInsensitive);
        // Only a successful save is counted; a failed one does not stop the remaining rows.
        if (drawPicture(id).save(QString::fromStdString(file->string()), png ? "PNG" : "JPEG", 85))
            ++drawn;
    }
    return drawn;
}
