// The single-use tile and preview widgets: which address they load, SVG files
// never loaded, failures shown as such, and a selection that changes colours only.
#include "platform/Theme.h"
#include "views/media/MediaPreview.h"
#include "views/media/MediaThumbnail.h"
#include "views/media/MediaThumbnailPainter.h"

#include <QtTest>

namespace {

using Url = std::optional<QUrl>;
using Kind = MediaThumbnailPainter::Content::Kind;

// Nothing listens there: a load fails at once.
const QUrl file(QStringLiteral("http://127.0.0.1:9/storage/v1/object/public/media/1/a.png"));
const QUrl thumbnail(QStringLiteral("http://127.0.0.1:9/storage/v1/render/image/public/media/1/a.png?width=240"));

} // namespace

class MediaThumbnailTest : public QObject
{
    Q_OBJECT

private slots:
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
