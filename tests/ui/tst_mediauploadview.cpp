// The upload sheet offscreen: what it shows for no, one and several files,
// the file dialog, drops, removal, the size limit and cancelling. Uploads
// themselves run against the local backend in the backend tests.
#include "components/widgets/DialogSheet.h"
#include "components/media/upload/MediaUploadDropZone.h"
#include "components/media/upload/MediaUploadFileRow.h"
#include "components/media/upload/MediaUploadView.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

// The bytes depend on the arguments alone, so a test can encode the same colour again later and
// compare with what the batch holds. A format that Qt has no writer for ends the whole run through
// qFatal, because this helper also serves the data functions, where there is no single check to
// fail.
QByteArray encoded(const char *format, QColor colour = Qt::darkCyan, QSize size = QSize(12, 9))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot write %s", format);
    return buffer.data();
}

// Qt reads GIF but cannot write it: a 1 by 1 picture.
const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// The QFile goes out of scope on return, which flushes and closes it, so the caller can hand the
// path to the view right away. A short write counts as a failure just like a file that cannot be
// opened.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Gives an entry that has a size but no meaningful content. It suits appendFiles(), which takes
// entries directly; the bytes would not pass as an image if they came in through addFiles().
SelectedFile fileOfSize(qint64 size)
{
    SelectedFile file;
    // Never written to, so the pages are not actually taken.
    file.data = QByteArray(size, Qt::Uninitialized);
    file.fileExtension = QStringLiteral("png");
    return file;
}

} // namespace

// Each test function, and each of its data rows, gets a new host window and a new sheet from
// init(). The tests act on the sheet from outside: they find its widgets by object name, send real
// events, and compare the visible text with the contents of view()->batch(). Renaming an object in
// the sheet therefore breaks the lookups here.
class TestMediaUploadView : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    // Turns null by itself when the dialog is destroyed, which is how the tests see that the sheet
    // has closed.
    QPointer<QDialog> sheet;
    // What the sheet has passed to its callback, in order. An empty list means that it closed
    // without reporting anything.
    QList<std::optional<Media>> reports;

    // This lookup and the ones below go through the sheet afresh on every call and dereference it,
    // so they must not be used once the sheet has closed.
    MediaUploadView *view() const { return sheet->findChild<MediaUploadView *>(QStringLiteral("mediaUploadView")); }
    MediaUploadDropZone *zone() const { return sheet->findChild<MediaUploadDropZone *>(QStringLiteral("uploadDropZone")); }
    QPushButton *button(const char *name) const { return sheet->findChild<QPushButton *>(QLatin1String(name)); }
    QLabel *label(const char *name) const { return sheet->findChild<QLabel *>(QLatin1String(name)); }
    // The file rows in list order; a removed row leaves the list at once.
    QList<MediaUploadFileRow *> rows() const
    {
        // The layout gives the order on screen, which a search through the child objects would not
        // promise.
        QLayout *list = sheet->findChild<QWidget *>(QStringLiteral("uploadFileList"))->layout();
        QList<MediaUploadFileRow *> inOrder;
        for (int i = 0; i < list->count(); ++i)
            if (auto *row = qobject_cast<MediaUploadFileRow *>(list->itemAt(i)->widget()))
                inOrder << row;
        return inOrder;
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (MediaUploadFileRow *row : rows())
            titles << row->title();
        return titles;
    }
    // Asks whether the widget would show when the sheet does, so the answer does not depend on the
    // state of the window itself. A widget that does not exist counts as not shown.
    bool isShown(const char *name) const
    {
        QWidget *widget = sheet->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(sheet);
    }

    // Sends a drop to the zone and waits until its content has been taken in.
    void drop(QMimeData &mime)
    {
        // Must exist before the events are sent, because the zone may start the read while it
        // handles the drop, and a signal sent before the spy is connected would be missed.
        QSignalSpy settled(view(), &MediaUploadView::stateChanged);
        const QPoint centre = zone()->rect().center();
        // A drop is preceded by a drag enter in real use, so the zone gets both, in that order and
        // at its own centre.
        QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone(), &enter);
        QDropEvent dropped(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone(), &dropped);
        QVERIFY(dropped.isAccepted());
        // The sheet tells of the read as it starts, and again once it is done.
        QTRY_VERIFY(settled.count() >= 1 && !view()->isReading());
    }

