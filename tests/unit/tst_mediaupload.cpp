// The pure rules of an upload: content types, stored extensions, object paths,
// the row insert body and the size limit of a batch.
#include "components/media/upload/MediaFileIntake.h"
#include "components/media/upload/MediaFileTypes.h"
#include "components/media/upload/MediaInsert.h"
#include "components/media/upload/MediaUploadBatch.h"
#include "components/media/upload/MediaUploadRun.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The bytes are really allocated, so the rows near the size limit take over 400 MB of memory each.
// The content is no image, which does not matter to the batch: it only adds up sizes.
SelectedFile fileOfSize(qint64 bytes)
{
    SelectedFile file;
    file.data = QByteArray(bytes, 'x');
    file.fileExtension = QStringLiteral("png");
    return file;
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    // A new QImage has uninitialized memory, so the pixels are filled before they are saved.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Returns the full path, ready for readFiles. The QFile closes when the function ends, so the
// bytes are on disk before anyone reads them.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    // A failed write ends the whole program. QVERIFY cannot be used in a function that returns a
    // value, and going on would blame the code under test for a missing file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

} // namespace

// Covers an upload from the outside in: reading files, naming and typing them, collecting them in
// a batch and building the row to insert. Nothing is sent over the network.
class MediaUploadTest : public QObject
{
    Q_OBJECT

private slots:
    void contentTypes_data();
    void contentTypes();
    void fileExtensions_data();
    void fileExtensions();
    void objectPath();
    void insertBody_data();
    void insertBody();
    void sizeLimit_data();
    void sizeLimit();
    void summaryAndTitle();
    void removingKeepsOrder();
    void importedFiles();
    void droppedImageData();
};

void MediaUploadTest::contentTypes_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    QTest::newRow("jpg") << "jpg" << "image/jpeg";
    QTest::newRow("jpeg") << "jpeg" << "image/jpeg";
    QTest::newRow("png") << "png" << "image/png";
    QTest::newRow("gif") << "gif" << "image/gif";
    QTest::newRow("webp") << "webp" << "image/webp";
    QTest::newRow("svg") << "svg" << "image/svg+xml";
    QTest::newRow("heic") << "heic" << "image/heic";
    QTest::newRow("heif shares heic") << "heif" << "image/heic";
    QTest::newRow("tiff") << "tiff" << "image/tiff";
    QTest::newRow("tif") << "tif" << "image/tiff";
    QTest::newRow("bmp") << "bmp" << "image/bmp";
    QTest::newRow("capitals") << "TIF" << "image/tiff";
    // Anything not in the table, the empty extension included, falls back to image/jpeg. "pngx"
    // shows that the lookup needs the whole extension and not just its beginning.
    QTest::newRow("unknown") << "xyz" << "image/jpeg";
    QTest::newRow("empty") << "" << "image/jpeg";
    QTest::newRow("no partial match") << "pngx" << "image/jpeg";
}

void MediaUploadTest::contentTypes()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QCOMPARE(MediaFileTypes::mimeType(extension), type);
}

void MediaUploadTest::fileExtensions_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "/tmp/photo.png" << "png";
    QTest::newRow("capitals") << "/tmp/PHOTO.JPEG" << "jpeg";
    QTest::newRow("last suffix only") << "/tmp/archive.tar.TIF" << "tif";
    // A name without a suffix becomes "jpg", and a trailing dot counts as no suffix.
    QTest::newRow("none") << "/tmp/photo" << "jpg";
    QTest::newRow("trailing dot") << "/tmp/photo." << "jpg";
    QTest::newRow("digits") << "/tmp/scan.jp2" << "jp2";
    // A suffix with anything but ASCII letters and digits is replaced by "bin" as a whole, not
    // cleaned up. This keeps characters such as a space, "%" or "?" out of the stored object path.
    QTest::newRow("space") << "/tmp/photo.p ng" << "bin";
    QTest::newRow("percent") << "/tmp/photo.p%2Fng" << "bin";
    QTest::newRow("non-ASCII letter") << "/tmp/photo.pñg" << "bin";
    QTest::newRow("question mark") << "/tmp/photo.png?x" << "bin";
}

void MediaUploadTest::fileExtensions()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QCOMPARE(MediaFileTypes::extensionForFile(fileName), extension);
    QCOMPARE(MediaFileTypes::droppedImageExtension(), QStringLiteral("png"));
}

