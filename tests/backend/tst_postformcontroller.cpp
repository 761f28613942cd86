// The post form's work against the local backend, without a window: loading,
// the insert and update bodies, tag links, the edit lock, deleting, and the
// save's failure cases (a failed tag step, a concurrent edit, an update that
// changes no row).
#include "backend/BackendClient.h"
#include "components/form/SaveState.h"
#include "services/UnsavedChangesManager.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/TestSupport.h"
#include "support/SignedInTest.h"
#include "support/StdoutCapture.h"
#include "views/posts/PostFormController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

constexpr qint64 bakery = 1;        // website 1, tags on
constexpr qint64 podcast = 3;       // website 3, administered by someone else
constexpr qint64 firstLoaf = 1;     // post 1 of the bakery: image 1, tag 1
constexpr qint64 adminId = 1;

Post postStub(qint64 id)
{
    Post post;
    post.id = id;
    post.title = QStringLiteral("A stale copy the form must not show");
    return post;
}

struct Calls
{
    int onSave = 0;
    int onCancel = 0;
    int onDelete = 0;
};

FormCallbacks counting(Calls &calls, bool withDelete = true)
{
    FormCallbacks callbacks;
    callbacks.onSave = [&calls] { ++calls.onSave; };
    callbacks.onCancel = [&calls] { ++calls.onCancel; };
    if (withDelete)
        callbacks.onDelete = [&calls] { ++calls.onDelete; };
    return callbacks;
}

QSet<qint64> tagIdsOf(const QJsonArray &links)
{
    QSet<qint64> ids;
    for (const QJsonValue &link : links)
        ids.insert(link.toObject().value(QLatin1String("tag_id")).toInteger());
    return ids;
}

QStringList keysOf(const QJsonValue &body)
{
    return body.toObject().keys();
}

} // namespace

class PostFormControllerTest : public SignedInTest
{
    Q_OBJECT


    Website bakeryWebsite(bool tags)
    {
        Website website = fixture->website(bakery);
        if (!tags)
            website.enableTags.reset();
        return website;
    }

    // An edit form on screen whose loads have finished.
    std::unique_ptr<PostFormController> openedForm(const Website &website, qint64 postId, Calls &calls)
    {
        auto form = std::make_unique<PostFormController>(website, postStub(postId), counting(calls),
                                                         fixture->environment());
        QSignalSpy loaded(form.get(), &PostFormController::loadFinished);
        form->appear();
        if (loaded.isEmpty() && !loaded.wait(10000))
            qWarning("The form did not finish loading");
        return form;
    }

    void fillNewPost(PostFormController &form)
    {
        form.update([](PostFormState &state) {
            state.setTitle(QStringLiteral("Rye Week"));
            state.setPostBody(QStringLiteral("Dark, *sour* and dense."));
        });
    }

    // A new post with a tag, whose tag step will fail: its Create stores the
    // row and holds it.
    void fillNewPostWhoseTagStepFails(PostFormController &form)
    {
        fillNewPost(form);
        form.update([](PostFormState &state) { state.addTag(1); });
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts_tags"), 500);
    }

    // The bakery's posts stored from fillNewPost, by id.
    QList<qint64> ryePosts() const
    {
        QList<qint64> ids;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery))
            if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                ids.append(row.toObject().value("id").toInteger());
        return ids;
    }

    // Saves the form while the gateway holds its post insert past the
    // client's wait for an answer and carries it out 1.5 s after it came:
    // the answer is lost, and the row lands later.
    void saveLosingTheInsertsAnswer(PostFormController &form)
    {
        using namespace std::chrono_literals;
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        client.setRequestTimeout(700ms);
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"), 0, 1, 1500);
        awaitTask(form.savePost());
    }

    // The lock rows of one post.
    QJsonArray postLocks(qint64 postId) const
    {
        QJsonArray locks;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), postId)) {
            if (row.toObject().value("document_type").toString() == QLatin1String("post"))
                locks.append(row);
        }
        return locks;
    }

