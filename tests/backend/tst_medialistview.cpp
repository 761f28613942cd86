// The media library screen against the local backend: load and its states,
// search, delete with either step failing, the edit sheet's save, requests
// finishing after the screen is gone, and a picture of the grid.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/EmptyStateView.h"
#include "models/BackendConfig.h"
#include "platform/ImageCache.h"
#include "platform/Theme.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/TestPalettes.h"
#include "support/TestWebsites.h"
#include "views/home/HomeSections.h"
#include "views/media/MediaCardGridView.h"
#include "views/media/MediaEditSheet.h"
#include "views/media/MediaFileSize.h"
#include "views/media/MediaListView.h"
#include "components/media/images/MediaPreview.h"
#include "views/media/MediaView.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QToolTip>
#include <QAccessible>
#include <QAbstractButton>
#include <QtTest>

#include <memory>

namespace {

using Content = MediaListView::Content;

const QString admin = QStringLiteral("admin@example.com");

// Website 1 is the default; its seeded files are ids 7, 3, 2 and 1, newest first. Website 2 has 5
// and 4, and 999 has none.
Website website(qint64 id = 1)
{
    Website site = TestWebsites::withFlags(TestWebsites::everySection);
    site.id = id;
    return site;
}

// Keeps the order, so comparing the result with a list checks the sorting as well as the contents.
QList<qint64> ids(const QList<Media> &media)
{
    QList<qint64> out;
    for (const Media &item : media)
        out.append(item.id);
    return out;
}

// Asks the backend with the service key, past the client and the screen, so it shows what was
// really stored or deleted.
bool rowExists(qint64 id)
{
    return !DevBackend::request("GET", QStringLiteral("/rest/v1/media?select=id&id=eq.%1").arg(id),
                                DevBackend::serviceKey())
                .json()
                .toArray()
                .isEmpty();
}

// The stored row as JSON, read with the service key. For a missing row first() is undefined and
// the result an empty object, so looking up a column gives an undefined value.
QJsonObject row(qint64 id)
{
    return DevBackend::request("GET", QStringLiteral("/rest/v1/media?select=*&id=eq.%1").arg(id),
                               DevBackend::serviceKey())
        .json()
        .toArray()
        .first()
        .toObject();
}

// Uses the public address without a key: 200 while the file is stored, 404 once it has been
// removed.
int objectStatus(const QString &path)
{
    return DevBackend::request("GET", "/storage/v1/object/public/media/" + path).status;
}

// Matches method and path exactly. The log keeps the query apart from the path, so requests for
// different rows of one table are all found, and a test that cares about the row looks at "query"
// itself.
QJsonArray requestsTo(const QString &method, const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        if (entry["method"].toString() == method && entry["path"].toString() == path)
            found.append(entry);
    }
    return found;
}

// Loads of the library (the tests' own checks of rows go by id).
int libraryLoads()
{
    int count = 0;
    for (const QJsonValue &entry : requestsTo("GET", "/rest/v1/media"))
        count += entry["query"].toString().contains("website_id=eq.") ? 1 : 0;
    return count;
}

// The symbol's pixels in `area` on `ground`: those in red, and those in a grey
// (the secondary colour), each at least partly covered by the symbol.
struct Ink
{
    int red = 0;
    int grey = 0;
};

// A pixel of (200, 40, 40) is red, as 200 - 40 = 160 is above 50. One of (110, 110, 115) on white
// is grey: its channels lie 5 apart and its lightness differs from the ground by far more than 40.
// Pixels that are neither, such as the ground, are not counted.
Ink inkIn(const QImage &image, const QRect &area, const QColor &ground)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The distance between the strongest and the weakest channel, near 0 for greys.
            const int spread = qMax(pixel.red(), qMax(pixel.green(), pixel.blue()))
                               - qMin(pixel.red(), qMin(pixel.green(), pixel.blue()));
            if (pixel.red() - qMax(pixel.green(), pixel.blue()) > 50)
                ++ink.red;
            else if (spread < 20 && qAbs(pixel.lightness() - ground.lightness()) > 40)
                ++ink.grey;
        }
    }
    return ink;
}

} // namespace

// Each test starts from fresh data through init() and builds its own screen with openLibrary(),
// which most then wait on until the grid is up. They act through clicks and keys or by calling the
// view, and compare the screen with the backend's rows, files and request log. The sign-in made in
// initTestCase() is shared.
class MediaListViewTest : public BackendTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsNewestFirstAfterTheLoadingState();
    void searchNarrowsTheGrid();
    void emptyLibraryWhateverTheSearch();
    void failedLoadShowsTheErrorAndKeepsTheFiles();
    void everyLoadShowsTheProgressIndicator();
    void cardsShowSizeAndCaption();
    void trashTurnsRedOnlyUnderThePointer_data();
    void trashTurnsRedOnlyUnderThePointer();
    void cardTipsNameNeitherFileNorDate();
    void deleteAsksThenRemoves();
    void theTrashIsReachedByTheKeyboard();
    void cardBeingDeletedTakesNoSecondDelete();
    void deleteWithAFailingStep_data();
    void deleteWithAFailingStep();
    void editSheetSavesCaptionAndDescription();
    void failedSaveKeepsTheSheetOpen();
    void leavingTheEditSheetWithChangesAsks_data();
    void leavingTheEditSheetWithChangesAsks();
    void focusReturnsToTheEditedItem_data();
    void focusReturnsToTheEditedItem();
    void requestsOutliveTheirWidgets();
    void uploadOpensTheSheetAndReloadsAfterward();
    void homeWindowShowsTheLibrary();
    void libraryWithoutSearchPutsTheUploadFirst();
    void pictures_data();
    void pictures();

private:
    MediaListView *openLibrary(qint64 websiteId = 1);
    DialogSheet *openEditSheet(qint64 mediaId);

    // Held as a member so that cleanup() removes the screen even after a failed check, and so that
    // requestsOutliveTheirWidgets() can destroy it at a chosen moment.
    std::unique_ptr<MediaListView> m_view;
};