void MediaUploadTest::objectPath()
{
    // The UUID is given in upper case with braces, but the path has it in lower case without them.
    // The path is the website id, a slash, the milliseconds, a dash, the UUID and the extension.
    const QUuid uuid("{8C1F0E2A-3B4D-4E5F-9A6B-7C8D9E0F1A2B}");
    QCOMPARE(MediaUploadRun::objectPath(7, 1765638000123, uuid, "png"),
             QStringLiteral("7/1765638000123-8c1f0e2a-3b4d-4e5f-9a6b-7c8d9e0f1a2b.png"));

    const QRegularExpression shape("^12/(\\d{13})-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.gif$");
    // The clock is read before and after the calls, so the time inside the first path must lie
    // between the two readings, ends included.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString first = MediaUploadRun::newObjectPath(12, "gif");
    const QString second = MediaUploadRun::newObjectPath(12, "gif");
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QRegularExpressionMatch match = shape.match(first);
    QVERIFY2(match.hasMatch(), qPrintable(first));
    QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
    QVERIFY(shape.match(second).hasMatch());
    QVERIFY(first != second);   // same millisecond or not, the UUID tells them apart
}

void MediaUploadTest::insertBody_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("json");
    // The time is 15:12:43.987 in Los Angeles, which in December is eight hours behind UTC, so it
    // becomes 23:12:43Z. The milliseconds are cut off; rounding would give 44 seconds.
    const QByteArray tail = R"("website_id":3,"created_at":"2026-12-13T23:12:43Z"})";
    // Unlike the edit payload, which writes null for an empty text, a new row leaves the key out.
    QTest::newRow("both empty: keys left out") << "" << "" << QByteArray(R"({"filename":"3/a.png",)") + tail;
    QTest::newRow("a space is kept") << " " << " "
                                     << QByteArray(R"({"filename":"3/a.png","caption":" ","description":" ",)") + tail;
    QTest::newRow("caption only") << "Sunset" << ""
                                  << QByteArray(R"({"filename":"3/a.png","caption":"Sunset",)") + tail;
    QTest::newRow("description only") << "" << "Over the bay"
                                      << QByteArray(R"({"filename":"3/a.png","description":"Over the bay",)") + tail;
}

void MediaUploadTest::insertBody()
{
    QFETCH(QString, caption);
    QFETCH(QString, description);
    QFETCH(QByteArray, json);
    // A local time with milliseconds: written in UTC, whole seconds, with "Z".
    const QDateTime local(QDate(2026, 12, 13), QTime(15, 12, 43, 987), QTimeZone("America/Los_Angeles"));
    const MediaInsert insert = MediaInsert::make("3/a.png", caption, description, 3, local);
    const QJsonObject encoded = encodeRecord(insert);
    // QJsonObject sorts its keys, so the bytes do not line up with the expected text, which starts
    // with filename. Equal length and equal objects are compared instead, and neither depends on
    // the order.
    QCOMPARE(QJsonDocument(encoded).toJson(QJsonDocument::Compact).size(), json.size());
    QCOMPARE(encoded, QJsonDocument::fromJson(json).object());
    QVERIFY(!encoded.contains("id"));
    QVERIFY(!encoded.contains("uploaded_by_user_id"));
}

void MediaUploadTest::sizeLimit_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QList<qint64>{} << false << QString();
    // 405 × 1048576 is 424673280, and a total of exactly that much still passes. 410000000 bytes
    // are more than 405 decimal megabytes but also below the limit.
    QTest::newRow("exactly the limit") << QList<qint64>{424673280} << false << QString();
    QTest::newRow("405 decimal MB is within") << QList<qint64>{410000000} << false << QString();
    // 424673000 + 281 is 424673281, one byte too many. Neither file is over by itself, so the sum
    // is what counts. The message gives the total in units of 1000000 bytes, 424.67 rounded to
    // 425.
    QTest::newRow("one byte over, split over files")
        << QList<qint64>{424673000, 281} << true
        << "Total upload size (425 MB) exceeds 405 MB limit. Please select fewer or smaller files.";
}

void MediaUploadTest::sizeLimit()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, over);
    QFETCH(QString, message);
    MediaUploadBatch batch;
    for (qint64 size : sizes)
        batch.append(fileOfSize(size));
    QCOMPARE(batch.isOverLimit(), over);
    // value_or makes a missing message equal to the empty text in the column. The next check then
    // makes sure it is really absent and not just empty.
    QCOMPARE(batch.sizeLimitMessage().value_or(QString()), message);
    QCOMPARE(batch.sizeLimitMessage().has_value(), over);
}

