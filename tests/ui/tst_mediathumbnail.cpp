// The single-use tile and preview widgets: which address they load, SVG files
// never loaded, failures shown as such, and a selection that changes colours
// only; pictures too large for the image cache, and downloads that stall.
#include "platform/ImageCache.h"
#include "platform/Theme.h"
#include "components/media/images/ImageFade.h"
#include "components/media/images/MediaPreview.h"
#include "components/media/images/MediaThumbnail.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

using Url = std::optional<QUrl>;
using Kind = MediaThumbnailPainter::Content::Kind;

// Nothing listens there: a load fails at once.
const QUrl file(QStringLiteral("http://127.0.0.1:9/storage/v1/object/public/media/1/a.png"));
const QUrl thumbnail(QStringLiteral("http://127.0.0.1:9/storage/v1/render/image/public/media/1/a.png?width=240"));

// The largest difference of one colour channel between `a` and `b` inside `area` (in pixels).
int largestDifference(const QImage &a, const QImage &b, const QRect &area)
{
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

class MediaThumbnailTest : public QObject
{
    Q_OBJECT

private slots:
    // The spinner turns with the clock: held at one instant, two drawings of it compare.
    void initTestCase()
    {
        MediaThumbnailPainter::setClock([] { return qint64(1'700'000'000'123); });
    }

    void cleanupTestCase()
    {
        MediaThumbnailPainter::setClock({});
    }

    void loadsThumbnailFirst_data()
    {
        QTest::addColumn<Url>("url");
        QTest::addColumn<Url>("thumbnailURL");
        QTest::addColumn<bool>("isSVG");
        QTest::addColumn<Url>("loaded");
        QTest::newRow("both: only the thumbnail") << Url(file) << Url(thumbnail) << false << Url(thumbnail);
        QTest::newRow("no thumbnail: the file") << Url(file) << Url() << false << Url(file);
        QTest::newRow("SVG: nothing") << Url(file) << Url(thumbnail) << true << Url();
        QTest::newRow("no address") << Url() << Url() << false << Url();
    }

    void loadsThumbnailFirst()
    {
        QFETCH(Url, url);
        QFETCH(Url, thumbnailURL);
        QFETCH(bool, isSVG);
        QFETCH(Url, loaded);
        MediaThumbnail tile;
        tile.setSource(url, thumbnailURL, isSVG);
        QCOMPARE(tile.loadedURL(), loaded);
    }

    void previewShowsPlaceholderFailureOrLoading()
    {
        Media svg;
        svg.filename = QStringLiteral("1/Logo.SVG");
        MediaPreview preview(svg);
        QCOMPARE(preview.contentKind(), Kind::SVG);
        QCOMPARE(preview.heightForWidth(320), 180);   // 16:9

        preview.setSource(std::nullopt, false);
        QCOMPARE(preview.contentKind(), Kind::Failure);

        preview.setSource(file, false);
        QCOMPARE(preview.contentKind(), Kind::Loading);
        QTRY_COMPARE(preview.contentKind(), Kind::Failure);
    }

    // What replaces the spinner eases in over 0.2 s, in the widgets and in the
    // image source the grids paint from.
    void arrivalsFadeIn_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qreal>("value");
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("halfway, eased in") << qint64(100) << 0.25;
        QTest::newRow("end") << qint64(200) << 1.0;
        QTest::newRow("long after") << qint64(5000) << 1.0;
    }

    void arrivalsFadeIn()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qreal, value);
        QCOMPARE(ImageFade::valueAfter(elapsedMs), value);
    }

    void failureFadesInOverTheSpinner()
    {
        MediaPreview preview;
        preview.resize(320, 180);
        preview.setSource(file, false);
        QCOMPARE(preview.content().fade, 1.0);   // nothing to fade while loading
        QTRY_COMPARE(preview.contentKind(), Kind::Failure);
        QTRY_COMPARE(preview.content().fade, 1.0);

        ThumbnailImageSource images;
        QList<qreal> fades;   // as views see them when told to repaint
        connect(&images, &ThumbnailImageSource::imageChanged, this,
                [&](const QUrl &url) { fades.append(images.image(url).fade); });
        QCOMPARE(images.image(file).phase, RemoteImage::Phase::Empty);
        QTRY_COMPARE(images.image(file).phase, RemoteImage::Phase::Failure);
        // Views are told until the fade has ended.
        QTRY_VERIFY(!fades.isEmpty() && fades.last() == 1.0);
        QCOMPARE(images.image(file).fade, 1.0);
        QVERIFY(fades.size() > 1);
        QVERIFY(fades.first() < 0.1);   // told at arrival, give or take a millisecond
        QVERIFY(std::is_sorted(fades.begin(), fades.end()));
    }

    // A loading tile copies its spinner from a frame stroked once per angle; the
    // copy must land where stroking it in place would, whatever fraction of a
    // pixel the tile starts at and on a double-density screen.
    void spinnerLandsWhereItsStrokesWould_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("whole pixels") << QPointF(4, 4) << 1.0;
        QTest::newRow("half pixels") << QPointF(4.5, 4.5) << 1.0;
        QTest::newRow("uneven fractions") << QPointF(4.25, 4.75) << 1.0;
        QTest::newRow("double density") << QPointF(4, 4) << 2.0;
        QTest::newRow("double density, quarter pixels") << QPointF(4.25, 4.25) << 2.0;
    }

    void spinnerLandsWhereItsStrokesWould()
    {
        QFETCH(QPointF, origin);
        QFETCH(qreal, ratio);
        const QRectF tile(origin, QSizeF(101, 101));   // an odd side puts the middle between pixels
        const auto paint = [&](bool inPlace) {
            QImage image(QSize(112, 112) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            // Under anything beyond a translation the spinner is stroked in place.
            if (inPlace)
                painter.setTransform(QTransform(1, 1e-9, 1e-9, 1, 0, 0));
            MediaThumbnailPainter::paintTile(&painter, tile, {}, false);
            return image;
        };
        // The spinner's middle, clear of the tile's corners.
        const QRect middle = QRectF(tile.center() - QPointF(16, 16), QSizeF(32, 32)).toAlignedRect();
        const QRect pixels(middle.topLeft() * ratio, middle.size() * ratio);
        QCOMPARE_LE(largestDifference(paint(false), paint(true), pixels), 3);
    }

    // A finished tile fading in over the spinner is drawn without clipping, as
    // it brings its own corners; it must look as the clipped drawing does.
    void finishedTileFadesInAsTheClippedDrawingDoes_data()
    {
        QTest::addColumn<qreal>("fade");
        QTest::newRow("just arrived") << 0.0;
        QTest::newRow("halfway") << 0.5;
        QTest::newRow("nearly done") << 0.9;
    }

    void finishedTileFadesInAsTheClippedDrawingDoes()
    {
        QFETCH(qreal, fade);
        const QRectF tile(4, 4, 100, 100);
        QImage picture(160, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        MediaThumbnailPainter::Content content{Kind::Image,
                                               ThumbnailImageSource::filledTile(picture, QSize(100, 100), 1.0,
                                                                                MediaThumbnailPainter::cornerRadius),
                                               fade, true};
        const auto paint = [&](bool finished) {
            QImage image(QSize(108, 108), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            content.isFinishedTile = finished;
            MediaThumbnailPainter::paintTile(&painter, tile, content, false);
            return image;
        };
        const QImage clipped = paint(false);
        const QImage finished = paint(true);
        // Away from the corners, which the clipped drawing cut twice (the
        // tile's own and the clip's) and so left lighter than the tile ends.
        const int corner = int(MediaThumbnailPainter::cornerRadius);
        for (const QRect &band : {QRect(0, corner + 4, 108, 100 - 2 * corner), QRect(corner + 4, 0, 100 - 2 * corner, 108)})
            QCOMPARE_LE(largestDifference(clipped, finished, band), 3);
    }

    // Pictures larger than the shared image cache are kept at tile size by the
    // source the grids and lists paint from: each is loaded once, however wide,
    // and a camera photo beyond Qt's default decoding limit loads too.
    void picturesLargerThanTheCacheLoadOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("wider than 9:1") << QSize(12000, 1200) << QByteArray("PNG");
        QTest::newRow("45-megapixel photo") << QSize(8256, 5504) << QByteArray("JPEG");
    }

    void picturesLargerThanTheCacheLoadOnce()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
        {
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(path, format.constData()));
            QVERIFY(picture.sizeInBytes() > ImageCache::shared().capacityBytes());
        }
        const QUrl url = QUrl::fromLocalFile(path);

        ThumbnailImageSource images;
        int loadsStarted = 0;
        connect(&images, &ThumbnailImageSource::loadingChanged, this, [&](bool loading) { loadsStarted += loading; });
        // As a view does: whatever changed is painted, that is asked for, again.
        connect(&images, &ThumbnailImageSource::imageChanged, this, [&](const QUrl &changed) { images.image(changed); });
        QCOMPARE(images.image(url).phase, RemoteImage::Phase::Empty);
        QTRY_COMPARE_WITH_TIMEOUT(images.image(url).phase, RemoteImage::Phase::Image, 20000);
        QTRY_COMPARE(images.image(url).fade, 1.0);   // every repaint of its arrival has come

        QVERIFY(!images.isLoading());
        QCOMPARE(loadsStarted, 1);
        QCOMPARE(images.image(url).phase, RemoteImage::Phase::Image);
        const QImage kept = images.image(url).image;
        QVERIFY(qAbs(kept.width() * size.height() - kept.height() * size.width()) <= std::max(size.width(), size.height()));
        QTRY_COMPARE(images.tile(url, QSize(120, 120)).phase, RemoteImage::Phase::Image);
        QCOMPARE(loadsStarted, 1);
    }

    // A picture is decoded at the size it is shown, never larger: the preview
    // at the largest box it grows to (fitted or filled), a grid's or list's
    // source at its largest tile. One address shown at two sizes is kept twice.
    void decodedAtTheSizeShown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.png"));
        {
            QImage picture(4000, 2000, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(path, "PNG"));
        }
        const QUrl url = QUrl::fromLocalFile(path);

        MediaPreview preview;
        preview.setSource(url, false);
        QTRY_COMPARE_WITH_TIMEOUT(preview.contentKind(), Kind::Image, 20000);
        QCOMPARE(preview.content().image.size(), QSize(747, 373));   // fits 16:9 at 420 high
        preview.setContentMode(MediaThumbnailPainter::ContentMode::Fill);
        QTRY_COMPARE_WITH_TIMEOUT(preview.contentKind(), Kind::Image, 20000);
        QTRY_COMPARE(preview.content().image.size(), QSize(840, 420));

        ThumbnailImageSource images;
        QTRY_COMPARE_WITH_TIMEOUT(images.image(url).phase, RemoteImage::Phase::Image, 20000);
        QCOMPARE(images.image(url).image.size(), QSize(960, 480));
    }

    // A two-colour PNG (one bit a pixel, its two colours in a palette, one of
    // them perhaps transparent) is shown in its own colours with its thin
    // strokes smoothed, as a true-colour copy of it would be: never as black
    // dots on white. Through the grid's source: decoded at its size, then tiled.
    void twoColourPicturesKeepTheirColours_data()
    {
        QTest::addColumn<QRgb>("ground");
        QTest::addColumn<QRgb>("strokes");
        QTest::addColumn<QSize>("size");
        // Larger than the source's decoding box, and no larger (decoded as it is, scaled when tiled).
        for (const QSize size : {QSize(2400, 1600), QSize(480, 320)}) {
            const QByteArray large = size.width() > 480 ? "decoded smaller: " : "decoded as it is: ";
            QTest::addRow("%sblack strokes on white", large.constData()) << qRgb(255, 255, 255) << qRgb(0, 0, 0) << size;
            QTest::addRow("%sred strokes on white", large.constData()) << qRgb(255, 255, 255) << qRgb(200, 0, 0) << size;
            QTest::addRow("%swhite logo on transparent", large.constData()) << qRgba(0, 0, 0, 0) << qRgb(255, 255, 255)
                                                                           << size;
        }
    }

    void twoColourPicturesKeepTheirColours()
    {
        QFETCH(QRgb, ground);
        QFETCH(QRgb, strokes);
        QFETCH(QSize, size);
        QImage picture(size, QImage::Format_Mono);
        picture.setColorTable({ground, strokes});
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, x % 9 < 2 || y % 7 == 0 ? 1 : 0);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("strokes.png"));
        QVERIFY(picture.save(path, "PNG"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(int(saved.read(25).at(24)), 1);   // the file's bit depth

        const QSize side(170, 170);
        ThumbnailImageSource images;
        connect(&images, &ThumbnailImageSource::imageChanged, this, [&](const QUrl &changed) { images.tile(changed, side); });
        const QUrl url = QUrl::fromLocalFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(images.tile(url, side).phase, RemoteImage::Phase::Image, 20000);
        const QImage tile = images.tile(url, side).image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected =
            ThumbnailImageSource::filledTile(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), side, 1.0, 0)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(tile.size(), expected.size());
        QCOMPARE_LE(largestDifference(tile, expected, tile.rect()), 48);
    }

    // A server that takes the request and never answers: the load fails once
    // the download's time limit has passed, instead of spinning for ever.
    void stalledDownloadFails()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const auto restore = qScopeGuard([old = RemoteImage::downloadTimeout()] { RemoteImage::setDownloadTimeout(old); });
        RemoteImage::setDownloadTimeout(std::chrono::milliseconds(500));

        MediaPreview preview;
        preview.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1/storage/v1/object/public/media/1/slow.png")
                                   .arg(silent.serverPort())),
                          false);
        QTRY_VERIFY(silent.hasPendingConnections());
        QCOMPARE(preview.contentKind(), Kind::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(preview.contentKind(), Kind::Failure, 10000);
    }

    void selectionChangesColoursOnly()
    {
        MediaThumbnail tile;
        tile.setSource(std::nullopt, std::nullopt, true);
        tile.resize(120, 120);
        const QSize before = tile.sizeHint();
        const QImage plain = tile.grab().toImage();
        tile.setSelected(true);
        QCOMPARE(tile.sizeHint(), before);
        const QImage selected = tile.grab().toImage();
        // An accent border on the left edge, midway down, and the mark at the top trailing corner.
        const QColor accent = Theme::accent(tile.palette());
        QVERIFY(qAbs(selected.pixelColor(1, 60).hue() - accent.hue()) < 20);
        QVERIFY(plain.pixelColor(1, 60) != selected.pixelColor(1, 60));
        QVERIFY(plain.pixelColor(105, 15) != selected.pixelColor(105, 15));
        // The middle, where the placeholder sits, is the same.
        QCOMPARE(plain.pixelColor(60, 60), selected.pixelColor(60, 60));
    }
};

QTEST_MAIN(MediaThumbnailTest)
#include "tst_mediathumbnail.moc"
