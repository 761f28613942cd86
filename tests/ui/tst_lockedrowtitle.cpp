// A row whose item someone else is editing draws its title at half opacity:
// every covered pixel of the title lies half-way between the title's own
// colour and what the row is painted on, in each palette and on a selected row.
// The pictures command also keeps each row as a picture, free beside locked.
#include "components/list/RowThumbnail.h"
#include "components/list/TextRow.h"
#include "support/ScreenPictures.h"
#include "support/TestMain.h"
#include "support/TestPalettes.h"
#include "views/podcast/PodcastEpisodeListView.h"
#include "views/posts/PostListRow.h"
#include "views/products/ProductListRow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

constexpr QSize rowSize(420, 110);

// A title of solid blocks, an odd number: its middle lies inside one glyph,
// not on the seam between two.
const QString solidTitle = QString(7, QChar(0x2588));

DocumentLock lockOfEli()
{
    DocumentLock lock;
    lock.id = 1;
    lock.documentId = 3;
    lock.lockedByUserId = 2;
    lock.lockedAt = QStringLiteral("2026-03-01T11:00:00.000Z");
    lock.lastHeartbeat = lock.lockedAt;
    DocumentLockUser user;
    user.firstName = QStringLiteral("Eli");
    user.lastName = QStringLiteral("Brook");
    lock.lockedByUser = user;
    return lock;
}

// Paints one row of a kind with `title`, locked or not, on its ground.
using PaintRow = std::function<void(QPainter *, const QRect &, const QPalette &, const QString &title,
                                    const std::optional<DocumentLock> &lock, bool isSelected)>;

// Every kind is a draft, so its badge line shows whether or not it is locked.
PaintRow postRow()
{
    return [](QPainter *painter, const QRect &rect, const QPalette &palette, const QString &title,
              const std::optional<DocumentLock> &lock, bool isSelected) {
        PostListRow row;
        row.post.title = title;
        row.post.draft = true;
        row.post.publishDate = QStringLiteral("2026-03-01T09:00:00Z");
        row.lock = lock;
        row.isSelected = isSelected;
        row.paint(painter, rect, palette, RowThumbnail{}, QImage());
    };
}

PaintRow productRow(ProductListRow::Style style)
{
    return [style](QPainter *painter, const QRect &rect, const QPalette &palette, const QString &title,
                   const std::optional<DocumentLock> &lock, bool isSelected) {
        ProductListRow row;
        row.product.title = title;
        row.product.productType = QStringLiteral("physical");
        row.product.draft = true;
        row.product.priceAmount = 8.5;
        row.product.priceCurrency = QStringLiteral("USD");
        row.lock = lock;
        row.isSelected = isSelected;
        row.style = style;
        row.paint(painter, rect, palette, RowThumbnail{}, QImage());
    };
}

PaintRow episodeRow()
{
    return [](QPainter *painter, const QRect &rect, const QPalette &palette, const QString &title,
              const std::optional<DocumentLock> &lock, bool isSelected) {
        PodcastEpisode episode;
        episode.title = title;
        episode.episodeNumber = 12;
        episode.draft = true;
        episode.publishDate = QStringLiteral("2026-03-01T09:00:00Z");
        PodcastEpisodeListView::row(episode, lock, isSelected, std::nullopt, RowUse::Painting)
            .paint(painter, rect, palette);
    };
}

QImage painted(const PaintRow &paint, const QPalette &palette, const QString &title,
               const std::optional<DocumentLock> &lock, bool isSelected)
{
    QImage image(rowSize, QImage::Format_RGB32);
    image.fill(TextRow::groundColor(palette, isSelected));
    QPainter painter(&image);
    paint(&painter, image.rect(), palette, title, lock, isSelected);
    painter.end();
    return image;
}

// The middle of what `withTitle` paints beyond `without`: a pixel inside the
// title's blocks. An invalid point when the two do not differ.
QPoint titleMiddle(const QImage &withTitle, const QImage &without)
{
    QRect box;
    for (int y = 0; y < withTitle.height(); ++y) {
        for (int x = 0; x < withTitle.width(); ++x) {
            if (withTitle.pixel(x, y) != without.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.isValid() ? box.center() : QPoint(-1, -1);
}

} // namespace

class LockedRowTitleTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAtHalfOpacity_data()
    {
        QTest::addColumn<PaintRow>("paint");
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("selected");
        const std::vector<std::pair<QByteArray, PaintRow>> kinds{
            {"post", postRow()},
            {"product", productRow(ProductListRow::Style::List)},
            {"products screen", productRow(ProductListRow::Style::Catalogue)},
            {"episode", episodeRow()},
        };
        for (const auto &[kind, paint] : kinds) {
            for (const auto &[name, palette] : {std::pair{QByteArray("light"), TestPalettes::light()},
                                                std::pair{QByteArray("dark"), TestPalettes::dark()}}) {
                for (const bool selected : {false, true})
                    QTest::newRow(kind + ", " + name + (selected ? ", selected" : "")) << paint << palette << selected;
            }
        }
    }

    void titleAtHalfOpacity()
    {
        QFETCH(PaintRow, paint);
        QFETCH(QPalette, palette);
        QFETCH(bool, selected);
        const std::optional<DocumentLock> lock = lockOfEli();

        const QImage free = painted(paint, palette, solidTitle, std::nullopt, selected);
        const QImage locked = painted(paint, palette, solidTitle, lock, selected);
        const QPoint freeMiddle = titleMiddle(free, painted(paint, palette, QString(), std::nullopt, selected));
        const QPoint lockedMiddle = titleMiddle(locked, painted(paint, palette, QString(), lock, selected));
        QVERIFY(free.rect().contains(freeMiddle));
        QVERIFY(locked.rect().contains(lockedMiddle));

        const QColor title = free.pixelColor(freeMiddle);
        const QColor ground = TextRow::groundColor(palette, selected);
        const QColor drawn = locked.pixelColor(lockedMiddle);
        // The title is not the ground, so half of it shows.
        QVERIFY(std::abs(title.lightness() - ground.lightness()) > 60);
        const auto half = [](int of, int on) { return (of + on) / 2.0; };
        const QString seen = QStringLiteral("title %1 on %2 drawn %3 when locked")
                                 .arg(title.name(), ground.name(), drawn.name());
        QVERIFY2(std::abs(drawn.red() - half(title.red(), ground.red())) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(drawn.green() - half(title.green(), ground.green())) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(drawn.blue() - half(title.blue(), ground.blue())) <= 2, qPrintable(seen));

    }

    void picturesOfTheRows_data()
    {
        titleAtHalfOpacity_data();
    }

    // Each row as a person sees it, free beside locked.
    void picturesOfTheRows()
    {
        QFETCH(PaintRow, paint);
        QFETCH(QPalette, palette);
        QFETCH(bool, selected);
        QImage pair(rowSize.width() * 2, rowSize.height(), QImage::Format_RGB32);
        QPainter painter(&pair);
        const QString words = QStringLiteral("Spring menu is here");
        painter.drawImage(0, 0, painted(paint, palette, words, std::nullopt, selected));
        painter.drawImage(rowSize.width(), 0, painted(paint, palette, words, lockOfEli(), selected));
        painter.end();
        QLabel view;
        view.setPixmap(QPixmap::fromImage(pair));
        view.resize(pair.size());
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        tag.replace(QStringLiteral(", "), QStringLiteral("-")).replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(ScreenPictures::save(view, QStringLiteral("locked-row-%1.png").arg(tag)));
    }
};

LARKSPINDLE_TEST_MAIN(LockedRowTitleTest)
#include "tst_lockedrowtitle.moc"