void MediaListViewTest::initTestCase()
{
    // Called for its side effect of pointing the app at the local backend, so it has to precede
    // the first use of backendClient().
    DevBackend::url();
    DevBackend::reset();
    // Installed before the sign-in, so the session is kept in memory for this run.
    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    awaitTask(backendClient().auth().signInWithOtp(admin));
    awaitTask(backendClient().auth().verifyOtp(admin, DevBackend::latestCode(admin)));
}

// This slot hides the one of the base class, which therefore has to be called by hand.
void MediaListViewTest::init()
{
    BackendTest::init();   // keeps sessions: only data, files, log and faults
    ImageCache::shared().clear();
}

// The screen goes before the base class cleans up, so no view of the test is alive by then.
void MediaListViewTest::cleanup()
{
    m_view.reset();
    BackendTest::cleanup();
}

// The pointer stays owned by m_view and is valid until the next openLibrary() or a reset. The load
// may still be running on return, so callers wait for the content they need.
MediaListView *MediaListViewTest::openLibrary(qint64 websiteId)
{
    m_view = std::make_unique<MediaListView>(website(websiteId));
    m_view->resize(900, 700);
    m_view->show();
    // A function that returns a pointer cannot use QVERIFY, whose failure is a plain return.
    if (!QTest::qWaitForWindowExposed(m_view.get()))
        qFatal("library not exposed");
    return m_view.get();
}

// Opens the sheet as a user does, by a click on the tile. The grid must already show the file, and
// an earlier sheet must be gone, or the search by object name could find that one.
DialogSheet *MediaListViewTest::openEditSheet(qint64 mediaId)
{
    MediaCardGridView *grid = m_view->grid();
    const int row = ids(grid->media()).indexOf(mediaId);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(row).center());
    DialogSheet *sheet = nullptr;
    // QTRY_VERIFY contains a plain return, which would not compile in a function with a result;
    // the lambda, returning nothing, gives it a place.
    [&] { QTRY_VERIFY((sheet = m_view->findChild<DialogSheet *>(QStringLiteral("mediaEditDialog")))); }();
    [&] { QTRY_VERIFY(sheet->isVisible()); }();
    return sheet;
}

void MediaListViewTest::loadsNewestFirstAfterTheLoadingState()
{
    // The load still succeeds with this fault, as the grid is expected further down.
    DevBackend::injectFault("GET", "/rest/v1/media", 0, 1, 400);
    MediaListView *view = openLibrary();
    // Compared at once, without polling: the screen has to be in the loading state as soon as it
    // is open.
    QCOMPARE(view->content(), Content::Loading);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("loadingLabel"))->text(), QStringLiteral("Loading media..."));
    QTRY_COMPARE(view->content(), Content::Grid);
    QCOMPARE(ids(view->media()), (QList<qint64>{7, 3, 2, 1}));
    QCOMPARE(ids(view->grid()->media()), (QList<qint64>{7, 3, 2, 1}));

    const QJsonArray loads = requestsTo("GET", "/rest/v1/media");
    // The first count takes in any GET of the table, the second just library loads. Both being 1
    // shows that opening the screen sent one load and no other query for rows.
    QCOMPARE(loads.size(), 1);
    QCOMPARE(libraryLoads(), 1);
    const QString query = loads.first()["query"].toString();
    QVERIFY2(query.contains("website_id=eq.1") && query.contains("order=created_at.desc"), qPrintable(query));
}

void MediaListViewTest::searchNarrowsTheGrid()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Search media"));

    // Typed key by key as a user would; the later searches replace the text at once. The results
    // are compared without waiting, so filtering has to happen within the change of text.
    QTest::keyClicks(search, "PNG");
    QCOMPARE(ids(view->grid()->media()), QList<qint64>{3});
    search->setText(QStringLiteral("morning"));   // a caption and a description
    QCOMPARE(ids(view->grid()->media()), (QList<qint64>{1}));
    search->setText(QStringLiteral("1/"));        // every stored name begins with the website's id
    QCOMPARE(ids(view->grid()->media()), (QList<qint64>{7, 3, 2, 1}));

    search->setText(QStringLiteral("no such file"));
    // Files are loaded but none matches, which is a state apart from Empty, and its title repeats
    // the search text.
    QCOMPARE(view->content(), Content::NoResults);
    auto *noResults = view->findChild<EmptyStateView *>(QStringLiteral("noResultsState"));
    QCOMPARE(noResults->title(), EmptyStateView::searchResultsTitle(QStringLiteral("no such file")));
    search->clear();
    QCOMPARE(view->content(), Content::Grid);
    QCOMPARE(view->grid()->media().size(), 4);
}

// Website 999 has no files. With nothing to search in, a search text must not turn the empty state
// into "no results".
void MediaListViewTest::emptyLibraryWhateverTheSearch()
{
    MediaListView *view = openLibrary(999);
    QTRY_COMPARE(view->content(), Content::Empty);
    auto *empty = view->findChild<EmptyStateView *>(QStringLiteral("emptyState"));
    QCOMPARE(empty->title(), QStringLiteral("No Media"));
    QCOMPARE(empty->systemImage(), QStringLiteral("photo.on.rectangle"));
    QCOMPARE(empty->description(), QStringLiteral("No media files yet"));
    QCOMPARE(empty->findChild<QPushButton *>(QStringLiteral("emptyUploadButton"))->text(),
             QStringLiteral("Upload Media"));
    view->setSearchText(QStringLiteral("anything"));
    QCOMPARE(view->content(), Content::Empty);
}

void MediaListViewTest::failedLoadShowsTheErrorAndKeepsTheFiles()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    // Injected after the first load, so the refresh is what fails. The fault serves one request,
    // which is why the second refresh below succeeds.
    DevBackend::injectFault("GET", "/rest/v1/media", 500);
    view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
    QTRY_COMPARE(view->content(), Content::Error);
    auto *error = view->findChild<EmptyStateView *>(QStringLiteral("errorState"));
    QCOMPARE(error->title(), QStringLiteral("Error"));
    QCOMPARE(error->systemImage(), QStringLiteral("exclamationmark.triangle"));
    QVERIFY(!error->description().isEmpty());
    QCOMPARE(view->media().size(), 4);   // a failed load never blanks what was loaded

    view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
    QTRY_COMPARE(view->content(), Content::Grid);
    // A successful load has to clear the message too, not just switch the content back.
    QVERIFY(!view->errorMessage());
}

