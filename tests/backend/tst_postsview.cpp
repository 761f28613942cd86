// The self-contained posts view against the local backend: its loading and
// error states, its own selection (no unsaved-changes guard) and what the form
// callbacks reload.
#include "components/form/FormHeaderBar.h"
#include "components/form/SaveButton.h"
#include "components/widgets/EmptyStateView.h"
#include "services/UnsavedChangesManager.h"
#include "platform/ImageCache.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/PostFormFixture.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostFormState.h"
#include "views/posts/PostFormView.h"
#include "views/posts/PostRowDetails.h"
#include "views/posts/PostsView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace PostFixtures;
using Content = PostsView::Content;

namespace {

// These paths are matched against the backend's request log by getsOf, and postsPath also names
// the request that injectFault disturbs, so the same text serves both.
const QString postsPath = QStringLiteral("/rest/v1/posts");
const QString tagLinksPath = QStringLiteral("/rest/v1/posts_tags");
const QString locksPath = QStringLiteral("/rest/v1/document_locks");

// Loads of the whole list (the form reads its one post by id from the same table).
int listLoads()
{
    int count = 0;
    // The bool adds 0 or 1: a log holding one query with website_id and one with only an id gives
    // 1.
    for (const QUrlQuery &query : getsOf(postsPath))
        count += query.hasQueryItem(QStringLiteral("website_id"));
    return count;
}

// Reads of the list's locks (the form's lock manager reads its one post's row).
int listLockReads()
{
    int count = 0;
    // A filter over many ids is sent as "in.(1,2,3)", one over a single id as "eq.2", so the
    // prefix alone tells the list's read from the form's.
    for (const QUrlQuery &query : getsOf(locksPath))
        count += query.queryItemValue(QStringLiteral("document_id")).startsWith(u"in.");
    return count;
}

} // namespace

