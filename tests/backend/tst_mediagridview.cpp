// The media grid against the local backend's files: column layout, thumbnails
// loaded only for tiles on screen, taps, and SVG files never requested.
#include "components/media/library/MediaGridColumns.h"
#include "components/media/library/MediaGridView.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "platform/ImageCache.h"
#include "support/DevBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The rows come newest first and are decoded into the type that the grid takes.
QList<Media> seededMedia()
{
    QList<Media> media;
    const QJsonArray rows =
        DevBackend::request("GET", "/rest/v1/media?select=*&website_id=eq.1&order=created_at.desc",
                            DevBackend::serviceKey())
            .json()
            .toArray();
    for (const QJsonValue &row : rows)
        media.append(decodeRecord<Media>(row));
    return media;
}

// `count` rows whose files do not exist: every thumbnail fails, which is all
// the loading tests need to count requests.
QList<Media> manyMedia(int count, const QString &extension = QStringLiteral("jpg"))
{
    QList<Media> media;
    for (int i = 0; i < count; ++i) {
        Media item;
        // Ids are 100000 plus the index, so tests can go from a tile to its id and back: tile 2
        // holds 100002.
        item.id = 100000 + i;
        item.websiteId = 1;
        item.createdAt = QStringLiteral("2026-01-01T10:00:00Z");
        // The index is part of the name too, so a logged path tells which tile asked: the last of
        // 2000 rows is grid-test-1999.
        item.filename = QStringLiteral("1/grid-test-%1.%2").arg(i).arg(extension);
        media.append(item);
    }
    return media;
}

// Takes in both the rendered images and the stored originals, so a thumbnail fetched by either
// path is counted.
QStringList thumbnailRequests()
{
    QStringList paths;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QString path = entry["path"].toString();
        if (path.startsWith("/storage/v1/render/image/") || path.startsWith("/storage/v1/object/public/"))
            paths << path;
    }
    return paths;
}

} // namespace

// The tests only read from the backend, so one reset in initTestCase() is enough. What carries
// over between them, the shared image cache and the request log, is cleared by init().
class MediaGridViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void columnsFillTheWidth_data();
    void columnsFillTheWidth();
    void loadsOnlyVisibleThumbnails();
    void showsSeededThumbnails();
    void svgFilesAreNeverRequested();
    void tapsReportTheTile();
    void selectionAndOverlay();
};

void MediaGridViewTest::initTestCase()
{
    DevBackend::url();
    DevBackend::reset();
}

void MediaGridViewTest::init()
{
    // A thumbnail left in the shared cache could be shown without a request, and the request
    // counts would come out too low.
    ImageCache::shared().clear();
    DevBackend::clearRequestLog();
}

// The widths lie on both sides of the 120 pixel minimum of a tile, from less than one column up to
// many.
void MediaGridViewTest::columnsFillTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower than one column") << 100;
    QTest::newRow("one column") << 200;
    QTest::newRow("two columns exactly") << 300;
    QTest::newRow("several") << 700;
    QTest::newRow("wide") << 1500;
}

void MediaGridViewTest::columnsFillTheWidth()
{
    QFETCH(int, width);
    MediaGridView grid;
    grid.resize(width, 600);
    // SVG files need no requests, so this is layout alone. At most 12 tiles of 120 pixels fit into
    // 1500, so 40 rows always fill the first line and tile number `columns` exists.
    grid.setMedia(manyMedia(40, QStringLiteral("svg")));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const int columns = grid.columnCount();
    const int available = grid.viewport()->width() - MediaGridView::columnSpacing;
    QCOMPARE(columns, mediaGridColumns().first().columnCount(available));
    // Every tile keeps the minimum unless even one column does not fit; one more would not fit.
    if (available >= 120)
        QVERIFY(grid.tileWidth() >= 120);
    // With one more column there would be `columns` gaps: for two columns, a third would need 3 x
    // 120 pixels plus two spacings, which must exceed the available width.
    QVERIFY((columns + 1) * 120 + columns * MediaGridView::columnSpacing > available);
    // The first `columns` tiles share a row, the next starts the second one.
    for (int row = 1; row < columns; ++row)
        QCOMPARE(grid.tileRect(row).top(), grid.tileRect(0).top());
    QVERIFY(grid.tileRect(columns).top() >= grid.tileRect(0).bottom() + MediaGridView::rowSpacing);
    // Square tiles, spaced, inside the viewport.
    QCOMPARE(grid.tileRect(0).height(), grid.tileRect(0).width());
    // QRect::right() is left + width - 1, so a gap of n free pixels measures n + 1 here.
    if (columns > 1)
        QVERIFY(grid.tileRect(1).left() - grid.tileRect(0).right() > MediaGridView::columnSpacing - 1);
    QVERIFY(grid.viewport()->rect().contains(grid.tileRect(columns - 1)));
}