void MediaListViewTest::everyLoadShowsTheProgressIndicator()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    DevBackend::injectFault("GET", "/rest/v1/media", 0, 1, 500);
    QList<Content> seen;
    // Connected after the first load, so the list starts with the refresh.
    connect(view, &MediaListView::contentChanged, this, [&](Content content) { seen.append(content); });
    view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
    // Comparing the whole list also rules out a repeated signal or a pass through another state on
    // the way.
    QTRY_COMPARE(seen, (QList<Content>{Content::Loading, Content::Grid}));
}

void MediaListViewTest::cardsShowSizeAndCaption()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    MediaCardGridView *grid = view->grid();
    // Sizes come from HEAD requests of the public files, without credentials.
    for (const Media &media : view->media()) {
        // The size is empty until the HEAD request for that card has been answered.
        QTRY_VERIFY(grid->fileSize(media.id));
        // A GET of the same file gives the true byte count without adding to the HEAD requests
        // counted below.
        const qint64 bytes = DevBackend::request("GET", "/storage/v1/object/public/media/" + media.filename).body.size();
        QCOMPARE(*grid->fileSize(media.id), MediaFileSize::formatted(bytes));
    }
    QCOMPARE(requestsTo("HEAD", "/storage/v1/object/public/media/" + view->media().first().filename).size(), 1);
    // Every thumbnail on screen loads through the rendered 240 x 240 image.
    for (const Media &media : view->media())
        QTRY_COMPARE(grid->images().image(*media.thumbnailURL()).phase, RemoteImage::Phase::Image);

    // Hovering the trash symbol marks it; moving off clears it.
    QTest::mouseMove(grid->viewport(), grid->deleteButtonRect(1).center());
    QTRY_VERIFY(grid->isDeleteHovered(1));
    // The tile lies outside the trash symbol, so this is a move off it within the same card.
    QTest::mouseMove(grid->viewport(), grid->tileRect(1).center());
    QTRY_VERIFY(!grid->isDeleteHovered(1));
}

// One row for each test palette, as the secondary colour and the ground differ between them.
void MediaListViewTest::trashTurnsRedOnlyUnderThePointer_data()
{
    QTest::addColumn<QPalette>("palette");
    for (const auto &[name, palette] : TestPalettes::all())
        QTest::newRow(qPrintable(name)) << palette;
}

// Red while the pointer is on the trash symbol, the secondary colour otherwise:
// the keyboard's trash button shows its focus by its ring, not by the colour.
void MediaListViewTest::trashTurnsRedOnlyUnderThePointer()
{
    QFETCH(QPalette, palette);
    const QPalette original = QApplication::palette();
    // The palette belongs to the whole application. The guard puts it back even when a failed
    // check returns early, so later tests are not drawn in it.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    // Set before the screen is built, so that it is drawn in this palette from the start.
    QApplication::setPalette(palette);
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    view->activateWindow();
    // Tab can move the focus as needed further down only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(view));
    MediaCardGridView *grid = view->grid();
    const int row = 1;
    // The symbol inside the button's padding, clear of its focus ring.
    const QRect symbol = grid->deleteButtonRect(row).adjusted(MediaCardGridView::cardPadding, MediaCardGridView::cardPadding,
                                                              -MediaCardGridView::cardPadding,
                                                              -MediaCardGridView::cardPadding);
    // The row's name becomes part of a file name, with hyphens for its spaces.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    enum Colour { Red, Secondary };
    // Takes a picture of the grid as it is now, saves the card with a margin of 12 pixels under
    // the state's name, then counts the symbol's pixels. The picture is saved before the check, so
    // it is there to look at when the check fails.
    const auto trashIs = [&](Colour colour, const char *state) {
        const QImage picture = grid->viewport()->grab().toImage();
        QDir().mkpath(QStringLiteral("artifacts"));
        picture.copy(grid->tileRect(row).united(grid->deleteButtonRect(row)).adjusted(-12, -12, 12, 12))
            .save(QDir(QStringLiteral("artifacts"))
                      .filePath(QStringLiteral("media-card-trash-%1-%2.png").arg(QLatin1String(state), tag)));
        // The card's ground beside the symbol, within the button's padding.
        const QColor ground = picture.pixelColor(symbol.left() - 4, symbol.center().y());
        const Ink ink = inkIn(picture, symbol, ground);
        const bool red = colour == Red;
        // Red needs at least 4 red pixels. The secondary colour needs at least 4 grey ones and not
        // a single red one, so a symbol that is partly red fails. A failure leaves the lambda
        // alone, and the later states are still checked.
        QVERIFY2(red ? ink.red >= 4 : ink.red == 0 && ink.grey >= 4,
                 qPrintable(QStringLiteral("%1: %2 red, %3 grey pixels").arg(QLatin1String(state)).arg(ink.red).arg(ink.grey)));
    };

    // Starts from a known place: wherever the pointer was before, it is now off the symbol.
    QTest::mouseMove(grid->viewport(), grid->tileRect(row).center());
    trashIs(Secondary, "idle");
    QTest::mouseMove(grid->viewport(), grid->deleteButtonRect(row).center());
    QTRY_VERIFY(grid->isDeleteHovered(row));
    trashIs(Red, "hovered");
    QTest::mouseMove(grid->viewport(), grid->tileRect(row).center());
    QTRY_VERIFY(!grid->isDeleteHovered(row));
    trashIs(Secondary, "left");

    // The keyboard on the card's trash button: its ring, the symbol's colour unchanged.
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    // The trash button belongs to the current card, so this one has to be made current before Tab
    // is pressed.
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), grid->deleteButton());
    // One button widget serves the grid and is laid over the current card's symbol, so its
    // geometry has to equal that card's rectangle.
    QCOMPARE(grid->deleteButton()->geometry(), grid->deleteButtonRect(row));
    trashIs(Secondary, "focused");
    // Its ring in the accent colour round the symbol.
    const QImage ring = grid->viewport()->grab().toImage();
    const QRect button = grid->deleteButtonRect(row);
    const QColor accent = Theme::accent(grid->palette());
    // Sampled one pixel inside the top edge, then inside the left edge, each at the middle, where
    // rounded corners do not reach. name() compares the colours as #rrggbb, without alpha.
    QCOMPARE(ring.pixelColor(button.center().x(), button.top() + 1).name(), accent.name());
    QCOMPARE(ring.pixelColor(button.left() + 1, button.center().y()).name(), accent.name());
    // With the pointer on it as well, it is red.
    QTest::mouseMove(grid->viewport(), grid->deleteButtonRect(row).center());
    QTRY_VERIFY(grid->isDeleteHovered(row));
    trashIs(Red, "focused-hovered");
}