void MediaUploadTest::summaryAndTitle()
{
    MediaUploadBatch batch;
    QCOMPARE(batch.uploadButtonTitle(), QStringLiteral("Upload"));
    batch.append(fileOfSize(1048576));
    // Sizes are shown in decimal megabytes with one decimal: 1048576 bytes are 1.048576 MB and
    // read 1.0 MB.
    QCOMPARE(batch.summary(), QStringLiteral("1 image selected (1.0 MB)"));
    QCOMPARE(batch.uploadButtonTitle(), QStringLiteral("Upload"));

    MediaUploadBatch three;
    three.append(fileOfSize(1000000));
    three.append(fileOfSize(1000000));
    three.append(fileOfSize(500000));
    QCOMPARE(three.summary(), QStringLiteral("3 images selected (2.5 MB)"));
    // The button names a count only for several files; with none or one it just says "Upload".
    QCOMPARE(three.uploadButtonTitle(), QStringLiteral("Upload 3 Images"));

    MediaUploadBatch exact;
    exact.append(fileOfSize(424673280));
    QCOMPARE(exact.summary(), QStringLiteral("1 image selected (424.7 MB)"));
}

void MediaUploadTest::removingKeepsOrder()
{
    MediaUploadBatch batch;
    for (int i = 0; i < 4; ++i) {
        SelectedFile file = fileOfSize(i + 1);
        // The captions "0" to "3" record the original positions, so the order can be read off
        // after files are removed.
        file.caption = QString::number(i);
        batch.append(file);
    }
    // Both ids are taken before anything is removed. After the first removal the positions shift,
    // and at(2) would be the file with caption "3".
    const QUuid first = batch.files().at(0).id;
    const QUuid third = batch.files().at(2).id;
    batch.removeFile(first);
    QCOMPARE(batch.files().size(), 3);
    QCOMPARE(batch.files().at(0).caption, QStringLiteral("1"));
    // The random UUID belongs to no file in the batch and is ignored, while the known id beside it
    // is still removed. That leaves captions 1 and 3.
    batch.removeFiles({third, QUuid::createUuid()});
    QStringList captions;
    for (const SelectedFile &file : batch.files())
        captions << file.caption;
    QCOMPARE(captions, (QStringList{"1", "3"}));
}

void MediaUploadTest::importedFiles()
{
    QTemporaryDir dir;
    const QByteArray png = pngBytes();
    // Three of the five paths hold a readable image. The other two must not stop the files that
    // come after them.
    const QStringList paths{
        writeFile(dir, "Photo.PNG", png),
        dir.filePath("missing.png"),                    // cannot be read
        writeFile(dir, "notes.png", "just some text"),  // no image: left out, and said so
        writeFile(dir, "scan", png),                    // no extension
        writeFile(dir, "odd.p-g", png),
    };

    const MediaFileIntake::Result result = MediaFileIntake::readFiles(paths);

    QCOMPARE(result.files.size(), 3);
    // The files keep the order of the paths. The extension comes from the name alone: all three
    // hold the same PNG bytes, yet "scan" gets jpg and "odd.p-g" gets bin.
    QCOMPARE(result.files[0].fileExtension, QStringLiteral("png"));
    QCOMPARE(result.files[1].fileExtension, QStringLiteral("jpg"));
    QCOMPARE(result.files[2].fileExtension, QStringLiteral("bin"));
    for (const SelectedFile &file : result.files) {
        QCOMPARE(file.data, png);   // bytes kept as read
        QVERIFY(!file.preview.isNull());
        QVERIFY(file.caption.isEmpty() && file.description.isEmpty());
    }
    QVERIFY(result.files[0].id != result.files[1].id);
    QVERIFY(result.errorMessage);
    // Every file left out is named, each with its reason.
    const QStringList problems = result.errorMessage->split(QLatin1Char('\n'));
    QCOMPARE(problems.size(), 2);
    // Only the beginning is compared, since the reason after the colon is left open here. The
    // message for the text file is fixed in full.
    QVERIFY2(problems[0].startsWith("The file “missing.png” couldn’t be opened: "), qPrintable(problems[0]));
    QCOMPARE(problems[1], QStringLiteral("“notes.png” was skipped: it is not an image that can be read here."));

    // The same file twice is two entries.
    const MediaFileIntake::Result twice = MediaFileIntake::readFiles({paths[0], paths[0]});
    QCOMPARE(twice.files.size(), 2);
    QVERIFY(!twice.errorMessage);
}

void MediaUploadTest::droppedImageData()
{
    // Dropped data has no file name, so the extension is the fixed "png" from
    // droppedImageExtension. Bytes that do not decode as an image, or no bytes at all, give no
    // file.
    const std::optional<SelectedFile> dropped = MediaFileIntake::fromImageData(pngBytes());
    QVERIFY(dropped);
    QCOMPARE(dropped->fileExtension, QStringLiteral("png"));
    QVERIFY(!MediaFileIntake::fromImageData("plain text"));
    QVERIFY(!MediaFileIntake::fromImageData({}));
}

QTEST_GUILESS_MAIN(MediaUploadTest)
#include "tst_mediaupload.moc"