void MediaGridViewTest::loadsOnlyVisibleThumbnails()
{
    MediaGridView grid;
    grid.resize(700, 500);
    grid.setMedia(manyMedia(2000));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const qsizetype onScreen = grid.visibleRows().size();
    // The upper bound keeps the next comparison meaningful: far fewer tiles are visible than the
    // 2000 rows.
    QVERIFY(onScreen > 0 && onScreen < 100);
    // Requests leave over time, so the count is polled until it reaches the number of visible
    // tiles.
    QTRY_COMPARE(thumbnailRequests().size(), onScreen);
    for (const QString &path : thumbnailRequests())
        QVERIFY2(path.startsWith("/storage/v1/render/image/public/media/1/grid-test-"), qPrintable(path));

    // The end of the grid: its tiles load, the ones passed by in between do not.
    DevBackend::clearRequestLog();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QTRY_VERIFY(thumbnailRequests().contains("/storage/v1/render/image/public/media/1/grid-test-1999.jpg"));
    // Nothing signals that no further request will come, so late ones for the tiles passed by get
    // a moment to show up before the count is checked.
    QTest::qWait(300);
    QVERIFY(thumbnailRequests().size() <= grid.visibleRows().size());
}

// The grid loads what is on screen, so this works as long as the seeded files fit into 700 x 500
// without scrolling.
void MediaGridViewTest::showsSeededThumbnails()
{
    const QList<Media> media = seededMedia();
    QVERIFY(media.size() >= 3);
    MediaGridView grid;
    grid.resize(700, 500);
    grid.setMedia(media);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (const Media &item : media) {
        const QUrl url = *item.thumbnailURL();
        QTRY_COMPARE(grid.images().image(url).phase, RemoteImage::Phase::Image);
    }
}

void MediaGridViewTest::svgFilesAreNeverRequested()
{
    // Upper case here and lower case in the first row: the extension must be recognised in both.
    QList<Media> media = manyMedia(6, QStringLiteral("SVG"));
    media[0].filename = QStringLiteral("1/logo.svg");
    MediaGridView grid;
    grid.resize(700, 500);
    grid.setMedia(media);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Forces a paint, so the tiles have been drawn before the wait begins. A grid that was never
    // painted might pass without proving anything.
    grid.grab();
    QTest::qWait(200);
    QVERIFY(!grid.images().isLoading());
    QCOMPARE(thumbnailRequests(), QStringList());
}

void MediaGridViewTest::tapsReportTheTile()
{
    MediaGridView grid;
    grid.resize(700, 500);
    grid.setMedia(manyMedia(10, QStringLiteral("svg")));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy taps(&grid, &MediaGridView::itemTapped);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.tileRect(2).center());
    QCOMPARE(taps.size(), 1);
    // takeFirst() also empties the spy, so the next check can expect a count of 0.
    QCOMPARE(taps.takeFirst().first().toLongLong(), 100002);

    // The gap between two rows belongs to no tile.
    const QPoint gap(grid.tileRect(0).center().x(), grid.tileRect(0).bottom() + MediaGridView::rowSpacing / 2);
    // A click in the gap must leave the current tile as it was: the Return key below still reports
    // 100002.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, gap);
    QCOMPARE(taps.size(), 0);

    // The keyboard taps the current tile.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(taps.size(), 1);
    QCOMPARE(taps.takeFirst().first().toLongLong(), 100002);
}

void MediaGridViewTest::selectionAndOverlay()
{
    MediaGridView grid;
    grid.resize(700, 500);
    grid.setMedia(manyMedia(4, QStringLiteral("svg")));
    qint64 selectedId = 100001;
    // The predicate reads selectedId by reference, so the test changes the selection by assigning
    // the variable.
    grid.setSelectionPredicate([&](const Media &media) { return media.id == selectedId; });
    QHash<qint64, bool> overlaid;
    grid.setOverlayPainter([&](QPainter *, const QRect &tile, const Media &media, bool isSelected) {
        // Turns the id back into the row, 100003 into 3, and checks that the painter is handed the
        // same rectangle that tileRect() reports.
        QCOMPARE(tile, grid.tileRect(int(media.id - 100000)));
        overlaid[media.id] = isSelected;
    });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The hash is keyed by id, so four entries mean that each of the four tiles was painted,
    // however often.
    QTRY_COMPARE(overlaid.size(), 4);
    QCOMPARE(overlaid.value(100001), true);
    QCOMPARE(overlaid.value(100000), false);

    selectedId = 100003;
    overlaid.clear();
    // The grid cannot notice that the captured variable changed; this call makes it paint again.
    // The hash was emptied first so that old results do not count.
    grid.selectionChanged();
    QTRY_COMPARE(overlaid.size(), 4);
    QCOMPARE(overlaid.value(100001), false);
    QCOMPARE(overlaid.value(100003), true);

    // The selected tile shows the accent border: a pixel on its edge, midway down.
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect tile = grid.tileRect(3);
    const QColor edge = shot.pixelColor(tile.left() + 1, tile.center().y());
    // Comparing hues with a tolerance lets the border differ from the highlight colour in
    // lightness and saturation.
    QVERIFY2(qAbs(edge.hue() - grid.palette().color(QPalette::Highlight).hue()) < 20,
             qPrintable(edge.name()));
}

QTEST_MAIN(MediaGridViewTest)
#include "tst_mediagridview.moc"