// The card shows neither the stored file name (which holds the upload time) nor
// the upload date, in a tooltip either; the trash says what it does.
void MediaListViewTest::cardTipsNameNeitherFileNorDate()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    MediaCardGridView *grid = view->grid();
    // Asks for the tooltip at a position: hides what is still shown, moves the pointer there and
    // sends the help event directly instead of waiting for the hover delay.
    const auto tipAt = [grid](const QPoint &position) {
        QToolTip::hideText();
        // A failure here returns from the lambda only, so the callers look at
        // QTest::currentTestFailed() after each call.
        QTRY_VERIFY(!QToolTip::isVisible());
        QTest::mouseMove(grid->viewport(), position);
        QHelpEvent help(QEvent::ToolTip, position, grid->viewport()->mapToGlobal(position));
        QApplication::sendEvent(grid->viewport(), &help);
    };
    for (int row = 0; row < grid->media().size(); ++row) {
        const Media &media = grid->media().at(row);
        // The smallest rectangle around thumbnail and trash symbol, used to find points beside
        // both.
        const QRect card = grid->tileRect(row).united(grid->deleteButtonRect(row));
        const QRect trash = grid->deleteButtonRect(row);
        // The thumbnail, the text lines and the card's empty corner.
        for (const QPoint &where : {grid->tileRect(row).center(),
                                    QPoint(card.left() + 4, grid->tileRect(row).bottom() + 14),
                                    QPoint(card.left() + 4, trash.center().y())}) {
            tipAt(where);
            if (QTest::currentTestFailed())
                return;
            // No tooltip or one without text are both accepted; the checks after it also cover
            // text that is kept while hidden.
            QVERIFY2(!QToolTip::isVisible() || QToolTip::text().isEmpty(),
                     qPrintable(QStringLiteral("%1 at row %2").arg(QToolTip::text()).arg(row)));
            QVERIFY(!QToolTip::text().contains(media.filename));
            QVERIFY(media.formattedDate().isEmpty() || !QToolTip::text().contains(media.formattedDate()));
        }
        tipAt(trash.center());
        if (QTest::currentTestFailed())
            return;
        // The trash does have a tip, which also shows that tipAt() is able to bring one up and
        // that the silence elsewhere means something.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Delete"));
    }
    QToolTip::hideText();
}

void MediaListViewTest::deleteAsksThenRemoves()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    // A copy, since its id and filename are needed after the delete has taken the item out of the
    // view's list.
    const Media target = view->media().at(1);   // id 3
    MediaCardGridView *grid = view->grid();

    // Cancelling changes nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(1).center());
    // The same dialog object is shown again for the second click, so the pointer found here stays
    // in use.
    auto *dialog = view->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
    QTRY_VERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete Media"));
    QCOMPARE(dialog->text(), QStringLiteral("Are you sure you want to delete this media? This action cannot be undone."));
    dialog->findChild<QPushButton *>(QStringLiteral("cancelDeleteButton"))->click();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(view->media().size(), 4);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(1).center());
    QTRY_VERIFY(dialog->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();
    // The item leaves the view's list once the backend has answered, so this is polled. The grid
    // is compared straight after and must already agree.
    QTRY_COMPARE(ids(view->media()), (QList<qint64>{7, 2, 1}));
    QCOMPARE(ids(grid->media()), (QList<qint64>{7, 2, 1}));
    QCOMPARE(view->content(), Content::Grid);
    QVERIFY(!rowExists(target.id));
    QCOMPARE(objectStatus(target.filename), 404);
    QCOMPARE(libraryLoads(), 1);   // no reload
    // Only the confirmed delete reached the backend, the cancelled one sent nothing.
    QCOMPARE(requestsTo("DELETE", "/rest/v1/media").size(), 1);
}

