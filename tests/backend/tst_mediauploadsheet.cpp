// The upload sheet against the local backend: a batch is stored file by file
// and the last row is reported; a failure keeps the sheet open with what is
// left to store; a window that goes away mid-upload takes nothing down.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/widgets/DialogSheet.h"
#include "models/BackendConfig.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "components/media/upload/MediaUploadFileRow.h"
#include "components/media/upload/MediaUploadView.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString admin = QStringLiteral("admin@example.com");
constexpr qint64 websiteId = 1;

QString writeImage(const QTemporaryDir &dir, const QString &name, const char *format, QColor colour)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Captions of the website's media rows, read past row-level security.
QStringList storedCaptions()
{
    const TestHttp::Reply reply = DevBackend::request(
        "GET", QStringLiteral("/rest/v1/media?select=caption&website_id=eq.%1").arg(websiteId),
        DevBackend::serviceKey());
    QStringList captions;
    for (const QJsonValue &row : reply.json().toArray())
        captions << row.toObject().value(QLatin1String("caption")).toString();
    return captions;
}

int requests(const QString &method, const QString &pathPrefix)
{
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog())
        count += entry[QLatin1String("method")].toString() == method
                 && entry[QLatin1String("path")].toString().startsWith(pathPrefix);
    return count;
}

} // namespace

