#include "components/media/upload/MediaFileIntake.h"
#include "platform/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray encoded(const QSize &size, const char *format, QImageIOHandler::Transformations turn = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    if (!writer.write(image))
        qFatal("cannot encode %s", format);
    return buffer.data();
}

// While alive, Qt refuses to allocate any decoded image of more than 1 MB,
// so a reader that unpacks a large picture whole before shrinking it fails.
struct SmallAllocations
{
    SmallAllocations()
    {
        ImageDecoding::decode(encoded(QSize(1, 1), "PNG"));   // the bound is raised once, first
        QImageReader::setAllocationLimit(1);
    }
    ~SmallAllocations() { QImageReader::setAllocationLimit(m_kept); }
    int m_kept = QImageReader::allocationLimit();
};

} // namespace

// Pictures that are only looked at are decoded at the size they are shown,
// by the reader itself, and a file chosen for upload keeps its bytes and only
// a small preview.
class ImageDecodingTest : public QObject
{
    Q_OBJECT
private slots:
    void decodedAtTheShownSize_data()
    {
        QTest::addColumn<QSize>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("PNG filling a square") << QSize(4000, 2000) << QByteArray("PNG") << false << QSize(160, 160)
                                              << false << QSize(320, 160);
        QTest::newRow("PNG fitting a wide box") << QSize(4000, 2000) << QByteArray("PNG") << false << QSize(747, 420)
                                                << true << QSize(747, 373);
        QTest::newRow("JPEG filling a square") << QSize(3000, 4000) << QByteArray("JPEG") << false << QSize(120, 120)
                                               << false << QSize(120, 160);
        // Shown upright (200 × 400): the box is for the upright picture.
        QTest::newRow("JPEG stored on its side") << QSize(400, 200) << QByteArray("JPEG") << true << QSize(100, 50)
                                                 << false << QSize(100, 200);
        QTest::newRow("smaller than the box: as it is") << QSize(100, 60) << QByteArray("PNG") << false
                                                        << QSize(480, 480) << false << QSize(100, 60);
        QTest::newRow("no box: as it is") << QSize(300, 200) << QByteArray("PNG") << false << QSize() << false
                                          << QSize(300, 200);
        QTest::newRow("a line thinner than a pixel stays one") << QSize(3000, 2) << QByteArray("PNG") << false
                                                               << QSize(100, 100) << true << QSize(100, 1);
    }

    void decodedAtTheShownSize()
    {
        QFETCH(QSize, file);
        QFETCH(QByteArray, format);
        QFETCH(bool, turned);
        QFETCH(QSize, box);
        QFETCH(bool, fits);
        QFETCH(QSize, decoded);
        const QByteArray bytes =
            encoded(file, format.constData(), turned ? QImageIOHandler::TransformationRotate90
                                                     : QImageIOHandler::TransformationNone);
        const ImageDecoding::Shown shown{box, fits ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding};
        const ImageDecoding::Result result = ImageDecoding::decode(bytes, true, shown);
        QCOMPARE(result.image.size(), decoded);
    }

    // The picture is never unpacked whole: with Qt allowed 1 MB a picture,
    // a 40-megabyte one still decodes at the shown size, in the formats
    // whose readers scale while they read.
    void neverUnpackedWhole_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("JPEG") << QByteArray("JPEG");
    }

    void neverUnpackedWhole()
    {
        QFETCH(QByteArray, format);
        const QByteArray bytes = encoded(QSize(5000, 2000), format.constData());
        const SmallAllocations small;
        QVERIFY(ImageDecoding::decode(bytes).image.isNull());   // whole, it is refused
        const ImageDecoding::Result shown = ImageDecoding::decode(bytes, true, ImageDecoding::filling(QSize(80, 80), 2));
        QCOMPARE(shown.image.size(), QSize(400, 160));
    }

    // A file chosen for upload keeps its bytes as read, and of the picture
    // only a preview filling the row's square: never the whole picture.
    void uploadKeepsBytesAndAPreviewOnly()
    {
        QTemporaryDir dir;
        const QByteArray bytes = encoded(QSize(4800, 3200), "JPEG");
        QFile file(dir.filePath(QStringLiteral("photo.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const SmallAllocations small;
        const MediaFileIntake::Result read = MediaFileIntake::readFiles({file.fileName()});
        QVERIFY2(!read.errorMessage, qPrintable(read.errorMessage.value_or(QString())));
        QCOMPARE(read.files.size(), 1);
        QCOMPARE(read.files[0].data, bytes);
        QCOMPARE(read.files[0].preview.size(), QSize(240, 160));

        const std::optional<SelectedFile> dropped = MediaFileIntake::fromImageData(encoded(QSize(3000, 3000), "PNG"));
        QVERIFY(dropped);
        QCOMPARE(dropped->preview.size(), QSize(MediaFileIntake::previewSide, MediaFileIntake::previewSide));
    }
};

QTEST_GUILESS_MAIN(ImageDecodingTest)
#include "tst_imagedecoding.moc"