// Tab goes from the grid to the current card's trash button, which a screen
// reader names after the card, and Space or Return on it asks as a click does.
void MediaListViewTest::theTrashIsReachedByTheKeyboard()
{
    // Walks the keyboard path twice, first with Space and "Cancel", then with Return and the
    // confirmation, so that both keys are shown to ask first.
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    MediaCardGridView *grid = view->grid();
    QAbstractButton *trash = grid->deleteButton();
    QVERIFY(trash);
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    // Focus alone has to make a card current. The Right key then moves from the first to the
    // second.
    QVERIFY(grid->currentIndex().isValid());
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().row(), 1);   // id 3, "Shop front"

    QTest::keyClick(grid, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), trash);
    QCOMPARE(trash->geometry(), grid->deleteButtonRect(1));
    // The interface that assistive software gets, so role, name and visibility are checked as they
    // would be announced.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(trash);
    QVERIFY(spoken);
    QCOMPARE(spoken->role(), QAccessible::Button);
    // The name is "Delete" followed by the card's own text, here the caption of id 3.
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Delete Shop front"));
    QVERIFY(!spoken->state().invisible);
    // Row 2 is id 2, which has no caption, so its spoken text has to come from something else.
    QCOMPARE(grid->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Cinnamon buns"));

    QTest::keyClick(trash, Qt::Key_Space);
    auto *dialog = view->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
    QTRY_VERIFY(dialog && dialog->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("cancelDeleteButton"))->click();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(view->media().size(), 4);

    // The dialog had taken the focus, so it is put back on the button before the second key.
    trash->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(trash->hasFocus());
    QTest::keyClick(trash, Qt::Key_Return);
    QTRY_VERIFY(dialog->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();
    QTRY_COMPARE(ids(view->media()), (QList<qint64>{7, 2, 1}));
    QVERIFY(!rowExists(3));
}

// A second Delete of the card while its first delete runs would find the row
// gone and report a failure for the delete that worked.
void MediaListViewTest::cardBeingDeletedTakesNoSecondDelete()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    const Media target = view->media().at(1);   // id 3
    MediaCardGridView *grid = view->grid();
    // The backend keeps the DELETE unanswered, so the first delete is certain to be running while
    // the second is tried, without relying on timing.
    DevBackend::holdRequests("DELETE", "/rest/v1/media");
    // Lets the request go even if a check fails and returns early, so that the next test does not
    // start with one held back.
    const auto releaseHeld = qScopeGuard([] { DevBackend::releaseHeldRequests(); });

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(1).center());
    auto *dialog = view->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
    QTRY_VERIFY(dialog && dialog->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();
    // Waits until the first delete has reached the backend; a second click before that would test
    // less.
    QTRY_COMPARE(DevBackend::heldRequests(), 1);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(1).center());
    // Checked straight after the click, so the dialog must not have opened at all.
    QVERIFY(!dialog->isVisible());
    // Calls the delete past the click and the dialog, to show that the view itself refuses. The
    // task is kept in order to ask later whether it ended.
    QCoro::Task<> again = view->deleteMedia(target);   // nor from anywhere else
    DevBackend::releaseHeldRequests();

    QTRY_COMPARE(ids(view->media()), (QList<qint64>{7, 2, 1}));
    QVERIFY(again.isReady());
    // The refused attempts must not leave an error behind, although the row is gone by now.
    QCOMPARE(view->errorMessage(), std::nullopt);
    QCOMPARE(view->content(), Content::Grid);
    QVERIFY(!rowExists(target.id));
    // Three tries to delete, one DELETE sent.
    QCOMPARE(requestsTo("DELETE", "/rest/v1/media").size(), 1);

    // Once it is over, the next card takes a Delete as before.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->deleteButtonRect(1).center());
    // Row 1 is now id 2, which has moved up after the delete.
    QTRY_VERIFY(dialog->isVisible());
    dialog->findChild<QPushButton *>(QStringLiteral("cancelDeleteButton"))->click();
}

// rowKept is expected of the backend's row and of the item in the list alike, so one column serves
// for both.
void MediaListViewTest::deleteWithAFailingStep_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<bool>("rowKept");
    QTest::addColumn<bool>("fileKept");
    // The row goes first: a failed row delete leaves the file, so nothing points at a missing file.
    QTest::newRow("row delete fails") << "/rest/v1/media" << true << true;
    // The row is gone: the item leaves the list, the stray file harms nothing.
    QTest::newRow("file removal fails") << "/storage/v1/object/media" << false << true;
}

void MediaListViewTest::deleteWithAFailingStep()
{
    QFETCH(QString, failingPath);
    QFETCH(bool, rowKept);
    QFETCH(bool, fileKept);
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    // Copied for the same reason as in deleteAsksThenRemoves(): in one of the two cases the item
    // leaves the list.
    const Media target = view->media().at(2);   // id 2
    DevBackend::injectFault("DELETE", failingPath, 500);

    // Awaits the whole delete, so the checks below can compare at once. The confirmation dialog
    // plays no part here.
    awaitTask(view->deleteMedia(target));

    // The error is shown in both cases, also when the row is gone and only the file is left over.
    QCOMPARE(view->content(), Content::Error);
    QVERIFY(view->errorMessage() && !view->errorMessage()->isEmpty());
    QCOMPARE(rowExists(target.id), rowKept);
    // The list has to agree with the backend without a reload.
    QCOMPARE(ids(view->media()).contains(target.id), rowKept);
    QCOMPARE(objectStatus(target.filename) == 200, fileKept);

    // The next load clears the error.
    awaitTask(view->loadMedia());
    QCOMPARE(view->content(), Content::Grid);
    // A load from the backend confirms what the list showed before it.
    QCOMPARE(ids(view->media()).contains(target.id), rowKept);
}