class TestMediaUploadSheet : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    QPointer<QDialog> sheet;
    QList<std::optional<Media>> reports;
    QTemporaryDir dir;

    MediaUploadView *view() const { return sheet->findChild<MediaUploadView *>(QStringLiteral("mediaUploadView")); }
    QPushButton *button(const char *name) const { return sheet->findChild<QPushButton *>(QLatin1String(name)); }

    // Adds the files and gives each the caption of its position in `captions`.
    void addCaptioned(const QStringList &paths, const QStringList &captions)
    {
        view()->addFiles(paths);
        QTRY_COMPARE(view()->batch().files().size(), paths.size());
        QLayout *list = sheet->findChild<QWidget *>(QStringLiteral("uploadFileList"))->layout();
        QCOMPARE(list->count(), captions.size());
        for (int i = 0; i < list->count(); ++i)
            QTest::keyClicks(qobject_cast<MediaUploadFileRow *>(list->itemAt(i)->widget())->captionField(), captions[i]);
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
        DevBackend::reset();
        awaitTask(backendClient().auth().signInWithOtp(admin));
        awaitTask(backendClient().auth().verifyOtp(admin, DevBackend::latestCode(admin)));
    }

    void init()
    {
        DevBackend::clearRequestLog();
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        reports.clear();
        Website website;
        website.id = websiteId;
        sheet = MediaUploadView::present(host.get(), website, [this](std::optional<Media> row) { reports << row; });
        QTRY_VERIFY(sheet->isVisible());
    }

    void cleanup()
    {
        host.reset();
        BackendTest::cleanup();
    }

    void uploadsEveryFileAndReportsTheLast()
    {
        addCaptioned({writeImage(dir, "a.png", "PNG", Qt::red), writeImage(dir, "b.jpg", "JPEG", Qt::green)},
                     {"sheet first", "sheet second"});
        // Hold the first upload back long enough to look at the sheet meanwhile.
        DevBackend::injectFault("POST", "/storage/v1/object/media/1/*.png", 0, 1, 1500);

        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);

        QTRY_VERIFY(view()->isUploading());
        QVERIFY(button("sheetConfirmButton")->text().isEmpty());   // a spinner instead
        QVERIFY(!button("sheetConfirmButton")->isEnabled());
        QVERIFY(!button("sheetCancelButton")->isEnabled());
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("uploadDropZone"))->isEnabled());
        QVERIFY(!sheet->findChild<QLineEdit *>(QStringLiteral("captionField"))->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Escape);   // cannot close it now
        QVERIFY(sheet->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 10000);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports[0]);
        QCOMPARE(reports[0]->caption, std::optional<QString>("sheet second"));
        QVERIFY(reports[0]->filename.endsWith(QLatin1String(".jpg")));
        QCOMPARE(requests("POST", "/storage/v1/object/media/"), 2);
        QCOMPARE(storedCaptions().filter(QStringLiteral("sheet ")).size(), 2);
    }

    void failureKeepsTheSheetOpenWithWhatIsLeft()
    {
        addCaptioned({writeImage(dir, "c.png", "PNG", Qt::blue), writeImage(dir, "d.bmp", "BMP", Qt::yellow)},
                     {"retry first", "retry second"});
        DevBackend::injectFault("POST", "/storage/v1/object/media/1/*.bmp", 500);

        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);

        auto *error = sheet->findChild<QLabel *>(QStringLiteral("uploadErrorNoticeText"));
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisibleTo(sheet), 10000);
        QVERIFY2(error->text().startsWith(QLatin1String("Failed to upload: ")), qPrintable(error->text()));
        QVERIFY(error->text().size() > QStringLiteral("Failed to upload: ").size());
        QVERIFY(reports.isEmpty());
        QVERIFY(!view()->isUploading());
        // The stored file left the list; the other one waits with its caption.
        QCOMPARE(view()->batch().files().size(), 1);
        QCOMPARE(view()->batch().files()[0].caption, QStringLiteral("retry second"));
        QLayout *list = sheet->findChild<QWidget *>(QStringLiteral("uploadFileList"))->layout();
        QCOMPARE(list->count(), 1);
        QCOMPARE(qobject_cast<QGroupBox *>(list->itemAt(0)->widget())->title(), QStringLiteral("Image 1"));
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Upload"));
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        QVERIFY(button("sheetCancelButton")->isEnabled());

        DevBackend::clearRequestLog();
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QVERIFY(!error->isVisibleTo(sheet));   // a new attempt clears the message at once

        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 10000);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0]->caption, std::optional<QString>("retry second"));
        QCOMPARE(requests("POST", "/storage/v1/object/media/"), 1);
        QCOMPARE(storedCaptions().count(QStringLiteral("retry first")), 1);
        QCOMPARE(storedCaptions().count(QStringLiteral("retry second")), 1);
    }

    // A file still being read when the editor reaches for Upload: the button
    // waits for it, with a sign of the read, so the run cannot leave it out.
    void uploadWaitsForFilesStillBeingRead()
    {
        addCaptioned({writeImage(dir, "f.png", "PNG", Qt::darkRed)}, {"read before"});
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        // A named pipe: its read lasts until the test writes the bytes.
        const QString pipe = dir.filePath(QStringLiteral("slow.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const auto openWriter = [&] { return ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK); };
        int writer = -1;
        // Whatever happens, the reader gets to the end of the pipe.
        auto unblock = qScopeGuard([&] {
            if (writer < 0)
                writer = openWriter();
            if (writer >= 0)
                ::close(writer);
        });
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage(12, 12, QImage::Format_RGB32).save(&png, "PNG");

        view()->addFiles({pipe});
        // Opens once the read has started.
        QVERIFY(QTest::qWaitFor([&] { return (writer = openWriter()) >= 0; }, 5000));
        auto *notice = sheet->findChild<QWidget *>(QStringLiteral("uploadReadingNotice"));
        QVERIFY(notice && notice->isVisibleTo(sheet));
        QVERIFY(!button("sheetConfirmButton")->isEnabled());
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QVERIFY(!view()->isUploading());

        QCOMPARE(::write(writer, png.data().constData(), size_t(png.data().size())), ssize_t(png.data().size()));
        ::close(std::exchange(writer, -1));
        QTRY_COMPARE(view()->batch().files().size(), 2);
        QVERIFY(!notice->isVisibleTo(sheet));
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Upload 2 Images"));

        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 10000);
        QCOMPARE(requests("POST", "/storage/v1/object/media/"), 2);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0]->caption, std::nullopt);   // the file read last is stored last
    }

    // A camera photo beyond Qt's default decoding limit of 128 MB is read; a
    // small file claiming a size no photo has is refused, and the message
    // says where the bound lies.
    void largePhotosAreReadAndAbsurdSizesRefused()
    {
        QImage photo(8256, 5504, QImage::Format_RGB32);   // 45 megapixels
        photo.fill(QColor(90, 120, 150));
        const QString photoPath = dir.filePath(QStringLiteral("camera.jpg"));
        QVERIFY(photo.save(photoPath, "JPEG", 60));
        photo = QImage();
        const QString hugePath = dir.filePath(QStringLiteral("huge.ppm"));
        QFile huge(hugePath);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write(QByteArray("P6\n20000 20000\n255\n") + QByteArray(48, '\x7f'));
        huge.close();

        view()->addFiles({photoPath, hugePath});
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isReading(), 20000);

        QCOMPARE(view()->batch().files().size(), 1);
        QCOMPARE(view()->batch().files()[0].data.size(), QFileInfo(photoPath).size());
        QCOMPARE(view()->errorMessage(),
                 std::optional<QString>(QStringLiteral("“huge.ppm” was skipped: at 20000 × 20000 pixels it is larger "
                                                       "than the 200 megapixels an image can have here.")));
        QVERIFY(button("sheetConfirmButton")->isEnabled());
    }

    void windowGoneDuringUploadIsSafe()
    {
        addCaptioned({writeImage(dir, "e.png", "PNG", Qt::gray)}, {"orphan upload"});
        // The upload is held in the backend until the window is gone.
        DevBackend::holdRequests("POST", "/storage/v1/object/media/1/*.png");
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(view()->isUploading());
        QTRY_COMPARE(DevBackend::heldRequests(), 1);

        host.reset();   // signing out closes the window with its sheets
        QVERIFY(!sheet);
        DevBackend::releaseHeldRequests();

        // The run still goes to its end; nobody is told and nothing breaks.
        QTRY_COMPARE_WITH_TIMEOUT(requests("POST", "/rest/v1/media"), 1, 10000);
        QTRY_COMPARE(storedCaptions().count(QStringLiteral("orphan upload")), 1);
        QVERIFY(reports.isEmpty());
    }
};

QTEST_MAIN(TestMediaUploadSheet)
#include "tst_mediauploadsheet.moc"
