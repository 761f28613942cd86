// The home window's post list against the local backend: what it reads, in
// which order, what its rows show, and how its selection and refresh behave.
#include "components/widgets/EmptyStateView.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/DocumentLock.h"
#include "models/MediaURLs.h"
#include "platform/ImageCache.h"
#include "platform/ImageNetwork.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/StdoutCapture.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"

#include <QAbstractNetworkCache>
#include <QListView>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace PostFixtures;
using Content = ListColumnBase::Content;

namespace {

// The same strings select entries in the request log and name the target of injectFault, so a
// fault hits exactly the read whose count a test checks.
const QString postsPath = QStringLiteral("/rest/v1/posts");
const QString mediaPath = QStringLiteral("/rest/v1/media");
const QString tagLinksPath = QStringLiteral("/rest/v1/posts_tags");
const QString locksPath = QStringLiteral("/rest/v1/document_locks");

// Keeps the order of the posts. shownRowOf turns a position in this list into a view row, and
// several tests compare whole orderings through it.
QList<qint64> idsOf(const QList<Post> &posts)
{
    QList<qint64> ids;
    for (const Post &post : posts)
        ids.append(post.id);
    return ids;
}


} // namespace

// Qt Test builds one instance for the whole run, so whatever a test must not inherit from the one
// before is recreated in init() and dropped in cleanup(). A typical test changes the backend
// through insert() or a service client, opens the list, waits with loaded(), and then checks both
// what the list holds and which requests the backend logged.
class TestPostListView : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<BackendClient> admin;
    std::unique_ptr<UnsavedChangesManager> guard;
    std::unique_ptr<SectionState<Post>> state;
    // Declared after the client, guard and state it is built from. Members are destroyed in
    // reverse order, so the list would go first even without cleanup().
    std::unique_ptr<PostListView> list;

    // Returns while the load is still under way, so callers wait with loaded() before they look at
    // rows. The height decides how many rows are on screen, which the lazy thumbnail test depends
    // on.
    PostListView *openList(BackendClient &client, qint64 websiteId, int height = 600)
    {
        // The website is obtained before the log is cleared. That way the log starts with the
        // list's own requests, and tests can compare exact counts and order.
        const Website site = website(client, websiteId);
        DevBackend::clearRequestLog();
        list = std::make_unique<PostListView>(site, *state, guard.get(), client);
        list->resize(320, height);
        list->show();
        return list.get();
    }

    // Waits for the whole load, the reads after the posts included.
    bool loaded()
    {
        // A spy records only signals emitted after its construction, so this has to be called
        // while the load is still running. Called after the load has finished, it would wait the
        // full ten seconds and return false. For a later reload use awaitReload() instead.
        QSignalSpy finished(list->column(), &ListColumnBase::loadFinished);
        return finished.wait(10000);
    }

    QListView *view() const { return list->column()->listView(); }

    // Gives -1 for a post that is not shown. Tests also use the result as an index into rows(),
    // which holds only while no search text narrows the list.
    int shownRowOf(qint64 id) const
    {
        return int(idsOf(list->column()->shownRows()).indexOf(id));
    }

    void clickPost(qint64 id)
    {
        // A QVERIFY that fails here marks the test as failed but returns from this helper only;
        // the calling test goes on to its next line.
        const int row = shownRowOf(id);
        QVERIFY(row >= 0);
        // visualRect() is in viewport coordinates, so the row is scrolled into view first.
        // Otherwise the centre of its rectangle could lie outside the viewport and the click would
        // miss the row.
        view()->scrollTo(view()->model()->index(row, 0));
        const QRect rect = view()->visualRect(view()->model()->index(row, 0));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Reads the selection of the view itself and maps its row back to a post id. Tests compare it
    // with state->selectedId(), because the highlight and the stored selection can drift apart,
    // above all when a click is refused.
    std::optional<qint64> highlightedPost() const
    {
        const QModelIndexList selected = view()->selectionModel()->selectedRows();
        if (selected.isEmpty())
            return std::nullopt;
        return list->column()->shownRows().at(selected.first().row()).id;
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
    }

    // Runs before each test function, and for a data-driven test before each of its data rows. It
    // hides the base class's init(), which therefore has to be called by name.
    void init()
    {
        BackendTest::init();
        // Thumbnails come from the server in every test.
        ImageCache::shared().clear();
        // The second cache has to go as well: a picture answered from it would not reach the
        // server, and the thumbnail tests count requests in the server's log. cache() is null for
        // a manager without a cache, so this relies on imageNetworkAccessManager() having one.
        imageNetworkAccessManager()->cache()->clear();
        admin = signedInClient(QStringLiteral("admin@example.com"));
        guard = std::make_unique<UnsavedChangesManager>();
        state = std::make_unique<SectionState<Post>>();
    }

    void cleanup()
    {
        // The list goes first because it was built on the state, the guard and the client; they
        // have to outlive it. The base class cleans up last, once the objects of this test are
        // gone.
        list.reset();
        state.reset();
        guard.reset();
        admin.reset();
        BackendTest::cleanup();
    }

    void listsNewestPublishDateFirst()
    {
        // The dates go in as 2024, 2026, 2025, so neither insertion order nor its reverse gives
        // the expected list. The row for website 2 has the latest date and would come out on top
        // if the website filter were missing.
        insert(QStringLiteral("posts"),
               {postRow(1, QStringLiteral("Oldest of all"), QStringLiteral("2024-01-01T00:00:00Z")),
                postRow(1, QStringLiteral("Newest of all"), QStringLiteral("2026-06-01T12:00:00Z")),
                postRow(1, QStringLiteral("In between"), QStringLiteral("2025-03-08T09:00:00Z")),
                postRow(2, QStringLiteral("Other website"), QStringLiteral("2027-01-01T00:00:00Z"))});
        openList(*admin, 1);
        // Checked before loaded(), while the load is still running; afterwards the content is Rows
        // and this state can no longer be seen.
        QTRY_COMPARE(list->column()->content(), Content::Loading);
        QVERIFY(loaded());
        QCOMPARE(list->column()->content(), Content::Rows);

        QStringList titles;
        for (const Post &post : list->column()->rows())
            titles.append(post.title);
        QCOMPARE(titles, (QStringList{"Newest of all", "New opening hours", "In between", "The winter menu",
                                      "Our first loaf", "Oldest of all"}));

        // One request without a limit means that the whole list comes from a single read and that
        // the sorting is asked of the server.
        const QList<QUrlQuery> posts = getsOf(postsPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        QCOMPARE(posts.first().queryItemValue(QStringLiteral("website_id")), QStringLiteral("eq.1"));
        QCOMPARE(posts.first().queryItemValue(QStringLiteral("order")), QStringLiteral("publish_date.desc.nullslast"));
        QVERIFY(!posts.first().hasQueryItem(QStringLiteral("limit")));
    }

    void readsFollowTheRowsOneAfterAnother()
    {
        // Two posts share a featured image: its id is asked for once.
        const QList<qint64> added = insert(QStringLiteral("posts"),
                                           {postRow(1, QStringLiteral("Same picture"), QStringLiteral("2025-01-01T00:00:00Z"))});
        auto service = serviceClient();
        awaitTask(service->from(QStringLiteral("posts"))
                           .update({{QStringLiteral("main_image"), 1}})
                           .eq(QStringLiteral("id"), added.first())
                           .executeWithoutResult());
        openList(*admin, 1);
        QVERIFY(loaded());

        QStringList order;
        // The log also holds requests outside the REST interface, such as those for thumbnails,
        // which may arrive at any moment. Only REST paths are kept, and mid(9) cuts off the nine
        // characters of the prefix, so "/rest/v1/posts" becomes "posts".
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QString path = entry.toObject().value(QStringLiteral("path")).toString();
            if (path.startsWith(u"/rest/v1/"))
                order.append(path.mid(9));
        }
        QCOMPARE(order, (QStringList{"posts", "media", "posts_tags", "document_locks"}));

        const QList<qint64> postIds = idsOf(list->column()->rows());
        const QUrlQuery media = getsOf(mediaPath).first();
        QCOMPARE(media.queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        // The order of the two ids is left open, but a repeated one is not: asking for the shared
        // picture twice, as in "in.(1,2,1)", matches neither form.
        QVERIFY2(media.queryItemValue(QStringLiteral("id")) == u"in.(1,2)"
                     || media.queryItemValue(QStringLiteral("id")) == u"in.(2,1)",
                 qPrintable(media.queryItemValue(QStringLiteral("id"))));
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("post_id")), idList(postIds));
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));

        PostRowDetails *details = list->details();
        // Four posts are listed and three of them have a picture, yet two media are held, since
        // post 1 and the added post both resolve to media 1.
        QCOMPARE(details->postMedia().keys().size(), 2);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(1)), false).media->id, 1);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(added.first())), false).media->id, 1);
        QVERIFY(!details->row(list->column()->rows().at(shownRowOf(3)), false).media);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(1)), false).tagCount, 1);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(2)), false).tagCount, 2);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(3)), false).tagCount, 0);
    }

    void thumbnailsComeFromTheRenderAddress()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        const QUrl first = *MediaURLs::thumbnailURL(list->details()->postMedia().value(1).filename);
        const QUrl second = *MediaURLs::thumbnailURL(list->details()->postMedia().value(2).filename);
        // Both pictures must have arrived before the log is read below, or the count of renders
        // could come out short.
        QTRY_VERIFY(ImageCache::shared().find(first, ThumbnailImageSource::shown())
                    && ImageCache::shared().find(second, ThumbnailImageSource::shown()));

        int renders = 0;
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QJsonObject request = entry.toObject();
            const QString path = request.value(QStringLiteral("path")).toString();
            // Runs over the whole log, so a single download of an original file fails the test
            // even when the rendered thumbnails were fetched too.
            QVERIFY2(!path.startsWith(u"/storage/v1/object/"), qPrintable(path));
            if (path.startsWith(u"/storage/v1/render/image/public/media/")) {
                ++renders;
                QCOMPARE(request.value(QStringLiteral("query")).toString(),
                         QStringLiteral("width=240&height=240&resize=cover&quality=80"));
            }
        }
        QCOMPARE(renders, 2);
        // The images are what the server rendered: a square of 240.
        QCOMPARE(ImageCache::shared().find(first, ThumbnailImageSource::shown())->size(), QSize(240, 240));
    }

    void thumbnailsLoadOnlyForRowsOnScreen()
    {
        // Forty posts, each with a picture of its own (the files do not exist,
        // which is fine: a failed thumbnail is still asked for once).
        QJsonArray media;
        for (int index = 0; index < 40; ++index)
            media.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("1/lazy-%1.jpg").arg(index)},
                                     {QStringLiteral("website_id"), 1}});
        const QList<qint64> mediaIds = insert(QStringLiteral("media"), media);
        QJsonArray posts;
        for (int index = 0; index < 40; ++index) {
            // The minutes count down from 59 for index 0 to 20 for index 39. With newest first,
            // "Lazy 0" is at the top, and the year 2030 puts these forty posts ahead of the
            // website's own three.
            QJsonObject row = postRow(1, QStringLiteral("Lazy %1").arg(index),
                                      QStringLiteral("2030-01-01T00:%1:00Z").arg(59 - index, 2, 10, QLatin1Char('0')));
            // Relies on insert() returning the ids in the order of the rows it was given, so that
            // post and picture share an index.
            row.insert(QStringLiteral("main_image"), mediaIds.at(index));
            posts.append(row);
        }
        insert(QStringLiteral("posts"), posts);
        ImageCache::shared().clear();
        openList(*admin, 1, 300);
        QVERIFY(loaded());
        // Counts requests, not finished pictures: each comparison adds 0 or 1. The files do not
        // exist, so the log is the only place where the loading can be seen.
        const auto renderCount = [] {
            int count = 0;
            for (const QJsonValue &entry : DevBackend::requestLog())
                count += entry.toObject().value(QStringLiteral("path")).toString().startsWith(u"/storage/v1/render/");
            return count;
        };
        // The first wait is needed for the second to mean anything: before the first request goes
        // out, isLoading() may be false simply because nothing has started.
        QTRY_VERIFY(renderCount() > 0);
        QTRY_VERIFY(!list->details()->images()->isLoading());
        const int onScreen = renderCount();
        QVERIFY2(onScreen < 10, qPrintable(QString::number(onScreen)));
        // Scrolling to the end loads the rows that come into view.
        view()->scrollToBottom();
        QTRY_VERIFY(renderCount() > onScreen);
        QTRY_VERIFY(!list->details()->images()->isLoading());
        // The total covers the rows seen at the top and those at the end. Staying under 30 shows
        // that the rows jumped over in between were not all fetched, as that would take the count
        // to forty or more.
        QVERIFY(renderCount() < 30);
    }

    void liveLocksWithinThreeMinutes()
    {
        auto service = serviceClient();
        // Eli's heartbeat on post 1 is 170 s old, on post 2 190 s; post 3 is
        // Ada's own (the signed-in user's locks are shown too).
        setPostLocks({lockRow(1, 1, 2, 170), lockRow(1, 2, 2, 190), lockRow(1, 3, 1, 5), lockRow(2, 4, 1, 5)});
        openList(*admin, 1);
        QVERIFY(loaded());

        // The literal pins the columns and the embedded user and picture, so a change to
        // DocumentLock::selection shows up here. The request itself is compared with the cleaned
        // form of that text, since this is what goes out in the address.
        const QUrlQuery locks = getsOf(locksPath).first();
        QCOMPARE(QString::fromLatin1(DocumentLock::selection),
                 QStringLiteral("*, locked_by_user:app_users!locked_by_user_id(id, first_name, last_name, "
                                "profile_picture:media!app_users_profile_picture_fkey(id, filename))"));
        QCOMPARE(locks.queryItemValue(QStringLiteral("select")),
                 Query::cleanedColumns(QString::fromLatin1(DocumentLock::selection)));
        QCOMPARE(locks.queryItemValue(QStringLiteral("website_id")), QStringLiteral("eq.1"));
        QCOMPARE(locks.queryItemValue(QStringLiteral("document_type")), QStringLiteral("eq.post"));
        QCOMPARE(locks.queryItemValue(QStringLiteral("document_id")), idList(idsOf(list->column()->rows())));
        const QString heartbeat = locks.queryItemValue(QStringLiteral("last_heartbeat"));
        // The cutoff has to be a UTC time in whole seconds after "gte."; the capture leaves out
        // the operator so that the rest can be parsed as an ISO date.
        const QRegularExpressionMatch cutoff =
            QRegularExpression(QStringLiteral(R"(^gte\.(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)$)")).match(heartbeat);
        QVERIFY2(cutoff.hasMatch(), qPrintable(heartbeat));
        const qint64 age =
            QDateTime::fromString(cutoff.captured(1), Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc());
        // The cutoff is 180 seconds before the moment of the request. The time between the request
        // and this line is added on top, so up to ten more seconds are accepted.
        QVERIFY2(age >= 180 && age <= 190, qPrintable(QString::number(age)));

        const QHash<qint64, DocumentLock> &live = list->details()->documentLocks();
        // With a limit of 180 seconds, the lock aged 170 on post 1 and the one aged 5 on post 3
        // remain, while the one aged 190 on post 2 drops out. The lock on post 4 belongs to
        // website 2. Sets are compared because a QHash has no fixed order.
        QCOMPARE(QSet<qint64>(live.keyBegin(), live.keyEnd()), (QSet<qint64>{1, 3}));
        const PostRowDetails *details = list->details();
        const std::optional<DocumentLock> eli = details->row(list->column()->rows().at(shownRowOf(1)), false).lock;
        QVERIFY(eli && eli->lockedByUser);
        QCOMPARE(eli->lockedByUser->firstName, std::optional<QString>(QStringLiteral("Eli")));
        QVERIFY(!details->row(list->column()->rows().at(shownRowOf(2)), false).lock);
        QCOMPARE(details->row(list->column()->rows().at(shownRowOf(3)), false).lock->lockedByUserId, 1);
    }

    void manyPostsAreReadInBatches()
    {
        // Two thousand posts: their ids would make one address too long for
        // the server, so the in-list reads go in batches.
        QJsonArray rows;
        // The posts share one publish date, so their order among themselves is up to the server.
        // The checks below therefore take the order from rows() and look the last inserted post up
        // by id.
        for (int index = 0; index < 2000; ++index)
            rows.append(postRow(1, QStringLiteral("Batch %1").arg(index), QStringLiteral("2024-06-01T00:00:00Z")));
        const QList<qint64> added = insert(QStringLiteral("posts"), rows);
        insert(QStringLiteral("posts_tags"),
               {QJsonObject{{QStringLiteral("post_id"), added.last()}, {QStringLiteral("tag_id"), 1}}});
        setPostLocks({lockRow(1, added.last(), 2, 30)});
        openList(*admin, 1);
        QVERIFY(loaded());
        // The 2000 inserted posts and the three the website already had.
        QCOMPARE(list->column()->rows().size(), 2003);

        // Every request of a read fits an address of 8 KB; together they ask
        // for every listed post, in list order.
        const QList<qint64> all = idsOf(list->column()->rows());
        // Exact equality of the lists: across the batches no id may be missing, asked for twice or
        // out of order.
        QCOMPARE(idsAskedInBatches(tagLinksPath, QStringLiteral("post_id")), all);
        QCOMPARE(idsAskedInBatches(locksPath, QStringLiteral("document_id")), all);

        // This post's tag link and lock come back in one batch each, so they have to survive the
        // answers to the other batches.
        const Post &last = list->column()->rows().at(all.indexOf(added.last()));
        QCOMPARE(list->details()->row(last, false).tagCount, 1);
        QVERIFY(list->details()->row(last, false).lock);
    }

    void tagCountsOnlyWhenTheWebsiteHasTags_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<qint64>("websiteId");
        QTest::addColumn<bool>("tagsRead");
        QTest::newRow("tags on") << QStringLiteral("admin@example.com") << qint64(1) << true;
        QTest::newRow("flag absent") << QStringLiteral("editor@example.com") << qint64(3) << false;
    }

    void tagCountsOnlyWhenTheWebsiteHasTags()
    {
        // The inserted links give posts tags on the website without the flag as well. A count of
        // zero there comes from the read being skipped, not from a lack of links.
        QFETCH(QString, email);
        QFETCH(qint64, websiteId);
        QFETCH(bool, tagsRead);
        // Every post of the website carries a tag of its own website.
        insert(QStringLiteral("posts_tags"), {QJsonObject{{QStringLiteral("post_id"), 3}, {QStringLiteral("tag_id"), 3}},
                                              QJsonObject{{QStringLiteral("post_id"), 5}, {QStringLiteral("tag_id"), 6}}});
        std::unique_ptr<BackendClient> other;
        if (email != u"admin@example.com")
            other = signedInClient(email);
        openList(other ? *other : *admin, websiteId);
        QVERIFY(loaded());
        QVERIFY(!list->column()->rows().isEmpty());
        // Both sides are checked: whether the request was made, and whether the rows show a count
        // above zero.
        QCOMPARE(getsOf(tagLinksPath).size(), tagsRead ? 1 : 0);
        for (const Post &post : list->column()->rows())
            QCOMPARE(list->details()->row(post, false).tagCount > 0, tagsRead);
        // The lock read still follows.
        QCOMPARE(getsOf(locksPath).size(), 1);
    }

    void failedFollowUpReadsKeepWhatWasThere_data()
    {
        // Each data row pairs the path that will fail with the start of the line expected on
        // standard output for it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("media") << mediaPath << QStringLiteral("Failed to load media for posts: ");
        QTest::newRow("tag counts") << tagLinksPath << QStringLiteral("Failed to load tag counts for posts: ");
        QTest::newRow("locks") << locksPath << QStringLiteral("Failed to load document locks: ");
    }

    void failedFollowUpReadsKeepWhatWasThere()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        setPostLocks({lockRow(1, 1, 2, 10)});
        openList(*admin, 1);
        QVERIFY(loaded());
        const PostRowDetails *details = list->details();
        // Takes the ids out of either kind of map as a set. Like the copy of the counts below,
        // these are snapshots, so the reload cannot change them.
        const auto keys = [](const auto &map) { return QSet<qint64>(map.keyBegin(), map.keyEnd()); };
        const QSet<qint64> media = keys(details->postMedia());
        const QHash<qint64, qint64> counts = details->postTagCounts();
        const QSet<qint64> locks = keys(details->documentLocks());
        // Without this the comparisons after the failure could succeed by matching empty with
        // empty.
        QVERIFY(!media.isEmpty() && !counts.isEmpty() && !locks.isEmpty());

        DevBackend::injectFault(QStringLiteral("GET"), path, 500);
        DevBackend::clearRequestLog();
        // Has to exist before the reload starts, so that the message printed during it is caught.
        // Exactly one such line is expected.
        StdoutCapture capture;
        awaitReload();
        QCOMPARE(capture.lines(line).size(), 1);
        QCOMPARE(keys(details->postMedia()), media);
        QCOMPARE(details->postTagCounts(), counts);
        QCOMPARE(keys(details->documentLocks()), locks);
        // The reads after the failed one still ran, and the list shows no error.
        QCOMPARE(getsOf(locksPath).size(), 1);
        QCOMPARE(list->column()->content(), Content::Rows);
    }

    void failedLoadShowsTheErrorInPlaceOfEarlierRows()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        QCOMPARE(list->column()->content(), Content::Rows);

        // The fault applies to one request. The reload at the end of this test sets nothing back
        // and still expects rows.
        DevBackend::injectFault(QStringLiteral("GET"), postsPath, 503);
        DevBackend::clearRequestLog();
        awaitReload();
        QCOMPARE(list->column()->content(), Content::Error);
        QVERIFY(list->column()->errorMessage() && !list->column()->errorMessage()->isEmpty());
        auto *error = list->findChild<EmptyStateView *>(QStringLiteral("errorState"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->description(), *list->column()->errorMessage());
        // The earlier rows stay in the column although the error view is what is shown. Content,
        // not an empty rows(), tells a failed load apart.
        QVERIFY(!list->column()->rows().isEmpty());
        // Nothing else is read in a failed load.
        QCOMPARE(getsOf(postsPath).size(), 1);
        // A size cannot be negative, so a sum of zero means that none of the three reads took
        // place.
        QCOMPARE(getsOf(mediaPath).size() + getsOf(tagLinksPath).size() + getsOf(locksPath).size(), 0);

        awaitReload();
        QCOMPARE(list->column()->content(), Content::Rows);
    }

    void websiteWithoutPosts()
    {
        // The posts are removed before the list opens, so its first load already finds none.
        // Without post ids there is nothing to ask the follow-up reads for.
        auto service = serviceClient();
        awaitTask(service->from(QStringLiteral("posts")).remove().eq(QStringLiteral("website_id"), 2)
                           .executeWithoutResult());
        openList(*admin, 2);
        QVERIFY(loaded());
        QCOMPARE(list->column()->content(), Content::Empty);
        auto *empty = list->findChild<EmptyStateView *>(QStringLiteral("emptyState"));
        QCOMPARE(empty->title(), QStringLiteral("No Posts"));
        QCOMPARE(empty->description(), QStringLiteral("No posts yet"));
        QCOMPARE(getsOf(mediaPath).size() + getsOf(tagLinksPath).size() + getsOf(locksPath).size(), 0);
        QVERIFY(list->details()->postMedia().isEmpty() && list->details()->documentLocks().isEmpty());

        auto *create = list->findChild<QPushButton *>(QStringLiteral("emptyCreateButton"));
        QCOMPARE(create->text(), QStringLiteral("Create Post"));
        // click() runs the connected slots directly, so the create mode can be checked on the next
        // line without waiting.
        create->click();
        QVERIFY(state->isCreating());
    }

    void searchNarrowsTheRows()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        // Post 1 is titled "Our first loaf", so this match comes from another field than the
        // title, and it ignores case.
        list->column()->setSearchText(QStringLiteral("STARTED"));
        QCOMPARE(idsOf(list->column()->shownRows()), (QList<qint64>{1}));
        list->column()->setSearchText(QStringLiteral("menu"));
        QCOMPARE(idsOf(list->column()->shownRows()), (QList<qint64>{2}));
        list->column()->setSearchText(QStringLiteral("sourdough"));
        // NoResults is distinct from Empty: the website has posts, but the search hides them.
        // Clearing the text brings the rows back in their old order.
        QCOMPARE(list->column()->content(), Content::NoResults);
        list->column()->setSearchText({});
        QCOMPARE(idsOf(list->column()->shownRows()), (QList<qint64>{3, 2, 1}));
    }

    void choosingARowRereadsLocksAndEndsCreating()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        // Drops the requests of the first load, so that the counts below belong to the click
        // alone.
        DevBackend::clearRequestLog();
        clickPost(2);
        QCOMPARE(state->selectedId(), std::optional<qint64>(2));
        QCOMPARE(highlightedPost(), std::optional<qint64>(2));
        // Half a second later the locks are read again, and nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(getsOf(locksPath).size(), 1, 3000);
        QCOMPARE(getsOf(postsPath).size(), 0);

        // Choosing a row while creating ends create mode, which lists the rows
        // again (a post just created shows up).
        {
            // Clearing the selection starts a reload of its own. The spy is set up before that and
            // waited for, so that this read of the posts is over before the log is cleared and is
            // not mistaken for the one that ending create mode causes.
            QSignalSpy reloaded(list->column(), &ListColumnBase::loadFinished);
            state->setSelected(std::nullopt);
            QVERIFY(reloaded.wait(10000));
        }
        state->setCreating(true);
        DevBackend::clearRequestLog();
        clickPost(3);
        QCOMPARE(state->selectedId(), std::optional<qint64>(3));
        QVERIFY(!state->isCreating());
        QTRY_COMPARE(getsOf(postsPath).size(), 1);
    }

    void unsavedEditsHoldTheSelection_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("discard") << true;
        QTest::newRow("cancel") << false;
    }

    void unsavedEditsHoldTheSelection()
    {
        QFETCH(bool, discard);
        openList(*admin, 1);
        QVERIFY(loaded());
        clickPost(1);
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        guard->setHasUnsavedChanges(true);

        // The click would move the highlight in the view by itself, so a refused change has to put
        // it back on post 1. That is why the highlight is checked along with the stored selection.
        clickPost(3);
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        QCOMPARE(highlightedPost(), std::optional<qint64>(1));
        QVERIFY(guard->showingDiscardConfirmation());

        if (discard) {
            // The guard has kept the refused choice of post 3 and carries it out now. The result
            // is compared without waiting, so it has to be in place when this call returns.
            guard->confirmDiscard();
            QCOMPARE(state->selectedId(), std::optional<qint64>(3));
            QCOMPARE(highlightedPost(), std::optional<qint64>(3));
        } else {
            guard->cancelNavigation();
            QCOMPARE(state->selectedId(), std::optional<qint64>(1));
            QCOMPARE(highlightedPost(), std::optional<qint64>(1));
            // Cancelling drops the pending choice but not the edits, so the next attempt to leave
            // post 1 has to ask again.
            QVERIFY(guard->hasUnsavedChanges());
        }
        QVERIFY(!guard->showingDiscardConfirmation());
    }

    void refreshReplacesTheRowInPlace()
    {
        openList(*admin, 1);
        QVERIFY(loaded());
        clickPost(2);
        // The order before the edit. The new date of 2020 is older than those of the other posts,
        // so a sorted reload would put post 2 last and the comparison with this list would fail.
        const QList<qint64> before = idsOf(list->column()->rows());

        auto service = serviceClient();
        awaitTask(service->from(QStringLiteral("posts"))
                           .update({{QStringLiteral("title"), QStringLiteral("The spring menu")},
                                    {QStringLiteral("excerpt"), QStringLiteral("Rhubarb at last")},
                                    {QStringLiteral("draft"), false},
                                    {QStringLiteral("publish_date"), QStringLiteral("2020-01-01T00:00:00Z")}})
                           .eq(QStringLiteral("id"), 2)
                           .executeWithoutResult());
        DevBackend::clearRequestLog();
        state->setRefreshId(2);
        // The list sets the id back to nullopt itself, which is the signal that it has taken up
        // the request.
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        // The row's tag links are read again, whole.
        QTRY_COMPARE(getsOf(tagLinksPath).size(), 1);
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("select")), QStringLiteral("*"));
        QCOMPARE(getsOf(tagLinksPath).first().queryItemValue(QStringLiteral("post_id")), QStringLiteral("in.(2)"));
        // Same place (an older date does not move it), new values, and the
        // selection holds the fresh row.
        QCOMPARE(idsOf(list->column()->rows()), before);
        const Post &fresh = list->column()->rows().at(before.indexOf(2));
        QCOMPARE(fresh.title, QStringLiteral("The spring menu"));
        QCOMPARE(fresh.excerpt, std::optional<QString>(QStringLiteral("Rhubarb at last")));
        // The state keeps a row of its own for the selected post; it has to be renewed together
        // with the one in the list, or an editor would go on showing the old title.
        QCOMPARE(state->selected()->title, QStringLiteral("The spring menu"));
        QCOMPARE(highlightedPost(), std::optional<qint64>(2));

        // An id that is not listed changes nothing and is cleared all the same.
        const QList<Post> rows = list->column()->rows();
        // Post 4 belongs to website 2, so it exists on the server but has no place in this list.
        state->setRefreshId(4);
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        QCOMPARE(list->column()->rows(), rows);
    }

private:
    // Waits on the reload's own task while the event loop runs. Unlike loaded(), it starts the
    // load itself, so there is no signal to miss. A list must be open.
    void awaitReload()
    {
        QCoro::waitFor(list->column()->reload());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included after
// the class, as done below.
QTEST_MAIN(TestPostListView)
#include "tst_postlistview.moc"