private slots:
    void editFormLoadsTheRowAfresh_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::newRow("tags on") << true;
        QTest::newRow("tags off") << false;
    }

    void editFormLoadsTheRowAfresh()
    {
        QFETCH(bool, tags);
        Calls calls;
        const auto form = openedForm(bakeryWebsite(tags), firstLoaf, calls);
        const PostFormState &state = form->state();
        QCOMPARE(state.values().title, QStringLiteral("Our first loaf"));
        QCOMPARE(state.values().slug, QStringLiteral("our-first-loaf"));
        QCOMPARE(state.values().postBody, QStringLiteral("# Our first loaf\n\nIt was *slightly* burnt."));
        QCOMPARE(state.values().externalVideoUrl, QString());
        QCOMPARE(state.values().publishDate, QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
        QVERIFY(state.selectedImage());
        QCOMPARE(state.selectedImage()->id, 1);
        QVERIFY(!state.hasChanges());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        if (tags) {
            QCOMPARE(state.values().selectedTagIds, QSet<qint64>({1}));
            QCOMPARE(state.availableTags().size(), 3);
            QCOMPARE(state.availableTags().first().tagName, QStringLiteral("Bread"));
        } else {
            QVERIFY(state.availableTags().isEmpty());
            QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/tags")).isEmpty());
            QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/posts_tags")).isEmpty());
        }
        form->disappear();
    }

    void failedOrEmptyLoadsKeepTheInitialValues_data()
    {
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("row gone") << qint64(999) << 0 << QStringList();
        QTest::newRow("post load fails") << firstLoaf << 500 << QStringList{"Failed to load post: Injected fault"};
    }

    void failedOrEmptyLoadsKeepTheInitialValues()
    {
        QFETCH(qint64, postId);
        QFETCH(int, postStatus);
        QFETCH(QStringList, printed);
        if (postStatus)
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts"), postStatus);
        StdoutCapture capture;
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), postId, calls);
        QCOMPARE(capture.lines(QStringLiteral("Failed to load")), printed);
        QCOMPARE(form->state().values().title, QString());
        QVERIFY(!form->state().values().selectedImageId);
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/media")).isEmpty());
        // The tag loads still ran.
        QCOMPARE(form->state().availableTags().size(), 3);
        QVERIFY(!form->state().hasChanges());
        QVERIFY(!form->state().canSave());
        form->disappear();
    }

    void createInsertsTheRowAndItsTags_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::newRow("tags on") << true;
        QTest::newRow("tags off") << false;
    }

    void createInsertsTheRowAndItsTags()
    {
        QFETCH(bool, tags);
        Calls calls;
        PostFormController form(bakeryWebsite(tags), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy loaded(&form, &PostFormController::loadFinished);
        form.appear();
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        // With nothing to read the loading ends at once.
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        fillNewPost(form);
        form.update([](PostFormState &state) {
            state.addTag(2);
            state.addTag(3);
        });
        QVERIFY(form.state().canSave());
        DevBackend::clearRequestLog();

        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        QVERIFY(form.saveState()->saveSucceeded());
        QVERIFY(!form.isBusy());

        const QList<QJsonObject> inserts = fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts"));
        QCOMPARE(inserts.size(), 1);
        const QJsonObject sent = fixture->body(inserts.first()).toObject();
        QCOMPARE(keysOf(sent), QStringList({"author_id", "body", "created_at", "draft", "excerpt", "external_video_url",
                                            "publish_date", "slug", "title", "website_id"}));
        QCOMPARE(sent.value("excerpt").toString(), QString(""));
        QCOMPARE(sent.value("author_id").toInteger(), adminId);
        QCOMPARE(sent.value("slug").toString(), QStringLiteral("rye-week"));
        QVERIFY(sent.value("created_at").toString().endsWith(u'Z'));

        const QJsonArray created = fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery);
        qint64 newId = 0;
        for (const QJsonValue &row : created) {
            if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                newId = row.toObject().value("id").toInteger();
        }
        QVERIFY(newId > 0);
        const QJsonArray links = fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), newId);
        if (tags) {
            QCOMPARE(tagIdsOf(links), QSet<qint64>({2, 3}));
            QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).size(), 1);
        } else {
            QVERIFY(links.isEmpty());
            QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).isEmpty());
            QVERIFY(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).isEmpty());
        }
        // Still a create form with its values: its changes never go away, and
        // saving again inserts another post with the same tags.
        QVERIFY(form.state().isCreating());
        QVERIFY(!form.savedItemId());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(form.state().values().title, QStringLiteral("Rye Week"));
        QVERIFY(form.canSave());
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 2);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 2);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QList<qint64> ryeWeeks;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery)) {
            if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                ryeWeeks.append(row.toObject().value("id").toInteger());
        }
        QCOMPARE(ryeWeeks.size(), 2);
        for (const qint64 id : ryeWeeks)
            QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), id)),
                     tags ? QSet<qint64>({2, 3}) : QSet<qint64>());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        form.disappear();
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
    }

    void editSendsAllNineKeysAndReplacesTags_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::newRow("tags on") << true;
        QTest::newRow("tags off") << false;
    }

    void editSendsAllNineKeysAndReplacesTags()
    {
        QFETCH(bool, tags);
        Calls calls;
        const auto form = openedForm(bakeryWebsite(tags), firstLoaf, calls);
        form->update([](PostFormState &state) {
            state.removeImage();
            state.setExcerpt({});
            state.removeTag(1);
            state.addTag(3);
        });
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        DevBackend::clearRequestLog();

        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        const QList<QJsonObject> updates = fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().value("query").toString().contains(QLatin1String("id=eq.1")), true);
        const QJsonObject sent = fixture->body(updates.first()).toObject();
        QCOMPARE(keysOf(sent), QStringList({"body", "draft", "edited_at", "excerpt", "external_video_url",
                                            "main_image", "publish_date", "slug", "title"}));
        QVERIFY(sent.value("main_image").isNull());
        QCOMPARE(sent.value("excerpt").toString(), QString(""));
        // Checked before the rows are read back below, which the log records too.
        QCOMPARE(fixture->requests(QStringLiteral("*"), QStringLiteral("/posts_tags")).isEmpty(), !tags);

        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QVERIFY(row.value("main_image").isNull());
        const QSet<qint64> links = tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf));
        QCOMPARE(links, tags ? QSet<qint64>({3}) : QSet<qint64>({1}));

        QVERIFY(!form->state().hasChanges());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QVERIFY(!form->state().selectedImage());
        form->disappear();
    }

    void noSelectedTagsDeletesTheLinksOnly()
    {
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), firstLoaf, calls);
        form->update([](PostFormState &state) { state.removeTag(1); });
        DevBackend::clearRequestLog();
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).size(), 1);
        QVERIFY(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).isEmpty());
        QVERIFY(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf).isEmpty());
        form->disappear();
    }

    void unreadPostTagsAreNeverWritten_data()
    {
        QTest::addColumn<bool>("tagAdded");
        QTest::newRow("tags untouched") << false;
        QTest::newRow("a tag added") << true;
    }

    // The post's tags could not be read: the form knows nothing of them, so
    // a save writes the post and leaves its tags as they are, saying so when
    // the user chose tags.
    void unreadPostTagsAreNeverWritten()
    {
        QFETCH(bool, tagAdded);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 500);
        StdoutCapture capture;
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), firstLoaf, calls);
        QCOMPARE(capture.lines(QStringLiteral("Failed to load post tags: ")).size(), 1);
        QVERIFY(form->state().postTagsUnread());
        QVERIFY(!form->state().canAddTag());
        form->update([tagAdded](PostFormState &state) {
            state.setTitle(QStringLiteral("Our first loaf, again"));
            if (tagAdded)
                state.addTag(2);
        });
        DevBackend::clearRequestLog();

        awaitTask(form->savePost());
        QVERIFY(fixture->requests(QStringLiteral("*"), QStringLiteral("/posts_tags")).isEmpty());
        QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf)),
                 QSet<qint64>({1}));
        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value("title").toString(), QStringLiteral("Our first loaf, again"));
        QCOMPARE(form->state().baseline().title, QStringLiteral("Our first loaf, again"));
        if (tagAdded) {
            QVERIFY(form->errorMessage());
            QVERIFY(form->errorMessage()->startsWith(QStringLiteral("The post was saved, but not its tags")));
            QCOMPARE(calls.onSave, 0);
            // Only the tag is still unsaved.
            QVERIFY(form->state().hasChanges());
            QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({2}));
        } else {
            QCOMPARE(form->errorMessage(), std::nullopt);
            QCOMPARE(calls.onSave, 1);
            QVERIFY(!form->state().hasChanges());
        }
        form->disappear();
    }

    void failedTagStepKeepsTheStoredTags_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("status");  // an error, or 200 with no row as row security refuses
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSet<qint64>>("storedAfterFailure");
        QTest::newRow("insert fails") << QStringLiteral("POST") << 500 << QStringLiteral("Injected fault")
                                      << QSet<qint64>({2, 3});
        QTest::newRow("delete fails") << QStringLiteral("DELETE") << 500 << QStringLiteral("Injected fault")
                                      << QSet<qint64>({1, 2, 3});
        QTest::newRow("delete removes nothing")
            << QStringLiteral("DELETE") << 200
            << QStringLiteral("The post was saved, but these tags were not removed from it: Pastry. They are "
                              "still stored; you may not be allowed to remove them.")
            << QSet<qint64>({1, 2, 3});
    }

    // Post 2 has tags 2 and 3; the user swaps 2 for 1. Tags are added before
    // any is removed, so a failing step never costs the post a tag it keeps,
    // and saving again finishes the change without storing a tag twice.
    void failedTagStepKeepsTheStoredTags()
    {
        QFETCH(QString, failing);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QSet<qint64>, storedAfterFailure);
        const auto storedTags = [this] {
            return fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), 2);
        };
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), 2, calls);
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({2, 3}));
        form->update([](PostFormState &state) {
            state.removeTag(2);
            state.addTag(1);
        });
        DevBackend::injectFault(failing, QStringLiteral("/rest/v1/posts_tags"), status);

        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::optional<QString>(error));
        QCOMPARE(calls.onSave, 0);
        QCOMPARE(tagIdsOf(storedTags()), storedAfterFailure);
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({1, 3}));
        QVERIFY(form->state().hasChanges());

        DevBackend::clearRequestLog();
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        QCOMPARE(storedTags().size(), 2);
        QCOMPARE(tagIdsOf(storedTags()), QSet<qint64>({1, 3}));
        QVERIFY(!form->state().hasChanges());
        // Only what was left: the insert again when it failed, the removal in either case.
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).size(),
                 failing == u"POST" ? 1 : 0);
        QCOMPARE(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).size(), 1);
        form->disappear();
    }

    void untickedTagsGoneElsewhereCountAsRemoved_data()
    {
        QTest::addColumn<QString>("goneFrom");       // "tags": the tag was deleted; "posts_tags": only its link
        QTest::addColumn<QSet<qint64>>("unticked");
        QTest::addColumn<bool>("deleteRefused");     // the post's delete removes nothing, as row security refuses
        QTest::addColumn<QString>("error");          // empty: the save succeeds
        // Post 2 has Pastry (2) and Seasonal (3); Pastry is gone elsewhere.
        QTest::newRow("tag deleted in Tags") << "tags" << QSet<qint64>{2} << false << QString();
        QTest::newRow("link removed elsewhere") << "posts_tags" << QSet<qint64>{2} << false << QString();
        QTest::newRow("gone tag and a refused one")
            << "tags" << QSet<qint64>{2, 3} << true
            << QStringLiteral("The post was saved, but these tags were not removed from it: Seasonal. They are "
                              "still stored; you may not be allowed to remove them.");
    }

    // A tag unticked in the form whose link is already gone (its tag deleted
    // in the Tags section) is removed, not an error that no save can mend;
    // only a link still stored is reported.
    void untickedTagsGoneElsewhereCountAsRemoved()
    {
        QFETCH(QString, goneFrom);
        QFETCH(QSet<qint64>, unticked);
        QFETCH(bool, deleteRefused);
        QFETCH(QString, error);
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), 2, calls);
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({2, 3}));
        Query gone = fixture->service().from(goneFrom);
        if (goneFrom == u"tags")
            gone.remove().eq(QStringLiteral("id"), 2);
        else
            gone.remove().eq(QStringLiteral("post_id"), 2).eq(QStringLiteral("tag_id"), 2);
        awaitTask(gone.executeWithoutResult());
        form->update([&unticked](PostFormState &state) {
            for (const qint64 id : unticked)
                state.removeTag(id);
        });
        if (deleteRefused)
            DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/posts_tags"), 200);

        awaitTask(form->savePost());
        const auto storedTags = [this] {
            return tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), 2));
        };
        QCOMPARE(storedTags(), QSet<qint64>({3}));
        if (error.isEmpty()) {
            QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
            QCOMPARE(calls.onSave, 1);
            QVERIFY(!form->hasChanges());
            QCOMPARE(form->state().baseline().selectedTagIds, QSet<qint64>({3}));
            form->disappear();
            return;
        }
        QCOMPARE(form->errorMessage(), std::optional<QString>(error));
        QCOMPARE(calls.onSave, 0);
        // Only the tag still stored is left to remove; saving again does it.
        QCOMPARE(form->state().baseline().selectedTagIds, QSet<qint64>({3}));
        QVERIFY(form->hasChanges());
        awaitTask(form->savePost());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(calls.onSave, 1);
        QVERIFY(!form->hasChanges());
        QVERIFY(storedTags().isEmpty());
        form->disappear();
    }

    // The user adds a tag after the website's tags arrived and before the
    // post's own did: the post's tags are not replaced by it, and saving
    // keeps them.
    void tagAddedBeforeThePostsTagsArriveJoinsThem()
    {
        Calls calls;
        auto form = std::make_unique<PostFormController>(bakeryWebsite(true), postStub(firstLoaf), counting(calls),
                                                         fixture->environment());
        QSignalSpy loaded(form.get(), &PostFormController::loadFinished);
        // The gateway holds the read of the post's tags until the tag is added.
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"));
        form->appear();
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QCOMPARE(form->state().availableTags().size(), 3);
        QVERIFY(loaded.isEmpty());
        form->update([](PostFormState &state) { state.addTag(3); });
        // The held answer may come in, and the load end, while the release itself is being answered.
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);

        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({1, 3}));
        QCOMPARE(form->state().baseline().selectedTagIds, QSet<qint64>({1}));
        QVERIFY(form->canSave());
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf)),
                 QSet<qint64>({1, 3}));
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).isEmpty());
        form->disappear();
    }

    // The form left and came back while its first load's read of the post's
    // tags was slow; that read then fails, or answers with the tags as they
    // are by then (another editor linked Seasonal (3) after the later load
    // read them). The later load read the tags: the first one's late answer
    // leaves them as that load read them, known, so Save still writes them.
    void anOlderLoadsTagsNeverReplaceANewerLoads_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("the older read fails") << false;
        QTest::newRow("the older read succeeds late") << true;
    }

    void anOlderLoadsTagsNeverReplaceANewerLoads()
    {
        QFETCH(bool, succeeds);
        Calls calls;
        auto form = std::make_unique<PostFormController>(bakeryWebsite(true), postStub(firstLoaf), counting(calls),
                                                         fixture->environment());
        QSignalSpy loaded(form.get(), &PostFormController::loadFinished);
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 1, succeeds ? 0 : 500);
        form->appear();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        form->disappear();
        form->appear();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        QVERIFY(form->state().postTagsKnown());
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({1}));
        if (succeeds) {
            Query link = fixture->service().from(QStringLiteral("posts_tags"));
            link.insert(QJsonObject{{"post_id", firstLoaf}, {"tag_id", 3}});
            awaitTask(link.executeWithoutResult());
        }

        const std::shared_ptr<const int> tagAnswers = countAnswers(form.get(), QStringLiteral("/posts_tags"));
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(*tagAnswers, 1, 10000);
        QVERIFY(form->state().postTagsKnown());
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({1}));
        QCOMPARE(form->state().baseline().selectedTagIds, QSet<qint64>({1}));
        QVERIFY(!form->hasChanges());
        form->update([succeeds](PostFormState &state) { state.addTag(succeeds ? 2 : 3); });
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf)),
                 succeeds ? QSet<qint64>({1, 2, 3}) : QSet<qint64>({1, 3}));
        form->disappear();
    }

    // The post was inserted but its tags were not: the form holds that post
    // as its edit form would (its lock, its address), and the retry updates it.
    void retryAfterAFailedTagStepUpdatesTheCreatedPost()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy held(&form, &FormController::heldRowChanged);
        form.appear();
        fillNewPostWhoseTagStepFails(form);

        awaitTask(form.savePost());
        // Said as stored, so nobody creates it a second time.
        QCOMPARE(form.errorMessage(),
                 std::optional<QString>(QStringLiteral("The post was saved, but its tags were not: Injected fault. "
                                                       "Create again to retry them.")));
        QCOMPARE(calls.onSave, 0);
        QVERIFY(!form.saveState()->saveSucceeded());
        QVERIFY(!form.isBusy());
        QVERIFY(form.state().savedPostId());
        const qint64 createdId = *form.state().savedPostId();
        QCOMPARE(form.heldRowId(), std::optional<qint64>(createdId));
        QCOMPARE(held.size(), 1);
        QVERIFY(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), createdId).isEmpty());
        // Still a create form, whose changes never go away.
        QVERIFY(form.state().isCreating());
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        // The stored post's edit lock, as its edit form would take it.
        QTRY_COMPARE_WITH_TIMEOUT(postLocks(createdId).size(), 1, 10000);
        QCOMPARE(postLocks(createdId).first().toObject().value("locked_by_user_id").toInteger(), adminId);
        // A typo fixed in the title leaves the stored post's address alone.
        form.update([](PostFormState &state) { state.setTitle(QStringLiteral("Rye Weak")); });
        QCOMPARE(form.state().values().slug, QStringLiteral("rye-week"));
        // Save comes back once the lock is held and the post read again unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);

        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        QVERIFY(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).isEmpty());
        const QList<QJsonObject> updates = fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts"));
        QCOMPARE(updates.size(), 1);
        QVERIFY(updates.first().value("query").toString().contains(QStringLiteral("id=eq.%1").arg(createdId)));
        QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), createdId)),
                 QSet<qint64>({1}));
        int rye = 0;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery)) {
            if (row.toObject().value("slug").toString() == QLatin1String("rye-week")) {
                ++rye;
                QCOMPARE(row.toObject().value("title").toString(), QStringLiteral("Rye Weak"));
            }
        }
        QCOMPARE(rye, 1);

        // The create went through as a whole: the form lets the post and its lock go and creates anew.
        QVERIFY(!form.heldRowId());
        QVERIFY(!form.state().savedPostId());
        QCOMPARE(held.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(postLocks(createdId).isEmpty(), 10000);
        form.update([](PostFormState &state) { state.setTitle(QStringLiteral("Spelt Week")); });
        QCOMPARE(form.state().values().slug, QStringLiteral("spelt-week"));
        form.disappear();
    }

    // Someone saves the new post before the form holding it has its lock: the
    // form asks which version to keep instead of writing over their change.
    void heldPostChangedBeforeItsLockCameIsAskedAbout()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy asked(&form, &FormController::storedRowChanged);
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        const auto release = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 createdId = *form.heldRowId();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 5000);
        QVERIFY(!form.canSave());

        QJsonObject change;
        change.insert(QStringLiteral("title"), QStringLiteral("Rye Week, as Eli has it"));
        awaitTask(fixture->service().from(QStringLiteral("posts")).update(change).eq(QStringLiteral("id"), createdId)
                      .executeWithoutResult());
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
        QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::Changed);

        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QCOMPARE(asked.size(), 2);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QCOMPARE(fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), createdId).first()[QStringLiteral("title")]
                     .toString(),
                 QStringLiteral("Rye Week, as Eli has it"));
        form.disappear();
    }

    // A post stored without its tags is held. Whatever else the error row
    // says meanwhile (the answer to "Changed Elsewhere" that loaded the stored
    // version, an answer refused), it still says the post is stored, or a user
    // who leaves creates it a second time.
    void heldRowsWordsOutlastOtherMessages_data()
    {
        QTest::addColumn<bool>("loadStored");
        QTest::newRow("stored version loaded") << true;
        QTest::newRow("answer refused") << false;
    }

    void heldRowsWordsOutlastOtherMessages()
    {
        QFETCH(bool, loadStored);
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy asked(&form, &FormController::storedRowChanged);
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        const auto release = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 created = *form.heldRowId();
        const QString words = QStringLiteral("The post was saved, but its tags were not: Injected fault. Create again "
                                             "to retry them.");
        QCOMPARE(form.errorMessage(), std::optional<QString>(words));
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 5000);
        if (loadStored) {
            awaitTask(fixture->service().from(QStringLiteral("posts"))
                          .update(QJsonObject{{QStringLiteral("title"), QStringLiteral("Rye Week, as Eli has it")}})
                          .eq(QStringLiteral("id"), created)
                          .executeWithoutResult());
            DevBackend::releaseHeldRequests();
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
            awaitTask(form.loadStoredVersion());
            QCOMPARE(form.state().values().title, QStringLiteral("Rye Week, as Eli has it"));
            QCOMPARE(form.errorMessage(), std::optional<QString>(words));
        } else {
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
            // No question stands: the answer does nothing, and says so above the held post's words.
            awaitTask(form.saveOverStoredVersion());
            QCOMPARE(form.errorMessage(),
                     std::optional<QString>(QStringLiteral("Nothing was done: the question about this post no longer "
                                                           "stands.\n")
                                            + words));
        }
        QCOMPARE(form.heldRowId(), std::optional<qint64>(created));
        // The next Create retries the tags on the held post; its words go with it.
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        form.disappear();
    }

    // A held post someone deletes: the next Create says it is gone and lets
    // it go, and the one after stores the post anew, with its tags.
    void heldPostDeletedElsewhereIsCreatedAnew()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 gone = *form.heldRowId();
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        awaitTask(fixture->service().from(QStringLiteral("posts")).remove().eq(QStringLiteral("id"), gone)
                      .executeWithoutResult());

        awaitTask(form.savePost());
        QVERIFY(form.errorMessage());
        QVERIFY2(form.errorMessage()->contains(QStringLiteral("no longer exists")), qPrintable(*form.errorMessage()));
        QVERIFY(!form.heldRowId());
        QVERIFY(!form.state().savedPostId());
        QTRY_VERIFY_WITH_TIMEOUT(postLocks(gone).isEmpty(), 10000);

        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);
        QList<qint64> rye;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery))
            if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                rye.append(row.toObject().value("id").toInteger());
        QCOMPARE(rye.size(), 1);
        QVERIFY(rye.first() != gone);
        QCOMPARE(tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), rye.first())),
                 QSet<qint64>({1}));
        form.disappear();
    }

    // A Create stores the post but not its tag while the new post is already
    // open in another window; once that window lets go, the form still says
    // the post is stored, or a user who leaves and creates again stores it twice.
    void heldRowStaysSaidStoredWhenTheOtherWindowLetsGo()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        std::optional<QString> where = QStringLiteral("another main window");
        form.setOpenElsewhere([&where](qint64) { return where; });
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        QVERIFY(form.heldRowOpenElsewhere());
        QVERIFY(form.errorMessage() && form.errorMessage()->contains(QStringLiteral("another main window")));
        where.reset();
        form.otherFormsChanged();
        QVERIFY(form.errorMessage());
        QVERIFY2(form.errorMessage()->startsWith(QStringLiteral("The post was saved, but its tags were not:")),
                 qPrintable(*form.errorMessage()));
        QVERIFY(form.errorMessage()->endsWith(QStringLiteral("Create again to retry them.")));
        QVERIFY(!form.errorMessage()->contains(QStringLiteral("another main window")));
        form.disappear();
    }

    // A row has one form that writes it: once another window has the held
    // post open, Create writes nothing to it, though this form holds the lock
    // and has read the post as it left it.
    void heldRowOpenElsewhereIsNotWrittenThoughReadAsLeft()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        std::optional<QString> where;
        form.setOpenElsewhere([&where](qint64) { return where; });
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 created = *form.heldRowId();
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::None);
        form.update([](PostFormState &state) { state.setTitle(QStringLiteral("Rye Weak")); });

        where = QStringLiteral("another main window");
        form.otherFormsChanged();
        // Nothing but the other window stands in the way.
        QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::None);
        QVERIFY(form.lockManager()->holdsLock());
        QVERIFY(!form.canSave());
        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).isEmpty());
        QCOMPARE(calls.onSave, 0);
        QVERIFY(form.errorMessage());
        QVERIFY2(form.errorMessage()->contains(QStringLiteral("It is open in another main window, which saves it.")),
                 qPrintable(*form.errorMessage()));
        QJsonArray stored;
        QVERIFY_THROWS_NO_EXCEPTION(stored = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), created));
        QCOMPARE(stored.first()[QStringLiteral("title")].toString(), QStringLiteral("Rye Week"));
        form.disappear();
    }

    // A form holding its created post comes on screen while the post is open
    // in another window; that window saves the post and closes. Once free,
    // the holding form reads the post again and asks before it writes.
    void heldRowOpenElsewhereWhenTheFormAppearsIsReadOnceFree()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        std::optional<QString> where;
        form.setOpenElsewhere([&where](qint64) { return where; });
        QSignalSpy asked(&form, &FormController::storedRowChanged);
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 created = *form.heldRowId();
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        form.disappear();
        QTRY_VERIFY_WITH_TIMEOUT(postLocks(created).isEmpty(), 10000);

        where = QStringLiteral("another main window");
        QSignalSpy loaded(&form, &FormController::loadFinished);
        form.appear();
        QVERIFY(loaded.wait(10000));
        QVERIFY(form.heldRowOpenElsewhere());
        QJsonObject change;
        change.insert(QStringLiteral("title"), QStringLiteral("Rye Week, as Eli has it"));
        awaitTask(fixture->service().from(QStringLiteral("posts")).update(change).eq(QStringLiteral("id"), created)
                      .executeWithoutResult());
        where.reset();
        form.otherFormsChanged();
        QTRY_COMPARE_WITH_TIMEOUT(postLocks(created).size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave() || asked.size() > 0, 10000);
        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QCOMPARE(fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), created).first()[QStringLiteral("title")]
                     .toString(),
                 QStringLiteral("Rye Week, as Eli has it"));
        QVERIFY(asked.size() > 0);
        form.disappear();
    }

    // An insert whose answer was lost lands, and the new post is opened in
    // another window meanwhile: the next Create finds it and holds it, but
    // writes nothing to it; that window saves it.
    void rowFoundForAPendingInsertIsNotWrittenWhileOpenElsewhere()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.setOpenElsewhere([](qint64) { return std::optional<QString>(QStringLiteral("another main window")); });
        form.appear();
        fillNewPost(form);
        saveLosingTheInsertsAnswer(form);
        QVERIFY(form.errorMessage());
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QCOMPARE(calls.onSave, 0);
        QVERIFY(form.heldRowId());
        QVERIFY(form.heldRowOpenElsewhere());
        QVERIFY(form.errorMessage() && form.errorMessage()->contains(QStringLiteral("another main window")));
        QCOMPARE(ryePosts().size(), 1);
        form.disappear();
    }

    // An insert whose answer was lost lands, and before the next Create finds
    // it another editor opened the post: they hold its edit lock, or they
    // saved a corrected body (a long text, which the lookup does not filter
    // on), or gave it the image the insert left empty. The Create that finds
    // the post holds it and writes nothing to it; the form waits for the
    // lock (tried again on its heartbeat while the other editor has it: a
    // create form never comes on screen anew), then reads the post and
    // compares it with every value its insert left in it. Changed, it asks;
    // as sent, the next Create writes the form's values and tags to it.
    void rowFoundAfterALostAnswerIsHeldBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("body saved elsewhere") << QStringLiteral("body");
        QTest::newRow("image given elsewhere") << QStringLiteral("image");
        QTest::newRow("lock held by another editor") << QStringLiteral("lock");
        QTest::newRow("lock not to be had at first") << QStringLiteral("unavailable");
    }

    void rowFoundAfterALostAnswerIsHeldBeforeAnythingIsWritten()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, meanwhile);
        const bool changedElsewhere = meanwhile == QLatin1String("body") || meanwhile == QLatin1String("image");
        const QString sentBody = QStringLiteral("Dark, sour and dense. ").repeated(20);
        const QString theirBody = QStringLiteral("Dark, sour and dense; proofed overnight. ").repeated(10);
        constexpr qint64 theirImage = 3;
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.lockManager()->setHeartbeatInterval(200ms);
        QSignalSpy asked(&form, &FormController::storedRowChanged);
        form.appear();
        fillNewPost(form);
        form.update([&sentBody](PostFormState &state) {
            state.setPostBody(sentBody);
            state.addTag(1);
        });
        saveLosingTheInsertsAnswer(form);
        QVERIFY(form.errorMessage());
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        const qint64 landed = ryePosts().first();
        if (changedElsewhere) {
            const QJsonObject theirs = meanwhile == QLatin1String("body")
                                           ? QJsonObject{{QStringLiteral("body"), theirBody}}
                                           : QJsonObject{{QStringLiteral("main_image"), theirImage}};
            awaitTask(fixture->service().from(QStringLiteral("posts"))
                          .update(theirs)
                          .eq(QStringLiteral("id"), landed)
                          .executeWithoutResult());
        } else if (meanwhile == QLatin1String("lock")) {
            const QJsonObject lock{
                {QStringLiteral("website_id"), bakery},
                {QStringLiteral("document_type"), QStringLiteral("post")},
                {QStringLiteral("document_id"), landed},
                {QStringLiteral("locked_by_user_id"), 2},
                {QStringLiteral("last_heartbeat"),
                 QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODateWithMs)}};
            awaitTask(fixture->service().from(QStringLiteral("document_locks")).insert(lock).executeWithoutResult());
        }

        // The lock's rows cannot be read for a few passes of its heartbeat.
        if (meanwhile == QLatin1String("unavailable"))
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503, 4);
        DevBackend::clearRequestLog();
        awaitTask(form.savePost());
        const auto nothingWritten = [this] {
            return fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty()
                   && fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts_tags")).isEmpty()
                   && fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).isEmpty();
        };
        QVERIFY(nothingWritten());
        QCOMPARE(calls.onSave, 0);
        QCOMPARE(form.heldRowId(), std::optional<qint64>(landed));
        const QString heldWords = QStringLiteral("The post from your earlier Create was stored after all");
        QVERIFY(form.errorMessage());
        QVERIFY2(form.errorMessage()->startsWith(heldWords), qPrintable(*form.errorMessage()));

        if (meanwhile == QLatin1String("lock")) {
            // Held back while the other editor has it, saying what it waits for, not to Create again.
            QTRY_VERIFY_WITH_TIMEOUT(form.isLockedByOtherUser(), 10000);
            QVERIFY(!form.canSave());
            awaitTask(form.savePost());
            QVERIFY(nothingWritten());
            QVERIFY(form.errorMessage() && form.errorMessage()->startsWith(heldWords));
            QVERIFY2(form.errorMessage()->contains(QStringLiteral("Eli Brook is editing it. Once they have closed "
                                                                  "it, this form reads it again"))
                         && !form.errorMessage()->contains(QStringLiteral("Create again")),
                     qPrintable(*form.errorMessage()));
            // They leave: on the lock's heartbeat the form takes it and reads the post, staying on screen.
            awaitTask(fixture->service().from(QStringLiteral("document_locks")).remove()
                          .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                          .eq(QStringLiteral("document_id"), landed).executeWithoutResult());
        } else if (meanwhile == QLatin1String("unavailable")) {
            // Nor while the lock cannot be had: it is tried again.
            const auto waitsForTheLock = [&form] {
                return form.lockManager()->isLockUnavailable() && form.errorMessage()
                       && form.errorMessage()->contains(QStringLiteral("its edit lock could not be taken so far and "
                                                                       "is tried again"))
                       && !form.errorMessage()->contains(QStringLiteral("Create again"));
            };
            QTRY_VERIFY_WITH_TIMEOUT(waitsForTheLock(), 10000);
            QVERIFY(!form.canSave());
        } else if (changedElsewhere) {
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
            QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::Changed);
            // The question says what is known of a row this form never read or saved before.
            const QString told = form.storedRowChangeText();
            QVERIFY2(told.startsWith(QStringLiteral("It no longer holds what your earlier Create stored, whose "
                                                    "answer was lost")),
                     qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("this form last read or saved it")), qPrintable(told));
            awaitTask(form.savePost());
            QCOMPARE(asked.size(), 2);
            QVERIFY(nothingWritten());
            // Theirs is kept: the form loads it, still holding the post and saying so.
            awaitTask(form.loadStoredVersion());
            if (meanwhile == QLatin1String("body"))
                QCOMPARE(form.state().values().postBody, theirBody);
            else
                QCOMPARE(form.state().values().selectedImageId, std::optional<qint64>(theirImage));
            QVERIFY2(form.errorMessage() && form.errorMessage()->startsWith(heldWords),
                     qPrintable(form.errorMessage().value_or(QString())));
        }
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        QVERIFY(form.lockManager()->holdsLock());
        QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::None);
        QCOMPARE(asked.size(), changedElsewhere ? 2 : 0);
        awaitTask(form.savePost());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(calls.onSave, 1);
        QVERIFY(!form.heldRowId());
        QJsonArray stored;
        QJsonArray links;
        QVERIFY_THROWS_NO_EXCEPTION(stored = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), landed));
        QVERIFY_THROWS_NO_EXCEPTION(links = fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), landed));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()[QStringLiteral("body")].toString(),
                 meanwhile == QLatin1String("body") ? theirBody : sentBody);
        const QJsonValue image = stored.first()[QStringLiteral("main_image")];
        QCOMPARE(image.isNull() ? std::nullopt : std::optional<qint64>(image.toInteger()),
                 meanwhile == QLatin1String("image") ? std::optional<qint64>(theirImage) : std::nullopt);
        // Loading their version dropped the tag picked here, as it drops every edit.
        QCOMPARE(tagIdsOf(links), changedElsewhere ? QSet<qint64>() : QSet<qint64>({1}));
        QCOMPARE(ryePosts(), QList<qint64>{landed});
        form.disappear();
    }

    // The held post's tags could not be read again (another editor tagged it
    // meanwhile): they count as unread, as an edit form's would. Create reads
    // them first; while they still cannot be read it leaves them as they are
    // instead of writing the stale selection.
    void heldPostsTagsThatCouldNotBeReadAgainAreReadAtCreate_data()
    {
        QTest::addColumn<bool>("readableAtCreate");
        QTest::newRow("readable again") << true;
        QTest::newRow("still unreadable") << false;
    }

    void heldPostsTagsThatCouldNotBeReadAgainAreReadAtCreate()
    {
        QFETCH(bool, readableAtCreate);
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.appear();
        fillNewPostWhoseTagStepFails(form);
        awaitTask(form.savePost());
        QVERIFY(form.heldRowId());
        const qint64 created = *form.heldRowId();
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        form.disappear();

        awaitTask(fixture->service().from(QStringLiteral("posts_tags"))
                      .insert(QJsonObject{{QStringLiteral("post_id"), created}, {QStringLiteral("tag_id"), 2}})
                      .executeWithoutResult());
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 500);
        QSignalSpy loaded(&form, &FormController::loadFinished);
        form.appear();
        QVERIFY(loaded.wait(10000));
        QVERIFY(form.state().postTagsUnread());
        QVERIFY(!form.state().canAddTag());

        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        if (!readableAtCreate)
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 500);
        awaitTask(form.savePost());
        const QSet<qint64> stored =
            tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), created));
        if (readableAtCreate) {
            // The user's tag on top of the one the other editor gave it.
            QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
            QCOMPARE(stored, QSet<qint64>({1, 2}));
            QCOMPARE(calls.onSave, 1);
            QCOMPARE(ryePosts(), QList<qint64>{created});
        } else {
            QVERIFY(form.errorMessage());
            QVERIFY2(form.errorMessage()->contains(QStringLiteral("could not be read")),
                     qPrintable(*form.errorMessage()));
            QCOMPARE(stored, QSet<qint64>({2}));
            QCOMPARE(form.heldRowId(), std::optional<qint64>(created));
            QVERIFY(form.state().postTagsUnread());
        }
        form.disappear();
    }

    // The insert's answer was lost and the lookup for the row failed too
    // (the connection still down): nothing counts as "not stored", and the
    // next Create finds the post instead of inserting it a second time; the
    // one after, the post read as it was sent, completes it.
    void failedLookupLeavesTheInsertPending()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.appear();
        fillNewPost(form);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts"), 500);
        saveLosingTheInsertsAnswer(form);
        const std::optional<QString> firstError = form.errorMessage();
        QCOMPARE(calls.onSave, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);

        awaitTask(form.savePost());
        QCOMPARE(form.heldRowId(), std::optional<qint64>(ryePosts().first()));
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        awaitTask(form.savePost());
        QCOMPARE(ryePosts().size(), 1);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        QVERIFY(firstError);
        QVERIFY2(firstError->contains(QStringLiteral("It is not known whether the post was created")),
                 qPrintable(*firstError));
        // Both reasons, each as a sentence of its own.
        QVERIFY2(firstError->contains(QStringLiteral(". Injected fault. Your changes are kept")),
                 qPrintable(*firstError));        form.disappear();
    }

    // The gateway refuses the insert at the signed-in role's time limit (it
    // waited there past it): the statement was cut, so nothing was stored,
    // and the error row says so and that Create stores it; the next Create
    // does, once.
    void insertRefusedAtItsTimeLimitSaysNothingWasStored()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.appear();
        fillNewPost(form);
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"), 0, 1, 8500);
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(),
                 std::optional<QString>(QStringLiteral("The post was not created: the server stopped its insert at "
                                                       "its time limit (canceling statement due to statement "
                                                       "timeout). Nothing was stored; your changes are kept, and "
                                                       "Create stores it.")));
        QVERIFY(ryePosts().isEmpty());
        QVERIFY(!form.heldRowId());
        QCOMPARE(calls.onSave, 0);
        QCOMPARE(form.state().values().title, QStringLiteral("Rye Week"));

        QVERIFY(form.canSave());
        awaitTask(form.savePost());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(calls.onSave, 1);
        QCOMPARE(ryePosts().size(), 1);
        form.disappear();
    }

    // An insert whose answer was lost lands, and another editor deletes or
    // retitles the post before this form finds it. Until the server could no
    // longer carry the insert out, Create sends nothing again; after that the
    // pending insert is over and Create stores the post anew.
    void pendingInsertWhoseRowWasChangedElsewhereEnds_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted elsewhere") << true;
        QTest::newRow("retitled elsewhere") << false;
    }

    void pendingInsertWhoseRowWasChangedElsewhereEnds()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, deleted);
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds lifetime = client.requestLifetime();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, lifetime, timeout] {
            client.setRequestLifetime(lifetime);
            client.setRequestTimeout(timeout);
            DevBackend::releaseHeldRequests();
        });
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        fillNewPost(form);
        // Short, so the test waits two seconds for the insert's end rather than a minute.
        client.setRequestLifetime(2s);
        client.setRequestTimeout(700ms);
        // The gateway keeps the insert until the form has given up its answer and looked for it in vain.
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"));
        awaitTask(form.savePost());
        QElapsedTimer sinceTheLostAnswer;
        sinceTheLostAnswer.start();
        QVERIFY(form.errorMessage());
        QCOMPARE(DevBackend::heldRequests(), 1);
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        const qint64 landed = ryePosts().first();
        if (deleted) {
            awaitTask(fixture->service().from(QStringLiteral("posts")).remove().eq(QStringLiteral("id"), landed)
                          .executeWithoutResult());
        } else {
            awaitTask(fixture->service().from(QStringLiteral("posts"))
                          .update(QJsonObject{{QStringLiteral("title"), QStringLiteral("Rye Week, retitled")}})
                          .eq(QStringLiteral("id"), landed)
                          .executeWithoutResult());
        }
        QVERIFY2(sinceTheLostAnswer.elapsed() < 1500, "the machine was too slow to save within the insert's lifetime");
        awaitTask(form.savePost());
        QVERIFY(form.errorMessage());
        // Not found is all that is known: it may still be on its way.
        QCOMPARE(form.errorMessage(),
                 std::optional<QString>(QStringLiteral("The post from your earlier save was not found on the server. "
                                                       "It may still be on its way: nothing was sent again, so that "
                                                       "it is not stored twice. Create again in a moment to look for "
                                                       "it again.")));
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);

        // The insert's lifetime (counted from its lost answer, just before the
        // first save ended) is over: the time itself is what the test waits for.
        QTest::qWait(int(std::max<qint64>(0, 2300 - sinceTheLostAnswer.elapsed())));
        client.setRequestTimeout(timeout);
        awaitTask(form.savePost());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(calls.onSave, 1);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 2);
        QList<qint64> stored;
        QJsonArray landedRows;
        QVERIFY_THROWS_NO_EXCEPTION(stored = ryePosts());
        QVERIFY_THROWS_NO_EXCEPTION(landedRows = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), landed));
        QCOMPARE(stored.size(), deleted ? 1 : 2);
        QVERIFY(!stored.contains(landed) || !deleted);
        QCOMPARE(landedRows.isEmpty(), deleted);
    }

    // The pending insert's row is found by a later save after the user
    // edited the form: the form holds the row and reads it once it has the
    // lock, comparing it with what the insert sent, not with the values on
    // screen, so nothing is asked; the next Create writes the edit.
    void heldRowFoundByALookupIsNotAskedAbout()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy asked(&form, &FormController::storedRowChanged);
        form.appear();
        fillNewPost(form);
        saveLosingTheInsertsAnswer(form);
        QVERIFY(form.errorMessage());
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        const qint64 created = ryePosts().first();

        form.update([](PostFormState &state) { state.setPostBody(QStringLiteral("Dark and sour.")); });
        awaitTask(form.savePost());
        QCOMPARE(form.heldRowId(), std::optional<qint64>(created));
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        QCOMPARE(form.storedRowCheck(), StoredRowCheck::State::None);
        QCOMPARE(asked.size(), 0);
        awaitTask(form.savePost());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(calls.onSave, 1);
        QJsonArray stored;
        QVERIFY_THROWS_NO_EXCEPTION(stored = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), created));
        QCOMPARE(stored.first()[QStringLiteral("body")].toString(), QStringLiteral("Dark and sour."));
        form.disappear();
    }

    // The insert's answer times out while the server is still working on it:
    // the post is not reported as "not stored", and no later save inserts it
    // again; once it has landed, a save finds it and holds it, and the next
    // one, with the post read as it was sent, updates it with its tags.
    void insertWhoseAnswerTimedOutIsStoredOnce()
    {
        using namespace std::chrono_literals;
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        const auto ryePosts = [this] {
            QList<qint64> ids;
            for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery))
                if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                    ids.append(row.toObject().value("id").toInteger());
            return ids;
        };
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        form.appear();
        fillNewPost(form);
        form.update([](PostFormState &state) { state.addTag(2); });
        client.setRequestTimeout(700ms);
        // The gateway holds the insert, then carries it out.
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"), 0, 1, 2500);

        awaitTask(form.savePost());
        QVERIFY(form.errorMessage());
        QVERIFY2(!form.errorMessage()->contains(QStringLiteral("Nothing was stored")), qPrintable(*form.errorMessage()));
        QCOMPARE(calls.onSave, 0);

        // Saving again before the row has landed sends no second insert. The usual timeout
        // again: should a busy machine let this save find the row already, the lock it then
        // takes must not time out.
        client.setRequestTimeout(timeout);
        awaitTask(form.savePost());
        QVERIFY(form.errorMessage());
        QCOMPARE(calls.onSave, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);

        awaitTask(form.savePost());
        QCOMPARE(calls.onSave, 0);
        QVERIFY(form.heldRowId());
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        awaitTask(form.savePost());
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        const QList<qint64> stored = ryePosts();
        QCOMPARE(stored.size(), 1);
        // The found post counts as inserted: the form creates anew from here.
        QVERIFY(!form.state().savedPostId());
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);
        QJsonArray links;
        QVERIFY_THROWS_NO_EXCEPTION(
            links = fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), stored.first()));
        QCOMPARE(tagIdsOf(links), QSet<qint64>({2}));
        form.disappear();
    }

    // The form is closed while its save looks for a row whose insert lost its
    // answer: the save ends there, reading nothing of the form that is gone
    // (the sanitizer build reports any such read), and sends nothing more.
    void formGoneWhileTheInsertIsLookedFor_data()
    {
        QTest::addColumn<bool>("pendingFirst");
        QTest::newRow("lookup after the lost answer") << false;
        QTest::newRow("lookup of the pending insert") << true;
    }

    void formGoneWhileTheInsertIsLookedFor()
    {
        QFETCH(bool, pendingFirst);
        using namespace std::chrono_literals;
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] {
            client.setRequestTimeout(timeout);
            DevBackend::releaseHeldRequests();
        });
        Calls calls;
        auto form = std::make_unique<PostFormController>(bakeryWebsite(true), std::nullopt, counting(calls, false),
                                                         fixture->environment());
        fillNewPost(*form);
        client.setRequestTimeout(700ms);
        // The insert lands long after its answer was given up, and after both lookups.
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"), 0, 1, 5000);
        if (pendingFirst) {
            awaitTask(form->savePost());
            QVERIFY(form->errorMessage());
            QVERIFY(form->errorMessage()->contains(QStringLiteral("It is not known whether the post was created")));
        }
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts"));
        bool done = false;
        (void)[](PostFormController *form, bool &done) -> QCoro::Task<void> {
            co_await form->savePost();
            done = true;
        }(form.get(), done);
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 5000);
        form.reset();
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);

        // The insert landed once; nothing else was sent for it.
        const auto ryePosts = [this] {
            int found = 0;
            for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery))
                found += row.toObject().value("slug").toString() == QLatin1String("rye-week");
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts(), 1, 10000);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/posts")).size(), 1);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QCOMPARE(calls.onSave, 0);
    }

    // The insert of an added tag times out while the server still carries it
    // out; the user unticks the tag: the form counts as changed until a save
    // has removed it, and the save does.
    void untickedTagWhoseInsertTimedOutIsRemoved()
    {
        using namespace std::chrono_literals;
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        const auto storedTags = [this] {
            return tagIdsOf(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), firstLoaf));
        };
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), firstLoaf, calls);
        // The lock is in hand before requests get the short timeout: a lock request timed out
        // would leave the lock unavailable until the next heartbeat, a minute on.
        QTRY_VERIFY_WITH_TIMEOUT(form->lockManager()->holdsLock(), 10000);
        form->update([](PostFormState &state) { state.addTag(2); });
        client.setRequestTimeout(700ms);
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts_tags"), 0, 1, 2000);
        awaitTask(form->savePost());
        QVERIFY(form->errorMessage());
        QTRY_COMPARE_WITH_TIMEOUT(storedTags(), QSet<qint64>({1, 2}), 10000);
        client.setRequestTimeout(timeout);

        form->update([](PostFormState &state) { state.removeTag(2); });
        QCOMPARE(form->state().values().selectedTagIds, form->state().baseline().selectedTagIds);
        QVERIFY(form->hasChanges());
        QVERIFY(form->canSave());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(storedTags(), QSet<qint64>({1}));
        QVERIFY(!form->hasChanges());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        form->disappear();
    }

    void saveKeepsTheFormBusyAndTakesTheSentValuesAsBaseline()
    {
        Calls calls;
        const auto form = openedForm(bakeryWebsite(true), firstLoaf, calls);
        form->update([](PostFormState &state) { state.setTitle(QStringLiteral("Sent title")); });
        // The image reload after the update is slow; the form must stay busy through it.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/media"), 0, 1, 1500);
        bool done = false;
        (void)[](PostFormController *form, bool &done) -> QCoro::Task<void> {
            co_await form->savePost();
            done = true;
        }(form.get(), done);
        QVERIFY(form->isBusy());
        QTRY_VERIFY(form->saveState()->saveSucceeded());
        QVERIFY(form->isBusy());
        QVERIFY(!done);
        // A late change (the form is disabled, but a load could still land) is not swallowed.
        form->update([](PostFormState &state) { state.setTitle(QStringLiteral("Changed during the save")); });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!form->isBusy());
        QCOMPARE(form->state().baseline().title, QStringLiteral("Sent title"));
        QVERIFY(form->state().hasChanges());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(calls.onSave, 1);
        form->disappear();
    }

    void updateThatChangesNoRowIsAnError_data()
    {
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("deleted by someone else") << firstLoaf << true;
        QTest::newRow("refused by row security") << qint64(5) << false;   // a post of website 3
    }

    void updateThatChangesNoRowIsAnError()
    {
        QFETCH(qint64, postId);
        QFETCH(bool, deleteFirst);
        Calls calls;
        PostFormController form(bakeryWebsite(true), postStub(postId), counting(calls), fixture->environment());
        form.update([](PostFormState &state) {
            state.setTitle(QStringLiteral("Edited"));
            state.setSlug(QStringLiteral("edited"));
            state.setPostBody(QStringLiteral("Body"));
        });
        if (deleteFirst)
            awaitTask(fixture->service().from(QStringLiteral("posts")).remove().eq(QStringLiteral("id"), postId)
                          .executeWithoutResult());

        awaitTask(form.savePost());
        QVERIFY(form.errorMessage());
        QVERIFY(form.errorMessage()->contains(QLatin1String("could not be saved")));
        QCOMPARE(calls.onSave, 0);
        QVERIFY(!form.saveState()->saveSucceeded());
        QVERIFY(!form.isBusy());
        QCOMPARE(form.state().values().title, QStringLiteral("Edited"));
        QVERIFY(form.state().hasChanges());
        // No tag links were touched for a row that was not written.
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).isEmpty());
        if (!deleteFirst) {
            const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), postId).first().toObject();
            QCOMPARE(row.value("title").toString(), QStringLiteral("Studio notes"));
        }
    }

    // Another editor took the lock over while this form was open: the form
    // learns it from its heartbeat and saves nothing over their work until
    // the lock is free and its own again. The edits stay.
    void lockTakenOverWhileOpenBlocksSavingUntilItIsFree()
    {
        using namespace std::chrono_literals;
        Calls calls;
        auto form = std::make_unique<PostFormController>(bakeryWebsite(true), postStub(firstLoaf), counting(calls),
                                                         fixture->environment());
        form->lockManager()->setHeartbeatInterval(100ms);
        QSignalSpy loaded(form.get(), &PostFormController::loadFinished);
        form->appear();
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        QTRY_VERIFY(form->lockManager()->holdsLock());
        form->update([](PostFormState &state) { state.setTitle(QStringLiteral("Mine, kept")); });
        QVERIFY(form->canSave());

        const QJsonObject takeOver{
            {QStringLiteral("locked_by_user_id"), 2},
            {QStringLiteral("last_heartbeat"),
             QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODateWithMs)}};
        awaitTask(fixture->service().from(QStringLiteral("document_locks")).update(takeOver)
                      .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                      .eq(QStringLiteral("document_id"), firstLoaf).executeWithoutResult());
        QTRY_VERIFY(form->isBlockedByLock());
        QVERIFY(form->isLockedByOtherUser());
        QVERIFY(!form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->savePost());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
        QCOMPARE(calls.onSave, 0);
        QCOMPARE(form->state().values().title, QStringLiteral("Mine, kept"));

        // The other editor leaves: the lock is taken back and saving works again.
        awaitTask(fixture->service().from(QStringLiteral("document_locks")).remove()
                      .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                      .eq(QStringLiteral("document_id"), firstLoaf).executeWithoutResult());
        QTRY_VERIFY(!form->isBlockedByLock());
        // Save returns once the row is read again and found as the form left it.
        QTRY_VERIFY(form->canSave());
        QCOMPARE(form->storedRowCheck(), StoredRowCheck::State::None);
        awaitTask(form->savePost());
        QCOMPARE(form->errorMessage(), std::nullopt);
        QCOMPARE(calls.onSave, 1);
        form->disappear();
        // The release lands before the next test reads the request log.
        QTRY_VERIFY(postLocks(firstLoaf).isEmpty());
    }

    void openingTakesTheLockAndLeavingGivesItBack_data()
    {
        QTest::addColumn<bool>("leaveAtOnce");
        QTest::newRow("leave after the lock is taken") << false;
        QTest::newRow("leave while it is being taken") << true;
    }

    void openingTakesTheLockAndLeavingGivesItBack()
    {
        QFETCH(bool, leaveAtOnce);
        const auto lockRows = [this] { return postLocks(firstLoaf); };
        Calls calls;
        auto form = std::make_unique<PostFormController>(bakeryWebsite(true), postStub(firstLoaf), counting(calls),
                                                         fixture->environment());
        form->appear();
        if (!leaveAtOnce) {
            QTRY_COMPARE(lockRows().size(), 1);
            const QJsonObject lock = lockRows().first().toObject();
            QCOMPARE(lock.value("document_type").toString(), QStringLiteral("post"));
            QCOMPARE(lock.value("website_id").toInteger(), bakery);
            QCOMPARE(lock.value("locked_by_user_id").toInteger(), adminId);
            QTRY_VERIFY(form->lockManager()->isHeartbeatRunning());
        }
        form->disappear();
        form.reset();
        QTRY_COMPARE(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/document_locks")).size(), 1);
        QCOMPARE(lockRows().size(), 0);
    }

    void createFormTakesNoLockAndLoadsNoPost()
    {
        Calls calls;
        PostFormController form(bakeryWebsite(true), std::nullopt, counting(calls, false), fixture->environment());
        QSignalSpy loaded(&form, &PostFormController::loadFinished);
        form.appear();
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        StdoutCapture capture;
        form.disappear();
        const QString skipped = QStringLiteral("[DocumentLock] Release skipped — no lock parameters set");
        QTRY_COMPARE(capture.lines(skipped).size(), 1);
        QVERIFY(fixture->requests(QStringLiteral("*"), QStringLiteral("/document_locks")).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/posts")).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/posts_tags")).isEmpty());
        QCOMPARE(fixture->requests(QStringLiteral("GET"), QStringLiteral("/tags")).size(), 1);
    }

    void deleteRemovesOnlyThePostRow_data()
    {
        QTest::addColumn<bool>("withOnDelete");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("before");  // what happens before Delete: "", "deleted elsewhere", "demoted"
        QTest::addColumn<QString>("error");   // empty: the post counts as deleted
        const QString notDeleted =
            QStringLiteral("The post was not deleted: it no longer exists, or you are not allowed to delete it.");
        QTest::newRow("host with onDelete") << true << 0 << QString() << QString();
        QTest::newRow("host without onDelete") << false << 0 << QString() << QString();
        QTest::newRow("delete fails") << true << 500 << QString() << QStringLiteral("Injected fault");
        // Row security refuses a delete by deleting nothing, without an error.
        QTest::newRow("refused by row security") << true << 200 << QString() << notDeleted;
        // Row security then hides the row as well: no read tells it from a row already gone.
        QTest::newRow("administrator demoted to user") << true << 0 << QStringLiteral("demoted") << notDeleted;
        QTest::newRow("deleted by someone else meanwhile")
            << true << 0 << QStringLiteral("deleted elsewhere") << notDeleted;
    }

    void deleteRemovesOnlyThePostRow()
    {
        QFETCH(bool, withOnDelete);
        QFETCH(int, status);
        QFETCH(QString, before);
        QFETCH(QString, error);
        Calls calls;
        PostFormController form(bakeryWebsite(true), postStub(firstLoaf), counting(calls, withOnDelete),
                                fixture->environment());
        QSignalSpy dismissed(&form, &PostFormController::dismissRequested);
        if (status)
            DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/posts"), status);
        if (before == u"deleted elsewhere")
            awaitTask(fixture->service().from(QStringLiteral("posts")).remove().eq(QStringLiteral("id"), firstLoaf)
                          .executeWithoutResult());
        if (before == u"demoted")
            awaitTask(fixture->service().from(QStringLiteral("website_permissions"))
                          .update(QJsonObject{{QStringLiteral("permission_type"), QStringLiteral("user")}})
                          .eq(QStringLiteral("user_id"), adminId)
                          .eq(QStringLiteral("website_id"), bakery)
                          .executeWithoutResult());
        awaitTask(form.deletePost());
        QVERIFY(!form.isBusy());
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).isEmpty());
        const bool gone = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).isEmpty();
        QCOMPARE(gone, error.isEmpty() || before == u"deleted elsewhere");
        if (!error.isEmpty()) {
            // The form stays, with the reason.
            QCOMPARE(form.errorMessage(), std::optional<QString>(error));
            QCOMPARE(calls.onDelete, 0);
            QCOMPARE(dismissed.size(), 0);
            return;
        }
        QCOMPARE(form.errorMessage(), std::nullopt);
        QCOMPARE(calls.onDelete, withOnDelete ? 1 : 0);
        QCOMPARE(dismissed.size(), withOnDelete ? 0 : 1);
    }

    void authorIsZeroWithoutAReadySession()
    {
        Calls calls;
        ViewEnvironment environment = fixture->environment();
        const AuthState signedIn = fixture->authManager()->authState();
        fixture->authManager()->setAuthState(AuthState::needsWebsiteSelection(signedIn.user(), {}));
        PostFormController form(bakeryWebsite(false), std::nullopt, counting(calls, false), environment);
        QCOMPARE(form.userId(), 0);
        fixture->authManager()->setAuthState(signedIn);
        QCOMPARE(form.userId(), adminId);
    }
};

QTEST_MAIN(PostFormControllerTest)
#include "tst_postformcontroller.moc"