void MediaListViewTest::editSheetSavesCaptionAndDescription()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    // The sheet deletes itself after closing. The QPointer then turns null, which is how the test
    // sees that it is gone.
    QPointer<DialogSheet> sheet = openEditSheet(1);   // caption "Morning bake", description "Sourdough loaves on a rack"
    // The library is 700 pixels high here, which gives a sheet of 620.
    QCOMPARE(sheet->height(), m_view->height() - 80);   // sized from the window it opens over
    auto *content = sheet->findChild<MediaEditSheet *>();
    auto *save = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"));
    auto *caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
    auto *description = sheet->findChild<QPlainTextEdit *>(QStringLiteral("descriptionField"));
    QCOMPARE(caption->text(), QStringLiteral("Morning bake"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Sourdough loaves on a rack"));
    // The row's file name as stored, its website's folder included.
    auto *filename = sheet->findChild<QLabel *>(QStringLiteral("filenameValue"));
    // The list is newest first, so last() is id 1, the file being edited.
    QCOMPARE(filename->text(), view->media().last().filename);
    QVERIFY(filename->text().contains(QLatin1Char('/')));
    // The description is styled as the caption is: the same font, ground, outline and inset.
    QCOMPARE(description->font(), caption->font());
    QCOMPARE(description->frameShape(), QFrame::NoFrame);
    // The two style sheets differ in the class name of their selector. With that replaced, the
    // texts have to be equal.
    QCOMPARE(description->styleSheet().replace(QStringLiteral("QPlainTextEdit"), QStringLiteral("QLineEdit")),
             caption->styleSheet());
    QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("openInBrowserButton")));
    // The sheet finds out the size by itself, so it arrives some time after opening, and its label
    // is checked after that.
    QTRY_VERIFY(content->fileSize());
    QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("fileSizeValue"))->isVisible());
    QTRY_COMPARE(sheet->findChild<MediaPreview *>()->contentKind(), MediaThumbnailPainter::Content::Kind::Image);

    // Save follows the difference from the stored values, exactly.
    QVERIFY(!save->isEnabled());
    QTest::keyClick(caption, Qt::Key_End);
    QTest::keyClicks(caption, "s");
    QVERIFY(save->isEnabled());
    // Typing "s" and removing it restores the stored text. Save must go off again, so it depends
    // on the values and not on whether a key was pressed.
    QTest::keyClick(caption, Qt::Key_Backspace);
    QVERIFY(!save->isEnabled());

    caption->setText(QStringLiteral(" "));
    // The two fields now hold the edge cases: a caption of one space, which is a value and must
    // not be trimmed, and an empty description, which is to be stored as null.
    description->clear();
    QVERIFY(save->isEnabled());
    DevBackend::clearRequestLog();
    // Created before the click, so the reload that follows the save cannot be missed.
    QSignalSpy finished(view, &MediaListView::loadFinished);
    save->click();

    QTRY_VERIFY(!sheet);   // closed and deleted
    const QJsonArray patches = requestsTo("PATCH", "/rest/v1/media");
    QCOMPARE(patches.size(), 1);
    // The filter names this one row. With "select=id" the answer can list the ids that were
    // changed, which tells a save that matched nothing from one that worked.
    QCOMPARE(patches.first()["query"].toString(), QStringLiteral("select=id&id=eq.1"));
    // Compared as JSON objects, so the order of keys and the spacing do not matter, while an extra
    // or missing column would fail.
    QCOMPARE(QJsonDocument::fromJson(patches.first()["body"].toString().toUtf8()).object(),
             QJsonDocument::fromJson(R"({"caption":" ","description":null})").object());
    QCOMPARE(row(1)["caption"].toString(), QStringLiteral(" "));
    QVERIFY(row(1)["description"].isNull());
    // The library reloads to show the saved values.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(view->media().last().caption, std::optional<QString>(QStringLiteral(" ")));
}

void MediaListViewTest::leavingTheEditSheetWithChangesAsks_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("the window's close button") << false;
}

// Escape and the close button ask before typed changes go; "Cancel" leaves as labelled.
void MediaListViewTest::leavingTheEditSheetWithChangesAsks()
{
    QFETCH(bool, escape);
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    QPointer<DialogSheet> sheet = openEditSheet(1);
    auto *caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
    // Captures by reference, so after the test has opened another sheet and reassigned the
    // pointers, it acts on the new one.
    const auto leave = [&] {
        if (escape)
            QTest::keyClick(caption, Qt::Key_Escape);
        else
            sheet->close();
    };
    // Looks the dialog up anew at each call and gives null unless it is visible, so one that was
    // closed but still exists does not count.
    const auto question = [&]() -> QMessageBox * {
        auto *dialog = sheet->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };

    QTest::keyClick(caption, Qt::Key_End);
    QTest::keyClicks(caption, " with rye");
    leave();
    QTRY_VERIFY(question());
    // With "Cancel" as the default, pressing Return without reading keeps the typed text.
    QCOMPARE(question()->defaultButton()->objectName(), QStringLiteral("cancelButton"));
    QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!question());
    QVERIFY(sheet && sheet->isVisible());
    // After "Cancel" the sheet is still open with the typed text in it, not the stored one.
    QCOMPARE(caption->text(), QStringLiteral("Morning bake with rye"));

    leave();
    QTRY_VERIFY(question());
    QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("discardButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet);
    // Discarding must not have saved anything: the backend still has the seeded caption.
    QCOMPARE(row(1)["caption"].toString(), QStringLiteral("Morning bake"));

    // Without changes it closes at once; with them, the explicit "Cancel" does too.
    sheet = openEditSheet(1);
    // The old field went with its sheet, so the pointer that leave() uses has to be fetched again.
    caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
    // Nothing was typed, so no question is answered here; if one came up, the sheet would stay and
    // the next check would time out.
    leave();
    QTRY_VERIFY(!sheet);
    sheet = openEditSheet(1);
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("captionField")), "!");
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("sheetCancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!sheet);
}

// Saving reloads the library, which renews the grid's items, while cancelling leaves them alone.
// The focus has to come back in both cases.
void MediaListViewTest::focusReturnsToTheEditedItem_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("cancelled") << false;
    QTest::newRow("saved, after the reload") << true;
}

void MediaListViewTest::focusReturnsToTheEditedItem()
{
    QFETCH(bool, save);
    MediaListView *view = openLibrary();
    QApplication::setActiveWindow(view);
    QVERIFY(QTest::qWaitForWindowActive(view));
    QTRY_COMPARE(view->content(), Content::Grid);
    MediaCardGridView *grid = view->grid();
    // Keyboard only: the second item made current, then opened with Return.
    grid->setFocus();
    // Looks the row up by id, so the test does not rest on the sort order.
    grid->setCurrentIndex(grid->model()->index(ids(grid->media()).indexOf(3), 0));
    QTest::keyClick(grid, Qt::Key_Return);
    QPointer<DialogSheet> sheet;
    QTRY_VERIFY((sheet = view->findChild<DialogSheet *>(QStringLiteral("mediaEditDialog"))));
    QTRY_VERIFY(sheet->isVisible());
    QSignalSpy finished(view, &MediaListView::loadFinished);
    if (save) {
        auto *caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
        caption->setText(QStringLiteral("Shop front at dusk"));
        sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"))->click();
        // Waits for the reload, because focus and current item must hold after the rows were
        // replaced, not just before.
        QTRY_COMPARE(finished.size(), 1);
    } else {
        // The same way out as the sheet's own cancelling, without a question.
        sheet->reject();
    }
    QTRY_VERIFY(!sheet);
    // The grid is the window's focus widget again, on the same item.
    QTRY_COMPARE(view->window()->focusWidget(), grid);
    QVERIFY(grid->currentIndex().isValid());
    // Compared by id, since a row number alone would not prove that it is the same file after a
    // reload.
    QCOMPARE(grid->media().at(grid->currentIndex().row()).id, qint64(3));
}