private slots:
    // Runs before each test function and each data row. If a check in here fails, QtTest does not
    // run the test itself.
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        // The sheet opens over this window, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // One test object serves all the tests, so reports from an earlier one would otherwise
        // still be in the list.
        reports.clear();
        Website website;
        website.id = 1;
        sheet = MediaUploadView::present(host.get(), website,
                                         [this](std::optional<Media> row) { reports << row; });
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
    }

    // Destroying the host must take an open sheet with it. Tests that leave the sheet open rely on
    // this, and the check would catch a sheet that outlives its parent window. After a test that
    // closed the sheet, the pointer is null already.
    void cleanup()
    {
        host.reset();
        QVERIFY(!sheet);
    }

    void startsEmpty()
    {
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Upload Media"));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(zone()->prompt(), QStringLiteral("Click or drag images here"));
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Upload"));
        QVERIFY(!button("sheetConfirmButton")->isEnabled());
        QCOMPARE(button("sheetCancelButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(!isShown("uploadSummary"));
        QVERIFY(!isShown("uploadFileList"));
        QVERIFY(!isShown("uploadLimitNotice"));
        QVERIFY(!isShown("uploadErrorNotice"));
    }

    void fileDialogAddsSeveralImages()
    {
        QTemporaryDir dir;
        writeFile(dir, "first.png", encoded("PNG"));
        writeFile(dir, "second.jpg", encoded("JPEG"));

        // The user's Pictures folder, as the desktop names it, is where the dialog starts.
        QTemporaryDir settings;
        const QString pictures = QDir(settings.path()).filePath(QStringLiteral("Bilder"));
        // The folder has to exist, or the dialog could not start in it.
        QVERIFY(QDir().mkpath(pictures));
        // QStandardPaths on Linux reads the user's folders from user-dirs.dirs in the
        // configuration directory. Pointing XDG_CONFIG_HOME at the temporary directory makes it
        // find this file in place of the real one, and this has to be done before the click opens
        // the dialog.
        writeFile(settings, "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
        // A failing check returns from the function early, and the guard still puts the variable
        // back for the tests that follow in the same process. qgetenv gives an empty value for an
        // unset variable as well as for an empty one, and in both cases the variable ends up
        // unset.
        const auto restore = qScopeGuard([&] {
            if (configHome.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", configHome);
        });

        QTest::mouseClick(zone(), Qt::LeftButton);
        QFileDialog *dialog = nullptr;
        // The assignment is part of the condition, so the search is repeated until the dialog
        // exists and the pointer is then ready for use. The inner parentheses show that the
        // assignment is meant.
        QTRY_VERIFY((dialog = sheet->findChild<QFileDialog *>(QStringLiteral("uploadFileDialog"))));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->directory().absolutePath(), QDir(pictures).absolutePath());
        // The patterns may be spread over several filters, so they are joined and searched as one
        // text. HEIC is on offer too, although such a file may not be readable: choosing one then
        // leads to a message that explains why.
        const QString filter = dialog->nameFilters().join(QLatin1Char(' '));
        for (const char *pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.tiff", "*.bmp", "*.svg", "*.heic"})
            QVERIFY2(filter.contains(QLatin1String(pattern)), pattern);
        QVERIFY(!filter.contains(QLatin1String("*.txt")));

        // The directory comes first because the names typed next are relative to it.
        dialog->setDirectory(dir.path());
        // This is the name field inside Qt's own file dialog. It takes several names when each is
        // in quotes and they are separated by spaces.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"first.png\" \"second.jpg\""));
        // QFileDialog makes accept() protected while QDialog has it public, so the call goes
        // through the base class and still reaches the override.
        static_cast<QDialog *>(dialog)->accept();

        QTRY_COMPARE(rows().size(), 2);
        // Rows are titled by their position, counted from 1, and not by file name.
        QCOMPARE(rowTitles(), (QStringList{"Image 1", "Image 2"}));
        QCOMPARE(view()->batch().files()[0].fileExtension, QStringLiteral("png"));
        QCOMPARE(view()->batch().files()[1].fileExtension, QStringLiteral("jpg"));
        QCOMPARE(zone()->prompt(), QStringLiteral("Click or drag to add more"));
        QVERIFY(isShown("uploadSummary"));
        // The size in brackets depends on what the image writers produce, so just the start of the
        // text is compared.
        QVERIFY(label("uploadSummary")->text().startsWith(QLatin1String("2 images selected (")));
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Upload 2 Images"));
        QVERIFY(button("sheetConfirmButton")->isEnabled());
    }

    // Qt's image readers decide what is an image; the bytes are kept exactly as read.
    void imageFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<QString>("message");
        QTest::newRow("png") << "a.png" << encoded("PNG") << true << QString();
        // WebP and TIFF come from Qt's image format plugins. Where these are not installed,
        // encoded() ends the run here rather than leaving the rows out.
        QTest::newRow("webp") << "a.webp" << encoded("WEBP") << true << QString();
        QTest::newRow("tiff in capitals") << "a.TIFF" << encoded("TIFF") << true << QString();
        QTest::newRow("gif") << "a.gif" << gif << true << QString();
        QTest::newRow("text posing as png") << "notes.png" << QByteArray("not an image") << false
                                            << "“notes.png” was skipped: it is not an image that can be read here.";
        // The length is given because the bytes begin with zeros, at which a plain C string would
        // end: 4 bytes and 8 letters make 12. The literal is split because the "f" that follows is
        // a hexadecimal digit and would otherwise be read as part of \x18.
        QTest::newRow("heic") << "IMG_0001.HEIC" << QByteArray("\0\0\0\x18" "ftypheic", 12) << false
                              << "“IMG_0001.HEIC” is a HEIC image, which cannot be read here. Export it as JPEG or PNG first.";
    }

    void imageFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, joins);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes);
        QSignalSpy settled(view(), &MediaUploadView::stateChanged);

        view()->addFiles({path});

        // A row that expects no entry has its count of 0 from the start, so waiting for the count
        // would prove nothing. The test waits for the end of the read instead and then compares
        // once.
        QTRY_VERIFY(settled.count() >= 1 && !view()->isReading());
        QCOMPARE(rows().size(), joins ? 1 : 0);
        if (joins) {
            QCOMPARE(view()->batch().files()[0].data, bytes);
            // The extension is kept in lower case, so "a.TIFF" gives "tiff".
            QCOMPARE(view()->batch().files()[0].fileExtension, QFileInfo(name).suffix().toLower());
        }
        QCOMPARE(isShown("uploadErrorNotice"), !message.isEmpty());
        // The text is compared even when the notice is hidden: without an error it must be empty,
        // not just out of sight.
        QCOMPARE(label("uploadErrorNoticeText")->text(), message);
    }

    // Of several files the unreadable one gives the message and the others still
    // come in; the message stays while more files are added.
    void readErrorStaysWhileFilesAreAdded()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        // The missing file stands in the middle, so the test also shows that the read carries on
        // after a failure: 2 of the 3 paths become rows.
        view()->addFiles({writeFile(dir, "one.png", encoded("PNG")), missing, writeFile(dir, "two.png", encoded("PNG"))});
        QTRY_COMPARE(rows().size(), 2);
        QVERIFY(isShown("uploadErrorNotice"));
        QString error = label("uploadErrorNoticeText")->text();
        QVERIFY2(error.contains(QLatin1String("missing.png")), qPrintable(error));

        // A damaged image among good ones: skipped, and named with the reason.
        const QByteArray damaged = encoded("JPEG").left(40);
        view()->addFiles({writeFile(dir, "good.png", encoded("PNG")), writeFile(dir, "damaged.jpg", damaged),
                          writeFile(dir, "fine.png", encoded("PNG"))});
        QTRY_COMPARE(rows().size(), 4);
        // The newer error takes the place of the one about missing.png.
        QTRY_COMPARE(label("uploadErrorNoticeText")->text(),
                     QStringLiteral("“damaged.jpg” was skipped: it is not an image that can be read here."));
        error = label("uploadErrorNoticeText")->text();

        view()->addFiles({writeFile(dir, "three.png", encoded("PNG"))});
        QTRY_COMPARE(rows().size(), 5);
        // Adding a good file neither clears nor changes the message, and a standing error does not
        // block the upload of the 5 files that did come in.
        QCOMPARE(label("uploadErrorNoticeText")->text(), error);
        QVERIFY(button("sheetConfirmButton")->isEnabled());
    }

    void dragHighlightsTheZone()
    {
        QMimeData image;
        // Bare image data with no file behind it is enough for the zone to accept the drag.
        image.setData(QStringLiteral("image/png"), encoded("PNG"));
        const QPoint centre = zone()->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(zone()->isDropTargeted());
        QCOMPARE(zone()->prompt(), QStringLiteral("Drop images here"));
        QDragLeaveEvent leave;
        QApplication::sendEvent(zone(), &leave);
        QVERIFY(!zone()->isDropTargeted());
        // Leaving brings back the prompt of an empty sheet, since nothing was dropped.
        QCOMPARE(zone()->prompt(), QStringLiteral("Click or drag images here"));

        QMimeData text;
        text.setText(QStringLiteral("just words"));
        QDragEnterEvent textEnter(centre, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // The event starts out refused, so an acceptance seen below could come from the zone
        // alone.
        textEnter.setAccepted(false);
        QApplication::sendEvent(zone(), &textEnter);
        QVERIFY(!textEnter.isAccepted());
        QVERIFY(!zone()->isDropTargeted());
    }

    void drops_data()
    {
        QTest::addColumn<QString>("fileName");       // a local file in the drag, when not empty
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QByteArray>("imageData");   // image/jpeg data in the drag, when not empty
        QTest::addColumn<QString>("extension");      // of the entry; empty when none joins
        QTest::addColumn<bool>("keepsFileBytes");
        QTest::addColumn<QString>("message");        // the error notice, when one shows
        const QByteArray png = encoded("PNG", Qt::red);
        const QByteArray jpeg = encoded("JPEG", Qt::blue);
        QTest::newRow("image data is stored as png") << QString() << QByteArray() << jpeg << "png" << false << QString();
        // With both kinds of content in one drag there is one entry, and it comes from the file:
        // its bytes are the GIF's, and its extension is "GIF" in lower case.
        QTest::newRow("a file wins over image data") << "photo.GIF" << gif << jpeg << "gif" << true << QString();
        QTest::newRow("file without extension") << "scan" << png << QByteArray() << "jpg" << true << QString();
        QTest::newRow("file that is no image") << "notes.txt" << QByteArray("words") << QByteArray() << QString() << false
                                               << "“notes.txt” was skipped: it is not an image that can be read here.";
        // Unlike an unreadable file, unreadable image data has no name to report, and no notice is
        // expected for it.
        QTest::newRow("data that is no image") << QString() << QByteArray() << QByteArray("garbage") << QString() << false
                                               << QString();
    }

    void drops()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QByteArray, imageData);
        QFETCH(QString, extension);
        QFETCH(bool, keepsFileBytes);
        QFETCH(QString, message);
        // Removes the dropped file when the test ends. By then drop() has waited for the read, so
        // the file is there for as long as it is needed.
        QTemporaryDir dir;
        QMimeData mime;
        // An empty column leaves that kind of content out of the drag altogether, so the zone does
        // not see an empty entry of its type.
        if (!fileName.isEmpty())
            mime.setUrls({QUrl::fromLocalFile(writeFile(dir, fileName, fileBytes))});
        if (!imageData.isEmpty())
            mime.setData(QStringLiteral("image/jpeg"), imageData);

        drop(mime);

        QCOMPARE(rows().size(), extension.isEmpty() ? 0 : 1);
        QVERIFY(!zone()->isDropTargeted());
        QTRY_COMPARE(isShown("uploadErrorNotice"), !message.isEmpty());
        QCOMPARE(label("uploadErrorNoticeText")->text(), message);
        if (!extension.isEmpty()) {
            const SelectedFile &file = view()->batch().files()[0];
            QCOMPARE(file.fileExtension, extension);
            QCOMPARE(file.data, keepsFileBytes ? fileBytes : imageData);
        }
    }

    void removingRenumbersAndKeepsEachRowsText()
    {
        QTemporaryDir dir;
        // Three colours give three different files, so the bytes left in the batch show which
        // entry was removed.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << writeFile(dir, QStringLiteral("%1.png").arg(i), encoded("PNG", colours[i]));
        view()->addFiles(paths);
        QTRY_COMPARE(rows().size(), 3);
        const QStringList captions{"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(rows()[i]->captionField(), captions[i]);
            QTest::keyClicks(rows()[i]->descriptionField(), captions[i] + QStringLiteral(" described"));
        }
        // What is typed in a row reaches the batch at once, without a save or a change of focus.
        QCOMPARE(view()->batch().files()[1].caption, QStringLiteral("two"));
        QCOMPARE(view()->batch().files()[2].description, QStringLiteral("three described"));

        // A click lands where the button is drawn, so wait for the rows to be laid out.
        auto *remove = rows()[0]->findChild<QToolButton *>(QStringLiteral("removeFileButton"));
        QTRY_VERIFY(remove->isVisible() && remove->height() >= remove->sizeHint().height());
        QTest::mouseClick(remove, Qt::LeftButton);

        QTRY_COMPARE(rows().size(), 2);
        QCOMPARE(rowTitles(), (QStringList{"Image 1", "Image 2"}));
        // The titles move up but the text stays with its file: the row that was "Image 2" is now
        // "Image 1" and still holds "two".
        QCOMPARE(rows()[0]->captionField()->text(), QStringLiteral("two"));
        QCOMPARE(rows()[1]->descriptionField()->toPlainText(), QStringLiteral("three described"));
        QCOMPARE(view()->batch().files().size(), 2);
        QCOMPARE(view()->batch().files()[0].caption, QStringLiteral("two"));
        // Green was the second file, so its bytes at the front show that the batch dropped the
        // same entry as the list did.
        QCOMPARE(view()->batch().files()[0].data, encoded("PNG", Qt::green));
        // "2 images selected" is 17 characters long; the size after it is left out of the
        // comparison.
        QCOMPARE(label("uploadSummary")->text().left(17), QStringLiteral("2 images selected"));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("limitMessage");
        // The limit counts binary megabytes: 405 * 1024 * 1024 is 424673280, exactly twice
        // 212336640, and a total equal to the limit is still accepted. The summary counts decimal
        // megabytes, so the same total reads 424.7 MB.
        QTest::newRow("exactly the limit") << QList<qint64>{212336640, 212336640}
                                           << "2 images selected (424.7 MB)" << QString();
        // 410000000 bytes are more than 405 decimal megabytes but below 424673280, so this row
        // fails if the limit is ever worked out in decimal units.
        QTest::newRow("405 decimal megabytes") << QList<qint64>{410000000} << "1 image selected (410.0 MB)" << QString();
        // The total is 424673281. The extra byte does not change the rounded summary, but it
        // brings up the notice, which rounds to whole decimal megabytes and so says 425.
        QTest::newRow("one byte over") << QList<qint64>{212336640, 212336641} << "2 images selected (424.7 MB)"
                                       << "Total upload size (425 MB) exceeds 405 MB limit. Please select fewer or smaller files.";
    }

    void sizeLimit()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, summary);
        QFETCH(QString, limitMessage);
        QList<SelectedFile> files;
        for (qint64 size : sizes)
            files << fileOfSize(size);
        // Entries given this way skip the reading and the image check, which lets the test use
        // blocks of unset bytes. The sheet is up to date when the call returns, so nothing below
        // has to wait.
        view()->appendFiles(files);

        QCOMPARE(label("uploadSummary")->text(), summary);
        QCOMPARE(isShown("uploadLimitNotice"), !limitMessage.isEmpty());
        QCOMPARE(label("uploadLimitNoticeText")->text(), limitMessage);
        QCOMPARE(button("sheetConfirmButton")->isEnabled(), limitMessage.isEmpty());

        // Removing a file brings the batch back within the limit.
        if (!limitMessage.isEmpty()) {
            // Taking out the last file leaves 212336640 bytes, well below the limit. The notice
            // and the button must follow at once.
            view()->removeFile(view()->batch().files().last().id);
            QVERIFY(!isShown("uploadLimitNotice"));
            QVERIFY(button("sheetConfirmButton")->isEnabled());
        }
    }

    // Escape and the sheet's close button drop nothing chosen or typed
    // without asking: "Cancel" keeps the files and their captions, "Discard"
    // closes the sheet with no report. With nothing chosen they close at once.
    void leavingWithChosenFilesAsks_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the close button") << false;
    }

    void leavingWithChosenFilesAsks()
    {
        QFETCH(bool, escape);
        // close() sends the sheet the same kind of close event as the button on its window frame.
        const auto leave = [this, escape] {
            if (escape)
                QTest::keyClick(sheet, Qt::Key_Escape);
            else
                sheet->close();
        };
        // Gives the question while it is on screen, and null otherwise. It allows for a sheet that
        // is already gone, and for a dialog that is hidden but not yet deleted.
        const auto question = [this]() -> QWidget * {
            auto *dialog = sheet ? sheet->findChild<QWidget *>(QStringLiteral("discardChangesDialog")) : nullptr;
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        QTemporaryDir dir;
        view()->addFiles({writeFile(dir, "a.png", encoded("PNG"))});
        QTRY_COMPARE(rows().size(), 1);
        QTest::keyClicks(rows().first()->captionField(), QStringLiteral("Rye loaf"));

        leave();
        QTRY_VERIFY(question());
        QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!question());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(rows().size(), 1);
        QCOMPARE(view()->batch().files().first().caption, QStringLiteral("Rye loaf"));

        // Having been turned down once, the question must come up again on the next try.
        leave();
        QTRY_VERIFY(question());
        QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("discardButton")), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(reports.isEmpty());

        // Nothing chosen: it closes at once.
        Website website;
        website.id = 1;
        // The first sheet has been destroyed, so a second one is opened over the same host to try
        // leaving with nothing chosen.
        sheet = MediaUploadView::present(host.get(), website, [this](std::optional<Media> row) { reports << row; });
        QTRY_VERIFY(sheet->isVisible());
        leave();
        QTRY_VERIFY(!sheet);
    }

    // The sheet's own Cancel button closes without the question that Escape brings up, even with a
    // file chosen.
    void cancelClosesWithoutReport()
    {
        QTemporaryDir dir;
        view()->addFiles({writeFile(dir, "a.png", encoded("PNG"))});
        QTRY_COMPARE(rows().size(), 1);
        QTest::mouseClick(button("sheetCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(reports.isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestMediaUploadView)
#include "tst_mediauploadview.moc"
