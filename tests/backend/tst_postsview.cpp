// The self-contained posts view against the local backend: its loading and
// error states, its own selection (no unsaved-changes guard) and what the form
// callbacks reload.
#include "components/EmptyStateView.h"
#include "components/UnsavedChangesManager.h"
#include "platform/ImageCache.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/PlaceholderFormView.h"
#include "views/posts/PostRowDetails.h"
#include "views/posts/PostsView.h"

#include <QListView>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace PostFixtures;
using Content = PostsView::Content;

namespace {

const QString postsPath = QStringLiteral("/rest/v1/posts");
const QString tagLinksPath = QStringLiteral("/rest/v1/posts_tags");
const QString locksPath = QStringLiteral("/rest/v1/document_locks");

} // namespace

class TestPostsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendClient> admin;
    std::unique_ptr<UnsavedChangesManager> guard;
    std::unique_ptr<PostsView> view;

    PostsView *openView(BackendClient &client, qint64 websiteId)
    {
        const Website site = website(client, websiteId);
        DevBackend::clearRequestLog();
        view = std::make_unique<PostsView>(site, ViewEnvironment{nullptr, guard.get(), nullptr, false}, client);
        view->resize(900, 600);
        return view.get();
    }

    bool awaitLoad()
    {
        QSignalSpy finished(view.get(), &PostsView::loadFinished);
        return finished.wait(10000);
    }

    void clickPost(qint64 id)
    {
        QListView *list = view->listView();
        int row = -1;
        const QList<Post> shown = view->filteredPosts();
        for (int index = 0; index < shown.size(); ++index) {
            if (shown.at(index).id == id)
                row = index;
        }
        QVERIFY(row >= 0);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The item id of the form in the second column; none for the create form.
    std::optional<std::optional<qint64>> formItem() const
    {
        auto *form = qobject_cast<PlaceholderFormView *>(view->detail());
        if (!form)
            return std::nullopt;
        return form->itemId();
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
    }

    void init()
    {
        DevBackend::reset();
        admin = signedInClient(QStringLiteral("admin@example.com"));
        guard = std::make_unique<UnsavedChangesManager>();
    }

    void cleanup()
    {
        view.reset();
        guard.reset();
        admin.reset();
    }

    void loadingShowsOnlyForALoadFromEmpty()
    {
        openView(*admin, 1);
        view->show();
        QCOMPARE(view->content(), Content::Loading);
        QVERIFY(awaitLoad());
        QCOMPARE(view->content(), Content::Rows);
        QCOMPARE(view->posts().size(), 3);

        // A refresh keeps the rows on screen all the way.
        DevBackend::injectFault(QStringLiteral("GET"), postsPath, 0, 1, 300);
        QSignalSpy finished(view.get(), &PostsView::loadFinished);
        view->findChild<QAction *>(QStringLiteral("refreshAction"))->trigger();
        QCOMPARE(view->content(), Content::Rows);
        QVERIFY(!view->isLoading());
        QVERIFY(finished.wait(10000));
        QCOMPARE(view->content(), Content::Rows);
    }

    void failedRefreshShowsTheError()
    {
        openView(*admin, 1);
        view->show();
        QVERIFY(awaitLoad());
        DevBackend::injectFault(QStringLiteral("GET"), postsPath, 500);
        DevBackend::clearRequestLog();
        awaitTask(view->loadPosts());
        QCOMPARE(view->content(), Content::Error);
        QCOMPARE(view->posts().size(), 3);
        QVERIFY(view->errorMessage());
        QCOMPARE(view->findChild<EmptyStateView *>(QStringLiteral("errorState"))->description(), *view->errorMessage());
        QCOMPARE(getsOf(locksPath).size(), 0);

        awaitTask(view->loadPosts());
        QCOMPARE(view->content(), Content::Rows);
    }

    void noPostsOffersToCreateOne()
    {
        auto service = serviceClient();
        awaitTask(service->from(QStringLiteral("posts")).remove().eq(QStringLiteral("website_id"), 2).executeWithoutResult());
        openView(*admin, 2);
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
        openView(*admin, 1);
        view->show();
        QVERIFY(awaitLoad());
        view->setSearchText(QStringLiteral("no such words"));
        QCOMPARE(view->content(), Content::NoResults);
        auto *noResults = view->findChild<EmptyStateView *>(QStringLiteral("noResultsState"));
        QCOMPARE(noResults->title(), EmptyStateView::searchResultsTitle(QStringLiteral("no such words")));
        view->setSearchText({});
        QCOMPARE(view->content(), Content::Rows);
        QCOMPARE(view->filteredPosts(), view->posts());
    }

    void withoutTagsNoTagLinksAreRead()
    {
        insert(QStringLiteral("posts_tags"), {QJsonObject{{QStringLiteral("post_id"), 5}, {QStringLiteral("tag_id"), 6}}});
        auto editor = signedInClient(QStringLiteral("editor@example.com"));
        openView(*editor, 3);
        view->show();
        QVERIFY(awaitLoad());
        QCOMPARE(view->posts().size(), 1);
        QCOMPARE(getsOf(tagLinksPath).size(), 0);
        QCOMPARE(view->details()->row(view->posts().first(), false).tagCount, 0);
        QCOMPARE(getsOf(locksPath).size(), 1);
    }

    void rowsSwitchTheFormWithoutAsking()
    {
        openView(*admin, 1);
        view->show();
        QVERIFY(awaitLoad());
        view->findChild<QToolButton *>(QStringLiteral("newPostButton"))->click();
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(std::optional<qint64>()));

        // Choosing a row while creating edits that post.
        clickPost(1);
        QCOMPARE(view->selection(), std::optional<PostSelection>(PostSelection::edit(view->posts().at(2))));
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(1));
        QWidget *firstForm = view->detail();

        // Unsaved edits do not hold the selection here.
        guard->setHasUnsavedChanges(true);
        clickPost(2);
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(2));
        QVERIFY(view->detail() != firstForm);
        QVERIFY(!guard->showingDiscardConfirmation());

        // Clearing the list's selection leaves the form open.
        view->listView()->selectionModel()->clear();
        QCOMPARE(formItem(), std::optional<std::optional<qint64>>(2));
        QCOMPARE(view->listView()->selectionModel()->selectedRows().size(), 1);
    }

    void saveReloadsTheListAndCancelOnlyTheLocks()
    {
        openView(*admin, 1);
        view->show();
        QVERIFY(awaitLoad());

        clickPost(2);
        DevBackend::clearRequestLog();
        view->detail()->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(view->selection(), std::nullopt);
        QCOMPARE(view->detail()->objectName(), QStringLiteral("detailEmptyState"));
        auto *empty = qobject_cast<EmptyStateView *>(view->detail());
        QCOMPARE(empty->title(), QStringLiteral("No Post Selected"));
        QCOMPARE(empty->description(), QStringLiteral("Select a post from the list or create a new one"));
        QVERIFY(awaitLoad());
        QCOMPARE(getsOf(postsPath).size(), 1);
        QCOMPARE(getsOf(locksPath).size(), 1);

        clickPost(3);
        DevBackend::clearRequestLog();
        view->detail()->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QCOMPARE(view->selection(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(getsOf(locksPath).size(), 1, 3000);
        QCOMPARE(getsOf(postsPath).size(), 0);
        // The view gives its form no delete.
        clickPost(3);
        QVERIFY(!view->detail()->findChild<QPushButton *>(QStringLiteral("deleteButton")));
    }
};

QTEST_MAIN(TestPostsView)
#include "tst_postsview.moc"