void MediaListViewTest::failedSaveKeepsTheSheetOpen()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    QPointer<DialogSheet> sheet = openEditSheet(2);   // no caption
    // The pointers fetched here belong to this sheet and are fetched again for the second one
    // below.
    auto *content = sheet->findChild<MediaEditSheet *>();
    auto *save = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"));
    auto *caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
    QVERIFY(caption->text().isEmpty());
    QTest::keyClicks(caption, "Buns");

    DevBackend::injectFault("PATCH", "/rest/v1/media", 500);
    save->click();
    // The message appears once the failed answer is in, so it is polled; the label is then
    // compared with it directly.
    QTRY_VERIFY(content->errorMessage());
    auto *errorLabel = sheet->findChild<QLabel *>(QStringLiteral("errorLabel"));
    QVERIFY(errorLabel->isVisible());
    QCOMPARE(errorLabel->text(), *content->errorMessage());
    QVERIFY(sheet->isVisible());
    QCOMPARE(caption->text(), QStringLiteral("Buns"));
    // Save has to become usable again after a failure, or the user could not retry without typing
    // something.
    QTRY_VERIFY(save->isEnabled());
    // An absent column and a null are both accepted as no caption.
    QVERIFY(!row(2).contains("caption") || row(2)["caption"].isNull());

    // A second try clears the message and closes the sheet.
    save->click();
    // The fault was spent on the first try, so the same text goes through now.
    QTRY_VERIFY(!sheet);
    QCOMPARE(row(2)["caption"].toString(), QStringLiteral("Buns"));

    // A file removed by another editor meanwhile: the save matches no row and says so.
    sheet = openEditSheet(2);
    // All three pointers from the first sheet are dangling after it was deleted, so each has to be
    // looked up in the new one.
    content = sheet->findChild<MediaEditSheet *>();
    caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
    save = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"));
    caption->setText(QStringLiteral("Buns and rolls"));
    QVERIFY(save->isEnabled());
    // Removed with the service key while the sheet is open, so the screen has no way of knowing
    // before it saves.
    QCOMPARE(DevBackend::request("DELETE", QStringLiteral("/rest/v1/media?id=eq.2"), DevBackend::serviceKey()).status,
             204);
    save->click();
    QTRY_VERIFY(content->errorMessage());
    // The backend accepts an update that matches no row, so the save has to notice the empty
    // result by itself. The text is kept, as after any other failure.
    QVERIFY2(content->errorMessage()->contains(QStringLiteral("no longer exists")), qPrintable(*content->errorMessage()));
    QVERIFY(sheet->isVisible());
    QCOMPARE(caption->text(), QStringLiteral("Buns and rolls"));
}

void MediaListViewTest::requestsOutliveTheirWidgets()
{
    // Each request is held in the backend until the screen is gone, then let
    // go; the next step starts once its answer has left.
    const auto closeWhileHeld = [this](const QString &method) {
        // Waits until the request has arrived, since destroying the screen earlier could mean that
        // it was never sent.
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        // Destroys the view while its request waits for an answer. If the answer then touched a
        // deleted widget, the program could crash here or in a later step.
        m_view.reset();
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE(requestsTo(method, "/rest/v1/media").size(), 1);
    };

    // A load still running when the screen goes.
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    // The library's first load went to the same path, so it is dropped for the count in
    // closeWhileHeld() to come to 1.
    DevBackend::clearRequestLog();
    DevBackend::holdRequests("GET", "/rest/v1/media");
    view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
    QTRY_COMPARE(view->content(), Content::Loading);
    closeWhileHeld("GET");
    // A failed check inside the lambda returns from the lambda only, so the test has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;

    // A save still running when the screen and its sheet go.
    view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    DialogSheet *sheet = openEditSheet(7);
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("captionField")), "!");
    DevBackend::holdRequests("PATCH", "/rest/v1/media");
    sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"))->click();
    // The sheet reports loading once the save has started, so the screen is destroyed in the
    // middle of it.
    QTRY_VERIFY(sheet->isLoading());
    closeWhileHeld("PATCH");
    if (QTest::currentTestFailed())
        return;

    // A sheet open over a library inside a window goes with the library, not the window.
    QWidget window;
    window.resize(900, 700);
    // Here the library is a child of the window and not held by m_view, so it can be deleted while
    // the window lives on.
    auto *inner = new MediaListView(website(), &window);
    inner->resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(inner->content(), Content::Grid);
    QTest::mouseClick(inner->grid()->viewport(), Qt::LeftButton, {}, inner->grid()->tileRect(0).center());
    QPointer<DialogSheet> open;
    QTRY_VERIFY((open = inner->findChild<DialogSheet *>(QStringLiteral("mediaEditDialog"))) && open->isVisible());
    delete inner;
    // Checked with no event loop in between: the sheet must be destroyed along with the library,
    // not at some later time.
    QVERIFY(!open);

    // A delete still running.
    view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    DevBackend::holdRequests("DELETE", "/rest/v1/media");
    // The task object is a local of the test and outlives the view that started it.
    QCoro::Task<> pending = view->deleteMedia(view->media().first());
    closeWhileHeld("DELETE");
    // Closing the screen does not cancel the delete: the first item, id 7, is gone from the
    // backend.
    QVERIFY(!rowExists(7));
}