// Every test builds its own view, shows it and waits for the first load before touching the rows,
// while the signed-in fixture is shared by the whole run. Checks of network traffic count entries
// in the backend's request log, so a test clears the log just before the step it measures.
// Expectations on the second column go through formItem, which tells no form, a create form and an
// edit form apart.
class TestPostsView : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<PostFormFixture> fixture;
    // Borrowed from the fixture, so it must not be used once cleanupTestCase has released the
    // fixture.
    UnsavedChangesManager *guard = nullptr;
    std::unique_ptr<PostsView> view;

    // The view as the app builds it: the application's client, signed in.
    PostsView *openView(qint64 websiteId)
    {
        // The website is fetched before the log is cleared, so whatever that takes is not counted
        // among the view's own requests.
        const Website site = fixture->website(websiteId);
        DevBackend::clearRequestLog();
        view = std::make_unique<PostsView>(site, fixture->environment());
        view->resize(1000, 700);
        return view.get();
    }

    // Null when the second column holds something else, such as the empty state shown with no
    // selection.
    PostFormView *form() const { return qobject_cast<PostFormView *>(view->detail()); }

    bool awaitLoad()
    {
        // A spy sees only signals sent after it is made. Call this right after show(), before
        // events are processed, or the load may finish unnoticed and the wait runs its full ten
        // seconds.
        QSignalSpy finished(view->column(), &ListColumnBase::loadFinished);
        return finished.wait(10000);
    }

    void clickPost(qint64 id)
    {
        QListView *list = view->listView();
        int row = -1;
        // Row numbers follow the filtered list, so the id is looked up there and not in posts(),
        // which still holds the posts a search hides.
        const QList<Post> shown = view->filteredPosts();
        for (int index = 0; index < shown.size(); ++index) {
            if (shown.at(index).id == id)
                row = index;
        }
        // For an id the list does not show, the test is marked as failed here and no click is
        // sent.
        QVERIFY(row >= 0);
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list itself.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The item id of the form in the second column; none for the create form.
    std::optional<std::optional<qint64>> formItem() const
    {
        PostFormView *shown = form();
        if (!shown)
            return std::nullopt;
        const PostFormState &state = shown->controller()->state();
        // Both branches become an optional id, which the return then wraps once more. A create
        // form therefore gives a filled outer optional with an empty one inside, which is not
        // equal to the plain nullopt returned when there is no form.
        return state.isCreating() ? std::nullopt : state.savedPostId();
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<PostFormFixture>();
        guard = fixture->guard();
        fixture->signIn(QStringLiteral("admin@example.com"), 1);
    }

    void init()
    {
        BackendTest::init();
    }

    void cleanup()
    {
        // The view goes first, so that none of its forms is still alive when the guard is reset
        // and the backend cleaned up.
        view.reset();
        guard->reset();
        BackendTest::cleanup();
    }

    void cleanupTestCase()
    {
        fixture.reset();
    }

    void loadingShowsOnlyForALoadFromEmpty()
    {
        openView(1);
        view->show();
        // Checked before the event loop runs again, so no answer can have come in yet.
        QCOMPARE(view->content(), Content::Loading);
        QVERIFY(awaitLoad());
        QCOMPARE(view->content(), Content::Rows);
        QCOMPARE(view->posts().size(), 3);

        // A refresh keeps the rows on screen all the way.
        DevBackend::injectFault(QStringLiteral("GET"), postsPath, 0, 1, 300);
        QSignalSpy finished(view->column(), &ListColumnBase::loadFinished);
        view->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
        QCOMPARE(view->content(), Content::Rows);
        // Loading means a load with no rows to show; a refresh under way does not count.
        QVERIFY(!view->isLoading());
        QVERIFY(finished.wait(10000));
        QCOMPARE(view->content(), Content::Rows);
    }

    void failedRefreshShowsTheErrorInPlaceOfTheRows()
    {
        openView(1);
        view->show();
        QVERIFY(awaitLoad());
        DevBackend::injectFault(QStringLiteral("GET"), postsPath, 500);
        DevBackend::clearRequestLog();
        awaitTask(view->loadPosts());
        QCOMPARE(view->content(), Content::Error);
        // The rows leave the screen but not the view: the three posts from the earlier load are
        // kept behind the error.
        QCOMPARE(view->posts().size(), 3);
        QVERIFY(view->errorMessage());
        QCOMPARE(view->findChild<EmptyStateView *>(QStringLiteral("errorState"))->description(),
                 *view->errorMessage());
        // The locks are asked for only once the posts have arrived, so a failed load sends no read
        // of them.
        QCOMPARE(listLockReads(), 0);

        // The injected fault was used up by the one failed request, so the same call now succeeds
        // and clears the error.
        awaitTask(view->loadPosts());
        QCOMPARE(view->content(), Content::Rows);
    }

    void noPostsOffersToCreateOne()
    {
        auto service = serviceClient();
        // Removed before the view opens, so that its very first load already comes back empty.
        awaitTask(service->from(QStringLiteral("posts")).remove().eq(QStringLiteral("website_id"), 2).executeWithoutResult());
        openView(2);
        view->show();
        QVERIFY(awaitLoad());
        QCOMPARE(view->content(), Content::Empty);
        auto *empty = view->findChild<EmptyStateView *>(QStringLiteral("emptyState"));
        QCOMPARE(empty->title(), QStringLiteral("No Posts"));
        QCOMPARE(empty->description(), QStringLiteral("No posts yet"));
        QCOMPARE(formItem(), std::nullopt);

        auto *create = view->findChild<QPushButton *>(QStringLiteral("emptyCreateButton"));
        QCOMPARE(create->text(), QStringLiteral("Create Post"));
        create->click();
        QCOMPARE(view->selection(), std::optional<PostSelection>(PostSelection::create()));
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(std::optional<qint64>()));
    }

    void searchWithoutMatches()
    {
        openView(1);
        view->show();
        QVERIFY(awaitLoad());
        view->setSearchText(QStringLiteral("no such words"));
        // No wait is needed: the search filters the posts already loaded, within the call.
        QCOMPARE(view->content(), Content::NoResults);
        auto *noResults = view->findChild<EmptyStateView *>(QStringLiteral("noResultsState"));
        QCOMPARE(noResults->title(), EmptyStateView::searchResultsTitle(QStringLiteral("no such words")));
        view->setSearchText({});
        QCOMPARE(view->content(), Content::Rows);
        QCOMPARE(view->filteredPosts(), view->posts());
    }

    void withoutTagsNoTagLinksAreRead()
    {
        // Post 5 really has a tag link, so the count of 0 below shows that links were not read,
        // not that there were none.
        insert(QStringLiteral("posts_tags"), {QJsonObject{{QStringLiteral("post_id"), 5}, {QStringLiteral("tag_id"), 6}}});
        // Eli's website, read with a client of his own; no form opens here.
        auto editor = signedInClient(QStringLiteral("editor@example.com"));
        const Website site = website(*editor, 3);
        DevBackend::clearRequestLog();
        view = std::make_unique<PostsView>(site, ViewEnvironment{nullptr, guard, nullptr, false}, *editor);
        view->show();
        QVERIFY(awaitLoad());
        QCOMPARE(view->posts().size(), 1);
        QCOMPARE(getsOf(tagLinksPath).size(), 0);
        QCOMPARE(view->details()->row(view->posts().first(), false).tagCount, 0);
        QCOMPARE(listLockReads(), 1);
    }

    void rowsSwitchTheFormWithoutAsking()
    {
        openView(1);
        view->show();
        QVERIFY(awaitLoad());
        view->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(std::optional<qint64>()));

        // Choosing a row while creating edits that post.
        clickPost(1);
        // Post 1 is the third row, hence index 2.
        QCOMPARE(view->selection(), std::optional<PostSelection>(PostSelection::edit(view->posts().at(2))));
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(1));
        // Kept only to compare addresses later; the form may be gone by then, so it must not be
        // dereferenced.
        QWidget *firstForm = view->detail();

        // Unsaved edits do not hold the selection here.
        QSignalSpy formLoaded(form()->controller(), &PostFormController::loadFinished);
        // Typing has to wait for the form's own load, so that the text is added to the stored
        // title.
        QVERIFY(formLoaded.wait(10000));
        auto *title = form()->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTest::keyClicks(title, QStringLiteral(" and more"));
        QVERIFY(form()->controller()->hasChanges());
        // The screen has no guard: its forms leave the window's alone.
        QVERIFY(!guard->hasUnsavedChanges());
        clickPost(2);
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(2));
        QVERIFY(view->detail() != firstForm);
        QVERIFY(!guard->showingDiscardConfirmation());

        // Clearing the list's selection leaves the form open.
        view->listView()->selectionModel()->clear();
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(2));
        // The view selects the open post's row again at once, so list and form keep agreeing.
        QCOMPARE(view->listView()->selectionModel()->selectedRows().size(), 1);
    }

    // Through the form's own buttons: a save reads the list again, its locks
    // with it; "Close" reads only the locks, half a second later; a delete
    // closes the form.
    void saveReloadsTheListAndCancelOnlyTheLocks()
    {
        openView(1);
        view->show();
        QVERIFY(awaitLoad());
        const auto openPost = [this](qint64 id) {
            clickPost(id);
            // The spy is made after the click, which works because the form's load finishes only
            // when events are processed.
            QSignalSpy loaded(form()->controller(), &PostFormController::loadFinished);
            return loaded.wait(10000);
        };

        QVERIFY(openPost(2));
        QTest::keyClicks(form()->findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral(" and more"));
        // Cleared after the form has loaded, so the counts below cover the save alone.
        DevBackend::clearRequestLog();
        QSignalSpy reloaded(view->column(), &ListColumnBase::loadFinished);
        QTest::mouseClick(form()->findChild<FormHeaderBar *>()->saveButton(), Qt::LeftButton);
        QVERIFY(reloaded.wait(10000));
        QCOMPARE(view->selection(), std::nullopt);
        QCOMPARE(view->detail()->objectName(), QStringLiteral("detailEmptyState"));
        auto *empty = qobject_cast<EmptyStateView *>(view->detail());
        QCOMPARE(empty->title(), QStringLiteral("No Post Selected"));
        QCOMPARE(empty->description(), QStringLiteral("Select a post from the list or create a new one"));
        QCOMPARE(listLoads(), 1);
        QCOMPARE(listLockReads(), 1);
        QCOMPARE(view->posts().at(1).title, QStringLiteral("The winter menu and more"));   // post 2

        QVERIFY(openPost(3));
        DevBackend::clearRequestLog();
        QElapsedTimer sinceClose;
        // Started before the click, so the measured time can be longer than the real delay but
        // never shorter.
        sinceClose.start();
        QTest::mouseClick(form()->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_COMPARE(view->selection(), std::nullopt);
        // The locks are read half a second after "Close", not sooner.
        QVERIFY(QTest::qWaitFor([] { return listLockReads() >= 1; }, 5000));
        // The bound is 450 and not 500 to leave 50 ms for a timer that fires slightly early.
        QVERIFY2(sinceClose.elapsed() >= 450, qPrintable(QString::number(sinceClose.elapsed())));
        // Then nothing: two seconds after "Close" a late reload of the list, or
        // a second read of the locks, would have come.
        QTest::qWait(int(qMax<qint64>(0, 2000 - sinceClose.elapsed())));
        // The wait above covers what is left of two seconds: with 700 ms gone it lasts 1300 ms,
        // with more than 2000 gone it returns at once.
        QCOMPARE(listLockReads(), 1);
        QCOMPARE(listLoads(), 0);

        QVERIFY(openPost(3));
        QTest::mouseClick(form()->findChild<QPushButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
        // The click has returned with the box still open, so the confirmation does not block and
        // can be answered from here.
        auto *confirmation = form()->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
        QVERIFY(confirmation);
        confirmation->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();
        // The form closes only some time after the confirmation, so the selection is polled.
        QTRY_COMPARE(view->selection(), std::nullopt);
    }
};

// The generated main creates the application object the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestPostsView)
#include "tst_postsview.moc"
