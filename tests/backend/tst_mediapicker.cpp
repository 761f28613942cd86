// Both media pickers against the local backend: what they list for each kind
// and search, the empty and error states, marking, what confirming hands
// back, the upload on the way, and closing without a choice.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/EmptyStateView.h"
#include "models/BackendConfig.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "components/media/library/MediaGridView.h"
#include "components/media/picker/MediaMultiPickerView.h"
#include "components/media/picker/MediaPickerPanel.h"
#include "components/media/picker/MediaPickerView.h"
#include "components/media/upload/MediaUploadView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using MediaType = MediaPickerView::MediaType;
// Drives the single and the multiple media picker as a user would, with real widgets over the
// local backend. A test opens a sheet on a host window, waits until the loading page is gone,
// types, taps or presses keys, and then compares the grid and what the callback received. The
// sheet is held in a QPointer that becomes null once the dialog is destroyed, so a null sheet is
// how a test sees that the picker has closed. Rows are added with the service key, while the
// pickers load through the shared client signed in once at the start. The metatype declaration
// lets the media kind be a column in the test data.
Q_DECLARE_METATYPE(MediaType)

namespace {

const QString admin = QStringLiteral("admin@example.com");
constexpr qint64 websiteId = 1;
// Website 1's seeded files, newest first; all images.
const QList<qint64> seededImages{7, 3, 2, 1};

// A row of website 1 added past row-level security; the newest of all.
qint64 addRow(const QString &filename, const QString &caption, const QString &createdAt)
{
    // created_at is set by the caller because the pickers list newest first, so the date decides
    // where the row appears.
    const QJsonObject body{{"filename", filename}, {"caption", caption}, {"website_id", websiteId},
                           {"created_at", createdAt}};
    // With return=representation the backend answers an insert with the written rows as an array,
    // which is where the new id comes from.
    const TestHttp::Reply reply =
        DevBackend::request("POST", QStringLiteral("/rest/v1/media"), DevBackend::serviceKey(),
                            QJsonDocument(body).toJson(QJsonDocument::Compact), {{"Prefer", "return=representation"}});
    // Without this row the expectations of the tests make no sense, so a refused insert ends the
    // whole run instead of failing one check.
    if (reply.status != 201)
        qFatal("cannot add a media row: %d %s", reply.status, reply.body.constData());
    // JSON numbers arrive as doubles; ids up to 2^53 survive the conversion exactly.
    return qint64(reply.json().toArray().first()[QLatin1String("id")].toDouble());
}

// The least a picker is given here: the id that selects the rows and a title. The other fields
// keep their defaults.
Website website()
{
    Website site;
    site.id = websiteId;
    site.title = QStringLiteral("Bakery");
    return site;
}

// Keeps the order of the list, so comparing the result with expected ids checks the sorting as
// well as the content.
QList<qint64> ids(const QList<Media> &media)
{
    QList<qint64> result;
    for (const Media &m : media)
        result << m.id;
    return result;
}

} // namespace

// Holds the host window, the sheet under test and the ids of the two added rows, all set afresh
// for each test. The helpers look widgets up by object name inside the current sheet on every
// call, so they need an open sheet and keep working after one is replaced by another.
class TestMediaPicker : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    QPointer<DialogSheet> sheet;
    // Set in init(), so the ids differ from test to test; the data functions run before init() and
    // cannot use them.
    qint64 videoId = 0;
    qint64 textId = 0;

    QPushButton *button(const char *name) const { return sheet->findChild<QPushButton *>(QLatin1String(name)); }
    MediaGridView *grid() const { return sheet->findChild<MediaGridView *>(QStringLiteral("mediaGrid")); }
    QLineEdit *searchField() const { return sheet->findChild<QLineEdit *>(QStringLiteral("mediaSearchField")); }
    EmptyStateView *emptyState() const { return sheet->findChild<EmptyStateView *>(QStringLiteral("emptyStateView")); }
    // The panel stacks its loading, empty and grid pages; the current one tells which state the
    // user sees.
    QWidget *shownPage() const
    {
        return sheet->findChild<MediaPickerPanel *>()->findChild<QStackedWidget *>()->currentWidget();
    }
    bool gridShown() const { return shownPage() == grid(); }
    bool emptyStateShown() const { return shownPage() == emptyState(); }

    // Any page other than the loading one ends the wait, so this returns for a filled grid, an
    // empty result and a failed load alike. The caller checks which of them it got.
    void waitForLoad()
    {
        QTRY_VERIFY_WITH_TIMEOUT(shownPage()->objectName() != QLatin1String("loadingState"), 10000);
    }

    // Clicks the middle of a file's tile. The position in the grid's media list is also the tile's
    // index, so the file has to pass the current kind and search; otherwise indexOf gives -1 and
    // the check names the missing id.
    void tap(qint64 mediaId)
    {
        const int row = ids(grid()->media()).indexOf(mediaId);
        QVERIFY2(row >= 0, qPrintable(QString::number(mediaId)));
        // A tile below the visible part would have its centre outside the viewport, and the click
        // would miss it.
        grid()->scrollToMedia(mediaId);
        // A click lands where the tile is drawn, so wait for the grid to be laid out.
        QTRY_VERIFY(grid()->isVisible() && grid()->viewport()->rect().contains(grid()->tileRect(row).center()));
        // The tile rectangle is in viewport coordinates, so the click goes to the viewport and not
        // to the grid widget around it.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->tileRect(row).center());
    }