void MediaListViewTest::uploadOpensTheSheetAndReloadsAfterward()
{
    MediaListView *view = openLibrary();
    QTRY_COMPARE(view->content(), Content::Grid);
    view->findChild<QToolButton *>(QStringLiteral("uploadButton"))->click();
    QWidget *sheet = nullptr;
    // Found by object name as a plain QWidget, as the test needs nothing of its own type.
    QTRY_VERIFY((sheet = view->findChild<QWidget *>(QStringLiteral("mediaUploadView"))) && sheet->isVisible());
    // The upload view sits inside a window of its own, so that window is what gets closed.
    sheet->window()->close();

    // The reported row is ignored: the library reloads, showing the progress indicator meanwhile.
    DevBackend::clearRequestLog();
    QList<Content> seen;
    connect(view, &MediaListView::contentChanged, this, [&](Content content) { seen.append(content); });
    // Called directly in place of a real upload. The row passed is one that the list already has,
    // so a count of 4 afterwards shows that it was not added a second time.
    view->uploadCompleted(view->media().first());
    QTRY_COMPARE(seen, (QList<Content>{Content::Loading, Content::Grid}));
    QCOMPARE(libraryLoads(), 1);
    QCOMPARE(view->media().size(), 4);
}

void MediaListViewTest::homeWindowShowsTheLibrary()
{
    QWidget host;
    // Website 2, so the ids 5 and 4 at the end prove that the context's website reached the
    // library and not some default.
    const SectionContext context{website(2), nullptr, {}};
    QWidget *list = HomeSections::section(SidebarItem::Media).makeList(context, &host);
    // The section hands out a plain QWidget; the cast shows that it is this screen and gives
    // access to its list.
    auto *library = qobject_cast<MediaListView *>(list);
    QVERIFY(library);
    host.resize(800, 600);
    list->resize(800, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_COMPARE(library->content(), Content::Grid);
    QCOMPARE(ids(library->media()), (QList<qint64>{5, 4}));
}

// Covers MediaView, which has no search field and no refresh button and treats a finished upload
// differently from MediaListView: it puts the reported row first instead of loading again.
void MediaListViewTest::libraryWithoutSearchPutsTheUploadFirst()
{
    auto view = std::make_unique<MediaView>(website());
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_COMPARE(view->content(), Content::Grid);
    QVERIFY(!view->findChild<QLineEdit *>(QStringLiteral("searchField")));
    QVERIFY(!view->findChild<QToolButton *>(QStringLiteral("refreshButton")));
    QVERIFY(view->findChild<QToolButton *>(QStringLiteral("uploadButton")));

    Media uploaded = view->media().last();   // an older row reported as new stays first
    // An id that no seeded row has, so the row counts as new and can be told apart in the list.
    uploaded.id = 4242;
    DevBackend::clearRequestLog();
    view->uploadCompleted(uploaded);
    // Compared at once, as no request is needed to add the row.
    QCOMPARE(ids(view->media()), (QList<qint64>{4242, 7, 3, 2, 1}));
    QCOMPARE(ids(view->grid()->media()).first(), 4242);
    // An upload that reports no row must leave the list as it is, with the five items it has.
    view->uploadCompleted(std::nullopt);
    QCOMPARE(view->media().size(), 5);
    // Neither report reloaded: a load sent after them is the only one.
    awaitTask(view->loadMedia());
    QCOMPARE(libraryLoads(), 1);
}

void MediaListViewTest::pictures_data()
{
    addPaletteRows();
}

// Saves pictures of the library and of the edit sheet at two heights, once per palette. Before
// each one it waits for what arrives late, so that the pictures do not vary with timing.
void MediaListViewTest::pictures()
{
    QFETCH(bool, dark);
    const QPalette original = QApplication::palette();
    // The guard restores the application's palette even when a check returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    if (dark)
        QApplication::setPalette(TestPalettes::dark());
    const QString suffix = dark ? QStringLiteral("-dark") : QString();
    MediaListView *view = openLibrary();
    m_view->resize(1000, 640);
    QTRY_COMPARE(view->content(), Content::Grid);
    for (const Media &media : view->media()) {
        QTRY_COMPARE(view->grid()->images().image(*media.thumbnailURL()).phase, RemoteImage::Phase::Image);
        // A loaded image is still being faded in; the picture waits for 1.0, fully shown.
        QTRY_COMPARE(view->grid()->images().image(*media.thumbnailURL()).fade, 1.0);
        QTRY_VERIFY(view->grid()->fileSize(media.id));
    }
    // QImage and QPixmap do not create missing folders when saving. The path is relative to the
    // working directory.
    QDir().mkpath(QStringLiteral("artifacts"));
    const QString path =
        QDir(QStringLiteral("artifacts")).absoluteFilePath(QStringLiteral("media-library%1.png").arg(suffix));
    QVERIFY(view->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // The edit sheet as it opens over the library: sized from the window.
    QPointer<DialogSheet> sheet = openEditSheet(1);
    // The window was resized to a height of 640, so the sheet is 560 high here: it follows the
    // current size, not a fixed one.
    QCOMPARE(sheet->height(), m_view->height() - 80);
    QTRY_COMPARE(sheet->findChild<MediaPreview *>()->contentKind(), MediaThumbnailPainter::Content::Kind::Image);
    QTRY_COMPARE(sheet->findChild<MediaPreview *>()->content().fade, 1.0);
    QVERIFY(sheet->grab().save(
        QDir(QStringLiteral("artifacts")).absoluteFilePath(QStringLiteral("media-edit-sheet-open%1.png").arg(suffix))));
    // At its largest, which shows every section, the file's size read.
    QTRY_VERIFY(sheet->findChild<MediaEditSheet *>()->fileSize());
    // The width is kept, and the height goes to the most that the sheet allows.
    sheet->resize(sheet->width(), sheet->maximumHeight());
    QVERIFY(sheet->grab().save(
        QDir(QStringLiteral("artifacts")).absoluteFilePath(QStringLiteral("media-edit-sheet%1.png").arg(suffix))));
    // Nothing was changed in the sheet, so it closes without asking and is gone before the palette
    // is restored.
    sheet->reject();
    QTRY_VERIFY(!sheet);
}

LARKSPINDLE_TEST_MAIN(MediaListViewTest)
#include "tst_medialistview.moc"