private slots:
    // Signs the shared client in once for all tests. The session store is put in place before the
    // client is first asked for here, and the code is read only after the request for it has
    // finished, so that it is the one just sent.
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
        // Every test starts from the seed plus a video and a file of no kind, newest of all.
        BackendTest::init();
        // The dates put the text file first, the video second and the seeded images after them.
        // The upper-case extension checks that the kind does not depend on letter case.
        videoId = addRow(QStringLiteral("1/clip.MP4"), QStringLiteral("Shop video"), QStringLiteral("2026-01-01T00:00:00Z"));
        textId = addRow(QStringLiteral("1/notes.txt"), QStringLiteral("Price list"), QStringLiteral("2026-01-02T00:00:00Z"));
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        // Clicks and visibility checks on the sheet need a host window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    void cleanup()
    {
        // Destroying the host also destroys a sheet that a failed test left open, so none reaches
        // the next test.
        host.reset();
        BackendTest::cleanup();
    }

    // In the expected ids, -1 means the video row and -2 the text row, whose real ids are not
    // known yet when this function runs. For example, {-1, 3} becomes the video's id followed by
    // 3.
    void kindAndSearch_data()
    {
        QTest::addColumn<MediaType>("type");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("shown");       // empty: the empty state
        QTest::addColumn<QString>("emptyDescription");
        QTest::newRow("images") << MediaType::Image << "" << seededImages << "";
        QTest::newRow("videos") << MediaType::Video << "" << QList<qint64>{-1} << "";
        QTest::newRow("any") << MediaType::Any << "" << QList<qint64>{-2, -1, 7, 3, 2, 1} << "";
        // The video's caption holds "shop" too, yet only image 3 is expected: kind and search both
        // have to match.
        QTest::newRow("caption, any case") << MediaType::Image << "SHOP" << QList<qint64>{3} << "";
        QTest::newRow("description") << MediaType::Image << "cinnamon" << QList<qint64>{2} << "";
        QTest::newRow("search over every kind") << MediaType::Any << "shop" << QList<qint64>{-1, 3} << "";
        QTest::newRow("no match") << MediaType::Image << "Zebra Crossing" << QList<qint64>{}
                                  << "No media matching \"Zebra Crossing\"";
        QTest::newRow("no videos match") << MediaType::Video << "bake" << QList<qint64>{}
                                         << "No media matching \"bake\"";
    }

    void kindAndSearch()
    {
        QFETCH(MediaType, type);
        QFETCH(QString, search);
        QFETCH(QList<qint64>, shown);
        QFETCH(QString, emptyDescription);
        // Turns -1 and -2 into the ids that init() stored for this run; other ids pass through
        // unchanged.
        for (qint64 &id : shown)
            id = id == -1 ? videoId : id == -2 ? textId : id;
        sheet = MediaPickerView::present(host.get(), website(), std::nullopt, type, [](const Media &) {});
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Select Media"));
        waitForLoad();
        // An empty search types nothing, which leaves the plain list for the kind. The checks
        // below do not wait, so the filter has to take effect while the keys are being handled.
        QTest::keyClicks(searchField(), search);

        if (shown.isEmpty()) {
            QVERIFY(emptyStateShown());
            QCOMPARE(emptyState()->title(), QStringLiteral("No Media"));
            QCOMPARE(emptyState()->systemImage(), QStringLiteral("photo.on.rectangle"));
            // The message quotes the search as typed, capitals included.
            QCOMPARE(emptyState()->description(), emptyDescription);
        } else {
            QVERIFY(gridShown());
            QCOMPARE(ids(grid()->media()), shown);
        }
        // The field stays even when nothing matches, or the user could not correct the search.
        QVERIFY(searchField()->isVisible());
    }

    // Either picker opens with the keyboard in its search field: what the
    // user types first searches.
    void typingSearchesAtOnce_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("one image") << false;
        QTest::newRow("several images") << true;
    }

    void typingSearchesAtOnce()
    {
        QFETCH(bool, multiple);
        // Keyboard focus exists only in an active window, so both the host and then the sheet are
        // waited for.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        if (multiple)
            sheet = MediaMultiPickerView::present(host.get(), website(), {}, [](QList<qint64>) {});
        else
            sheet = MediaPickerView::present(host.get(), website(), std::nullopt, MediaType::Image,
                                             [](const Media &) {});
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::focusWidget(), searchField());
        waitForLoad();
        // The keys go to whatever holds the focus after the load, not to the field by name. This
        // catches a load that moves the focus away, for instance to the grid.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("shop"));
        QCOMPARE(searchField()->text(), QStringLiteral("shop"));
        QVERIFY(gridShown());
        QCOMPARE(ids(grid()->media()), QList<qint64>{3});
    }

    // Follows the mark through 3, none, 3 and 2, with the confirm button enabled exactly while
    // something is marked, then checks that the callback runs once with the file marked last.
    void tapMarksAndSelectReturnsTheRow()
    {
        QList<Media> chosen;
        sheet = MediaPickerView::present(host.get(), website(), std::nullopt, MediaType::Image,
                                         [&](const Media &media) { chosen << media; });
        waitForLoad();
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Select"));
        QVERIFY(!button("sheetConfirmButton")->isEnabled());

        tap(3);
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        tap(3);   // a second tap clears the mark
        QVERIFY(!button("sheetConfirmButton")->isEnabled());
        tap(3);
        tap(2);   // another file moves the mark
        QCOMPARE(sheet->findChild<MediaPickerView *>()->state().localSelection, std::optional<qint64>(2));

        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        // The sheet is deleted some time after the click, hence the wait for the pointer to become
        // null.
        QTRY_VERIFY(!sheet);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].id, qint64(2));
        // The callback gets the whole loaded row, not just its id; the description shows that.
        QCOMPARE(chosen[0].description, std::optional<QString>("Cinnamon buns"));
    }

    // The form's own file counts even when the picker does not show it.
    void formSelection_data()
    {
        QTest::addColumn<int>("formId");      // -1: the video row
        QTest::addColumn<bool>("returned");
        QTest::newRow("hidden by the kind") << -1 << true;
        QTest::newRow("another website's file") << 4 << false;
    }

    void formSelection()
    {
        QFETCH(int, formId);
        QFETCH(bool, returned);
        const qint64 id = formId == -1 ? videoId : formId;
        QList<Media> chosen;
        sheet = MediaPickerView::present(host.get(), website(), id, MediaType::Image,
                                         [&](const Media &media) { chosen << media; });
        waitForLoad();
        QVERIFY(!ids(grid()->media()).contains(id));
        // The button follows the mark and not the visible tiles, so it is enabled without a tap.
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        // When no row has the marked id, the sheet closes without calling back.
        QCOMPARE(chosen.size(), returned ? 1 : 0);
        if (returned)
            QCOMPARE(chosen[0].id, id);
    }

    void closingWithoutChoosing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    // File 7 comes from the form and the tap moves the mark to 1. Neither Cancel nor Escape may
    // report one of them.
    void closingWithoutChoosing()
    {
        QFETCH(bool, escape);
        int calls = 0;
        sheet = MediaPickerView::present(host.get(), website(), 7, MediaType::Image,
                                         [&](const Media &) { ++calls; });
        waitForLoad();
        tap(1);
        if (escape)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(button("sheetCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(calls, 0);
    }

    void failedLoadShowsTheError()
    {
        // Set before the picker opens, so that its first load meets the failure.
        DevBackend::injectFault("GET", "/rest/v1/media", 500);
        int calls = 0;
        sheet = MediaPickerView::present(host.get(), website(), 7, MediaType::Image,
                                         [&](const Media &) { ++calls; });
        waitForLoad();
        QVERIFY(emptyStateShown());
        QCOMPARE(emptyState()->title(), QStringLiteral("Error"));
        QCOMPARE(emptyState()->systemImage(), QStringLiteral("exclamationmark.triangle"));
        QVERIFY(!emptyState()->description().isEmpty());
        QVERIFY(searchField()->isVisible());
        // The form's id is marked but no row carries it: Select only closes.
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(calls, 0);
    }

    // Starts with file 3 marked, so a mark on the new file at the end proves that the upload moved
    // it.
    void uploadOnTheWayIsFirstAndMarked()
    {
        QList<Media> chosen;
        sheet = MediaPickerView::present(host.get(), website(), 3, MediaType::Image,
                                         [&](const Media &media) { chosen << media; });
        waitForLoad();
        QTest::mouseClick(button("sheetPrimaryButton"), Qt::LeftButton);
        QPointer<QDialog> upload;
        // The lookup is part of the waited condition: it is repeated, and the pointer assigned
        // again, until the upload dialog exists.
        QTRY_VERIFY((upload = sheet->findChild<QDialog *>(QStringLiteral("mediaUploadSheet"))));
        QTRY_VERIFY(upload->isVisible());

        QTemporaryDir dir;
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(dir.filePath(QStringLiteral("new.png"))));
        auto *uploadView = upload->findChild<MediaUploadView *>();
        uploadView->addFiles({dir.filePath(QStringLiteral("new.png"))});
        // Files are read in the background, and the upload button is of use only once the batch
        // holds the file.
        QTRY_COMPARE(uploadView->batch().files().size(), 1);
        // Looked up inside the upload dialog because the picker's own sheet has a button of the
        // same name.
        QTest::mouseClick(upload->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!upload, 10000);

        // Not waited for: by the time the upload dialog is gone, the new row already has to be
        // first in the grid.
        const qint64 newId = grid()->media().first().id;
        QVERIFY(!seededImages.contains(newId));
        QCOMPARE(sheet->findChild<MediaPickerView *>()->state().localSelection, std::optional<qint64>(newId));
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].id, newId);
        QVERIFY(chosen[0].filename.endsWith(QLatin1String(".png")));
    }

    // Destroys the window while the media request is still open, then keeps the event loop running
    // until that request ends. A reply handler that touched the destroyed picker would do so
    // within this test.
    void windowGoneWhileLoadingIsSafe()
    {
        // Created before the picker sends its request, so the end of that request cannot be
        // missed.
        QSignalSpy finished(backendClient().network(), &QNetworkAccessManager::finished);
        // Delays the answer, so that the load is still running when the host is destroyed.
        DevBackend::injectFault("GET", "/rest/v1/media", 0, 1, 800);
        sheet = MediaPickerView::present(host.get(), website(), std::nullopt, MediaType::Image,
                                         [](const Media &) {});
        QTRY_VERIFY(sheet->isVisible());
        host.reset();
        // The sheet is a child of the host and is gone as soon as reset() returns, so no wait is
        // needed.
        QVERIFY(!sheet);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 10000);
    }

    // Two pickers, three ways to pick and two confirming keys give twelve rows. Keypad Enter is
    // sent with the keypad modifier, as a real keypad does. Keys and modifiers are stored as int
    // and cast back in the test.
    void returnOnThePickedImageChoosesIt_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("pickedBy");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const bool multiple : {false, true}) {
            for (const QString pickedBy : {QStringLiteral("click"), QStringLiteral("Space"), QStringLiteral("Return")}) {
                const char *const picker = multiple ? "several images" : "one image";
                QTest::addRow("%s, picked by %s, Return", picker, qPrintable(pickedBy))
                    << multiple << pickedBy << int(Qt::Key_Return) << int(Qt::NoModifier);
                QTest::addRow("%s, picked by %s, Enter on the keypad", picker, qPrintable(pickedBy))
                    << multiple << pickedBy << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            }
        }
    }

    // Return on an image not picked picks it, as Space does; on the image
    // just picked it presses the sheet's default button, which hands the
    // choice back, rather than taking the pick away.
    void returnOnThePickedImageChoosesIt()
    {
        QFETCH(bool, multiple);
        QFETCH(QString, pickedBy);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        std::optional<qint64> chosen;
        QList<QList<qint64>> chosenSeveral;
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        if (multiple)
            sheet = MediaMultiPickerView::present(host.get(), website(), {},
                                                  [&](QList<qint64> ids) { chosenSeveral << ids; });
        else
            sheet = MediaPickerView::present(host.get(), website(), std::nullopt, MediaType::Image,
                                             [&](const Media &media) { chosen = media.id; });
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        waitForLoad();
        if (pickedBy == u"click")
            tap(3);
        // Moves the keyboard to image 3 without changing what is picked. After a click it is
        // picked already; in the other rows it is not picked yet.
        QVERIFY(grid()->focusMedia(3));
        QTRY_VERIFY(grid()->hasFocus());
        if (pickedBy == u"Space")
            QTest::keyClick(grid(), Qt::Key_Space);
        else if (pickedBy == u"Return")
            QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The first press may only pick. Had it reached the default button too, the sheet would be
        // closing.
        QVERIFY(sheet);
        QVERIFY(button("sheetConfirmButton")->isEnabled());
        QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!sheet);
        // The outer list counts the calls: exactly one, carrying the single id 3.
        if (multiple)
            QCOMPARE(chosenSeveral, (QList<QList<qint64>>{{3}}));
        else
            QCOMPARE(chosen, std::optional<qint64>(3));
    }

    void multiplePickerMarksAndOrders()
    {
        QList<QList<qint64>> results;
        // 999 names no loaded row: it stays marked and in place.
        sheet = MediaMultiPickerView::present(host.get(), website(), {1, 999, 7},
                                              [&](QList<qint64> ids) { results << ids; });
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Select Images"));
        waitForLoad();
        QCOMPARE(ids(grid()->media()), seededImages);   // images only
        // The count comes from the marks and not from the tiles, so 999 is included.
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Add 3 Images"));
        QVERIFY(button("sheetConfirmButton")->isEnabled());

        // The marks go from {1, 999, 7} to {1, 999}; the two taps that follow make four.
        tap(7);
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Add 2 Images"));
        tap(3);
        tap(2);
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Add 4 Images"));

        QTest::keyClicks(searchField(), QStringLiteral("Shop"));   // the video matches too, but is no image
        QCOMPARE(ids(grid()->media()), QList<qint64>{3});
        // Typing appends to the text already there, so the field now reads "Shopzzz".
        QTest::keyClicks(searchField(), QStringLiteral("zzz"));
        QVERIFY(emptyStateShown());
        QCOMPARE(emptyState()->title(), QStringLiteral("No Images"));
        QCOMPARE(emptyState()->description(), QStringLiteral("No images matching \"Shopzzz\""));

        // Confirms while the search hides every tile: the marks must outlast the filter.
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        // The kept ids 1 and 999 stay in front in the order given. The new ones follow as 2, 3
        // although 3 was tapped first, so the order of the taps does not count.
        QCOMPARE(results, (QList<QList<qint64>>{{1, 999, 2, 3}}));
    }

    void multiplePickerDoneAndCancel()
    {
        QList<QList<qint64>> results;
        sheet = MediaMultiPickerView::present(host.get(), website(), {2},
                                              [&](QList<qint64> ids) { results << ids; });
        waitForLoad();
        tap(2);
        QCOMPARE(button("sheetConfirmButton")->text(), QStringLiteral("Done"));
        QTest::mouseClick(button("sheetCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(results.isEmpty());

        sheet = MediaMultiPickerView::present(host.get(), website(), {2},
                                              [&](QList<qint64> ids) { results << ids; });
        waitForLoad();
        tap(2);
        QTest::mouseClick(button("sheetConfirmButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        // One call with an empty list, which is not the same as the empty results above.
        QCOMPARE(results, (QList<QList<qint64>>{{}}));
    }
};

QTEST_MAIN(TestMediaPicker)
#include "tst_mediapicker.moc"
