// Writes whose answers are lost or damaged on the way back, through a proxy in
// front of the local backend: the client never sends a write twice on its own,
// tells such failures apart from refusals, and the media upload settles what
// was stored instead of storing it again or leaving it behind.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/MemorySessionStore.h"
#include "services/AuthManager.h"
#include "models/Tag.h"
#include "components/media/upload/MediaUploadRun.h"
#include "views/posts/PostFormController.h"
#include "views/products/ProductFormView.h"
#include "views/tags/TagFormView.h"
#include "support/AwaitTask.h"
#include "support/BackendTest.h"
#include "support/DevBackend.h"
#include "support/FaultProxy.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

const QString admin = QStringLiteral("admin@example.com");
constexpr qint64 websiteId = 1;

template<class Result>
BackendError failureOf(QCoro::Task<Result> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const BackendError &error) {
        return error;
    }
    throw std::runtime_error("the request succeeded");
}

// Rows as stored, read past row-level security.
QJsonArray storedRows(const QString &table, const QString &filter)
{
    return DevBackend::request("GET", QStringLiteral("/rest/v1/%1?select=*&%2").arg(table, filter),
                               DevBackend::serviceKey())
        .json()
        .toArray();
}

SelectedFile imageFile(QColor colour, const QString &caption)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    SelectedFile file;
    file.data = buffer.data();
    file.fileExtension = QStringLiteral("png");
    file.preview = image;
    file.caption = caption;
    return file;
}

QStringList storagePosts()
{
    QStringList paths;
    for (const QJsonValue &entry : DevBackend::requestLog())
        if (entry["method"].toString() == "POST" && entry["path"].toString().startsWith("/storage/v1/object/media/"))
            paths << entry["path"].toString().mid(QStringLiteral("/storage/v1/object/media/").size());
    return paths;
}

int objectStatus(const QString &path)
{
    return DevBackend::request("GET", "/storage/v1/object/public/media/" + path).status;
}

} // namespace

class WriteFaultsTest : public BackendTest
{
    Q_OBJECT

    std::unique_ptr<FaultProxy> m_proxy;
    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<AuthManager> m_auth;

private slots:
    void initTestCase()
    {
        DevBackend::reset();
        m_proxy = std::make_unique<FaultProxy>(QUrl(DevBackend::url()));
        m_client = std::make_unique<BackendClient>(m_proxy->url(), DevBackend::anonKey(),
                                                   std::make_unique<MemorySessionStore>());
        awaitTask(m_client->auth().signInWithOtp(admin));
        awaitTask(m_client->auth().verifyOtp(admin, DevBackend::latestCode(admin)));
        m_auth = std::make_unique<AuthManager>(*m_client);
        // Ready on the bakery, so a post's insert names its author.
        const auto signedIn = [this] {
            const AuthState::Case kind = m_auth->authState().kind();
            return kind == AuthState::Case::Ready || kind == AuthState::Case::NeedsWebsiteSelection;
        };
        QVERIFY(QTest::qWaitFor(signedIn, 10000));
        const AuthState state = m_auth->authState();
        const QList<WebsiteWithPermission> websites =
            state.kind() == AuthState::Case::Ready ? QList<WebsiteWithPermission>{state.websiteWithPermission()}
                                                   : state.websites();
        for (const WebsiteWithPermission &candidate : websites)
            if (candidate.website.id == websiteId)
                m_auth->setAuthState(AuthState::ready(state.user(), candidate));
        QCOMPARE(m_auth->authState().kind(), AuthState::Case::Ready);
    }

    void init()
    {
        DevBackend::reset();
        DevBackend::clearRequestLog();
    }

    void cleanupTestCase()
    {
        m_auth.reset();
        m_client.reset();
        m_proxy.reset();
    }

    // The request reaches the backend and is carried out, then the connection
    // drops before the answer: Qt's HTTP layer would send it again by itself.
    void writesAreNeverSentTwice_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("insert") << QByteArray("POST");
        QTest::newRow("update") << QByteArray("PATCH");
        QTest::newRow("delete") << QByteArray("DELETE");
    }

    void writesAreNeverSentTwice()
    {
        QFETCH(QByteArray, method);
        const QString name = QStringLiteral("Reset %1").arg(QString::fromLatin1(method));
        const QJsonValue seeded = awaitTask(m_client->from(QStringLiteral("tags"))
                                                .insert(QJsonObject{{"tag_name", "Seed"}, {"website_id", websiteId}})
                                                .returning(QStringLiteral("id"))
                                                .execute());
        const qint64 id = seeded.toArray().first()["id"].toInteger();
        const int before = m_proxy->requestCount(method, QStringLiteral("/rest/v1/tags"));
        m_proxy->dropAnswer(method, QStringLiteral("/rest/v1/tags"));

        QCoro::Task<QJsonValue> write = [&]() -> QCoro::Task<QJsonValue> {
            if (method == "POST")
                return m_client->from(QStringLiteral("tags"))
                    .insert(QJsonObject{{"tag_name", name}, {"website_id", websiteId}})
                    .returning()
                    .execute();
            if (method == "PATCH")
                return m_client->from(QStringLiteral("tags"))
                    .update(QJsonObject{{"tag_name", name}})
                    .eq(QStringLiteral("id"), id)
                    .returning()
                    .execute();
            return m_client->from(QStringLiteral("tags")).remove().eq(QStringLiteral("id"), id).returning().execute();
        }();
        const BackendError error = failureOf(std::move(write));

        QCOMPARE(m_proxy->requestCount(method, QStringLiteral("/rest/v1/tags")) - before, 1);
        QVERIFY(error.mayHaveReachedServer());
        QCOMPARE(error.kind(), BackendError::Kind::OutcomeUnknown);
        QCOMPARE(error.httpStatus(), 0);
        QVERIFY(!error.description().isEmpty());
        // Carried out exactly once.
        if (method == "POST")
            QCOMPARE(storedRows(QStringLiteral("tags"), QStringLiteral("tag_name=eq.") + QString::fromLatin1(QUrl::toPercentEncoding(name))).size(), 1);
        else if (method == "PATCH")
            QCOMPARE(storedRows(QStringLiteral("tags"), QStringLiteral("id=eq.%1").arg(id)).first()["tag_name"].toString(), name);
        else
            QVERIFY(storedRows(QStringLiteral("tags"), QStringLiteral("id=eq.%1").arg(id)).isEmpty());
    }

    void readsAreStillSentAgain()
    {
        // A read dropped the same way is sent again by Qt and answered. (A proxy
        // of its own: the writes above used up Qt's re-send attempts on theirs.)
        FaultProxy proxy{QUrl(DevBackend::url())};
        BackendClient client(proxy.url(), DevBackend::anonKey(), std::make_unique<MemorySessionStore>());
        proxy.dropAnswer("GET", QStringLiteral("/rest/v1/tags"));
        const QJsonValue rows = awaitTask(client.from(QStringLiteral("tags")).select().execute());
        QVERIFY(rows.isArray());
        QCOMPARE(proxy.requestCount("GET", QStringLiteral("/rest/v1/tags")), 2);
    }

    // A proxy rule no request met is reported once, naming the test that armed
    // it, whether its proxy still lives or is gone; a met one is not; the
    // backend's reset leaves the running test's own rules armed.
    void proxyRulesNeverMetAreReported()
    {
        const QString armedBy = QStringLiteral("(armed by proxyRulesNeverMetAreReported)");
        const int tagReadsBefore = m_proxy->requestCount("GET", QStringLiteral("/rest/v1/tags"));
        m_proxy->dropAnswer("GET", QStringLiteral("/rest/v1/tags"));
        m_proxy->delayAnswer("GET", QStringLiteral("/rest/v1/posts"), std::chrono::milliseconds(10));
        {
            FaultProxy gone{QUrl(DevBackend::url())};
            gone.dropAnswer("PATCH", QStringLiteral("/rest/v1/tags"));
        }
        DevBackend::reset();
        try {
            awaitTask(m_client->from(QStringLiteral("tags")).select().execute());   // meets the drop
        } catch (const BackendError &) {
        }
        QVERIFY(m_proxy->requestCount("GET", QStringLiteral("/rest/v1/tags")) > tagReadsBefore);
        QCOMPARE(FaultProxy::faultsNeverMet(),
                 QStringList({QStringLiteral("GET /rest/v1/posts ") + armedBy,
                              QStringLiteral("PATCH /rest/v1/tags ") + armedBy}));
        // Reported rules are forgotten: they meet no later request.
        QCOMPARE(FaultProxy::faultsNeverMet(), QStringList());
        const int before = m_proxy->requestCount("GET", QStringLiteral("/rest/v1/posts"));
        QVERIFY(awaitTask(m_client->from(QStringLiteral("posts")).select().execute()).isArray());
        QCOMPARE(m_proxy->requestCount("GET", QStringLiteral("/rest/v1/posts")), before + 1);
    }

    // Answers the server might give that do not show the write: no row back, unreadable.
    // Either way of reading the rows back (as JSON, or decoded as records).
    void acceptedWritesWithoutTheirRowsAreFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("decoded");
        const QByteArray empty("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                               "Content-Length: 2\r\nConnection: close\r\n\r\n[]");
        const QByteArray garbled("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 9\r\nConnection: close\r\n\r\n[{\"id\":1,");
        QTest::newRow("201 []") << empty << false;
        QTest::newRow("201 garbled") << garbled << false;
        QTest::newRow("201 [], decoded") << empty << true;
        QTest::newRow("201 garbled, decoded") << garbled << true;
    }

    void acceptedWritesWithoutTheirRowsAreFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, decoded);
        m_proxy->answerWith("POST", QStringLiteral("/rest/v1/tags"), answer);
        const Query insert = m_client->from(QStringLiteral("tags"))
                                 .insert(QJsonObject{{"tag_name", "Lost"}, {"website_id", websiteId}})
                                 .returning();
        const BackendError error = decoded ? failureOf(insert.fetch<Tag>()) : failureOf(insert.execute());
        QVERIFY(error.mayHaveReachedServer());
        QCOMPARE(error.httpStatus(), 201);
        QVERIFY(!error.description().isEmpty());
    }

    // The object was stored, but its answer was lost: sent once more under the
    // same path, "already exists" counts as stored and the row follows.
    void uploadWhoseAnswerWasLostIsStoredOnce()
    {
        m_proxy->dropAnswer("POST", QStringLiteral("/storage/v1/object/media/"));
        const int rowsBefore = storedRows(QStringLiteral("media"), QStringLiteral("website_id=eq.1")).size();

        const MediaUploadOutcome outcome =
            awaitTask(MediaUploadRun::run(*m_client, websiteId, {imageFile(Qt::red, QStringLiteral("once"))}));

        QVERIFY2(outcome.completed, qPrintable(outcome.errorMessage));
        QVERIFY(outcome.lastRow);
        const QStringList posts = storagePosts();
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0], posts[1]);   // the same object path both times
        QCOMPARE(outcome.lastRow->filename, posts[0]);
        QCOMPARE(objectStatus(posts[0]), 200);
        QCOMPARE(storedRows(QStringLiteral("media"), QStringLiteral("website_id=eq.1")).size(), rowsBefore + 1);
    }

    // A form's insert whose answer was lost: the row is found, not stored a
    // second time. The save that found it writes nothing to it (someone may
    // have saved it since it landed): the form holds it, reads it (a tag form
    // has no lock to wait for), and the next save writes to it and counts as
    // the form's insert; the form stays a create form, so saving it again
    // inserts another row.
    void formCreateWhoseAnswerWasLostIsFoundNotStoredTwice()
    {
        Website website;
        website.id = websiteId;
        int saves = 0;
        TagFormController form(website, std::nullopt, FormCallbacks{[&saves] { ++saves; }, {}, {}},
                               ViewEnvironment{m_auth.get(), nullptr, nullptr, false});
        form.appear();
        form.update([](TagFormState &state) { state.setTagName(QStringLiteral("Lost answer")); });
        const int postsBefore = m_proxy->requestCount("POST", QStringLiteral("/rest/v1/tags"));
        const int patchesBefore = m_proxy->requestCount("PATCH", QStringLiteral("/rest/v1/tags"));
        m_proxy->dropAnswer("POST", QStringLiteral("/rest/v1/tags"));
        awaitTask(form.save());
        QCOMPARE(saves, 0);
        QVERIFY(form.heldRowId());
        QVERIFY(form.errorMessage());
        QVERIFY2(form.errorMessage()->contains(QStringLiteral("stored after all")), qPrintable(*form.errorMessage()));
        QCOMPARE(m_proxy->requestCount("POST", QStringLiteral("/rest/v1/tags")), postsBefore + 1);
        QCOMPARE(m_proxy->requestCount("PATCH", QStringLiteral("/rest/v1/tags")), patchesBefore);
        QTRY_VERIFY_WITH_TIMEOUT(form.canSave(), 10000);
        awaitTask(form.save());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(saves, 1);
        QCOMPARE(m_proxy->requestCount("POST", QStringLiteral("/rest/v1/tags")), postsBefore + 1);
        QCOMPARE(m_proxy->requestCount("PATCH", QStringLiteral("/rest/v1/tags")), patchesBefore + 1);
        QCOMPARE(storedRows(QStringLiteral("tags"), QStringLiteral("tag_name=eq.Lost%20answer")).size(), 1);

        QVERIFY(form.isCreating());
        QVERIFY(!form.savedItemId());

        form.update([](TagFormState &state) { state.setInternalDescription(QStringLiteral("saved again")); });
        awaitTask(form.save());
        QVERIFY(!form.errorMessage());
        QCOMPARE(saves, 2);
        QCOMPARE(m_proxy->requestCount("POST", QStringLiteral("/rest/v1/tags")), postsBefore + 2);
        QCOMPARE(m_proxy->requestCount("PATCH", QStringLiteral("/rest/v1/tags")), patchesBefore + 1);
        const QJsonArray stored = storedRows(QStringLiteral("tags"), QStringLiteral("tag_name=eq.Lost%20answer"));
        QCOMPARE(stored.size(), 2);
        QStringList descriptions;
        for (const QJsonValue &row : stored)
            descriptions.append(row["internal_description"].toString());
        descriptions.sort();
        QCOMPARE(descriptions, QStringList({QString(), QStringLiteral("saved again")}));
        form.disappear();
    }

    // A product link whose insert lost its answer was stored: the next save
    // finds it instead of storing it a second time.
    void productLinkWhoseAnswerWasLostIsStoredOnce()
    {
        Website website;
        website.id = websiteId;
        website.enableTags = true;
        ProductFormController form(website, std::nullopt, FormCallbacks{}, ViewEnvironment{m_auth.get(), nullptr, nullptr, false});
        form.update([](ProductFormState &state) {
            state.editableValues().title = QStringLiteral("Linked once");
            state.editableValues().slug = QStringLiteral("linked-once");
            state.editableValues().tagIds = {1};
        });
        m_proxy->dropAnswer("POST", QStringLiteral("/rest/v1/product_tags"));
        awaitTask(form.save());
        QVERIFY(form.errorMessage());
        QVERIFY(form.state().savedItemId());
        const qint64 productId = *form.state().savedItemId();
        const QString links = QStringLiteral("product_id=eq.%1").arg(productId);
        QCOMPARE(storedRows(QStringLiteral("product_tags"), links).size(), 1);
        const int postsBefore = m_proxy->requestCount("POST", QStringLiteral("/rest/v1/product_tags"));

        awaitTask(form.save());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QCOMPARE(m_proxy->requestCount("POST", QStringLiteral("/rest/v1/product_tags")), postsBefore);
        QCOMPARE(storedRows(QStringLiteral("product_tags"), links).size(), 1);
        QVERIFY(!form.state().hasChanges() || form.state().isCreating());
    }

    // A product link whose insert lost its answer was stored; the user then
    // unticks it: the form counts as changed, and the next save removes it.
    void untickedProductLinkWhoseAnswerWasLostIsRemoved_data()
    {
        QTest::addColumn<QString>("table");
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            QTest::newRow(qPrintable(join.table)) << join.table;
    }

    void untickedProductLinkWhoseAnswerWasLostIsRemoved()
    {
        QFETCH(QString, table);
        ProductFormState::JoinTable join;
        for (const ProductFormState::JoinTable &candidate : ProductFormState::joinTables())
            if (candidate.table == table)
                join = candidate;
        Website website;
        website.id = websiteId;
        website.enableTags = true;
        ProductFormController form(website, std::nullopt, FormCallbacks{}, ViewEnvironment{m_auth.get(), nullptr, nullptr, false});
        form.update([&join](ProductFormState &state) {
            state.editableValues().title = QStringLiteral("Unticked");
            state.editableValues().slug = QStringLiteral("unticked");
            (state.editableValues().*join.ids) = {1};
        });
        m_proxy->dropAnswer("POST", QStringLiteral("/rest/v1/") + table);
        awaitTask(form.save());
        QVERIFY(form.errorMessage());
        QVERIFY(form.state().savedItemId());
        const QString links = QStringLiteral("product_id=eq.%1").arg(*form.state().savedItemId());
        QCOMPARE(storedRows(table, links).size(), 1);

        form.update([&join](ProductFormState &state) { (state.editableValues().*join.ids).clear(); });
        QVERIFY(form.hasUnsettledLinks());
        awaitTask(form.save());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QVERIFY(storedRows(table, links).isEmpty());
        QVERIFY(!form.hasUnsettledLinks());
    }

    void untickedLinkThatLandsAfterItsDeleteIsNotForgotten_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("posts_tags") << QStringLiteral("posts_tags");
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            QTest::newRow(qPrintable(join.table)) << join.table;
    }

    // A link's insert lost its answer before the backend carried it out; the
    // user unticks the link and saves. The delete finds nothing, then the
    // insert lands: the reading after the delete finds the link still stored,
    // so the save says so and the form keeps the removal as unsaved, and the
    // next save removes the link.
    void untickedLinkThatLandsAfterItsDeleteIsNotForgotten()
    {
        QFETCH(QString, table);
        Website website;
        website.id = websiteId;
        website.enableTags = true;
        int saves = 0;
        const FormCallbacks callbacks{[&saves] { ++saves; }, {}, {}};
        const ViewEnvironment environment{m_auth.get(), nullptr, nullptr, false};
        // The form, seen through what the test needs: link 1 ticked or not, and in the baseline or not.
        std::unique_ptr<FormController> form;
        std::function<void(bool)> tick;
        std::function<bool()> linkInBaseline;
        QString ownerColumn;
        QString linkColumn;
        if (table == u"posts_tags") {
            auto post = std::make_unique<PostFormController>(website, std::nullopt, callbacks, environment);
            PostFormController *controller = post.get();
            controller->update([](PostFormState &state) {
                state.setTitle(QStringLiteral("Held link"));
                state.setPostBody(QStringLiteral("A link on its way."));
            });
            tick = [controller](bool on) {
                controller->update([on](PostFormState &state) { on ? state.addTag(1) : state.removeTag(1); });
            };
            linkInBaseline = [controller] { return controller->state().baseline().selectedTagIds.contains(1); };
            ownerColumn = QStringLiteral("post_id");
            linkColumn = QStringLiteral("tag_id");
            form = std::move(post);
        } else {
            ProductFormState::JoinTable join;
            for (const ProductFormState::JoinTable &candidate : ProductFormState::joinTables())
                if (candidate.table == table)
                    join = candidate;
            auto product = std::make_unique<ProductFormController>(website, std::nullopt, callbacks, environment);
            ProductFormController *controller = product.get();
            controller->update([](ProductFormState &state) {
                state.editableValues().title = QStringLiteral("Held link");
                state.editableValues().slug = QStringLiteral("held-link");
            });
            tick = [controller, join](bool on) {
                controller->update([on, join](ProductFormState &state) {
                    if (on)
                        (state.editableValues().*join.ids).insert(1);
                    else
                        (state.editableValues().*join.ids).remove(1);
                });
            };
            linkInBaseline = [controller, join] { return (controller->state().baseline().*join.ids).contains(1); };
            ownerColumn = QStringLiteral("product_id");
            linkColumn = join.foreignKeyColumn;
            form = std::move(product);
        }
        const QString path = QStringLiteral("/rest/v1/") + table;

        tick(true);
        m_proxy->hold("POST", path, true);
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY(form->savedItemId());
        QCOMPARE(m_proxy->heldCount(), 1);
        const QString link = QStringLiteral("%1=eq.%2&%3=eq.1").arg(ownerColumn).arg(*form->savedItemId()).arg(linkColumn);
        QVERIFY(storedRows(table, link).isEmpty());

        tick(false);
        // The reading after the delete waits in the proxy until the insert has landed.
        m_proxy->hold("GET", path);
        bool saved = false;
        const auto run = [&form, &saved]() -> QCoro::Task<> {
            co_await form->save();
            saved = true;
        };
        QCoro::Task<> saving = run();
        QTRY_VERIFY_WITH_TIMEOUT(saved || m_proxy->heldCount() == 2, 10000);
        m_proxy->release("POST", path);
        QTRY_COMPARE_WITH_TIMEOUT(storedRows(table, link).size(), 1, 10000);
        m_proxy->release("GET", path);
        awaitTask(std::move(saving));
        QVERIFY2(form->errorMessage() && form->errorMessage()->contains(table == u"posts_tags" ? "not removed" : table),
                 qPrintable(form->errorMessage().value_or(QStringLiteral("no error"))));
        QCOMPARE(saves, 0);
        QVERIFY(linkInBaseline());

        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(saves, 1);
        QVERIFY(storedRows(table, link).isEmpty());
        QVERIFY(!linkInBaseline());
    }

    // The row was written, but its answer was lost: found, not written again.
    void insertWhoseAnswerWasLostIsLookedUp()
    {
        m_proxy->dropAnswer("POST", QStringLiteral("/rest/v1/media"));
        const int rowsBefore = storedRows(QStringLiteral("media"), QStringLiteral("website_id=eq.1")).size();

        const MediaUploadOutcome outcome =
            awaitTask(MediaUploadRun::run(*m_client, websiteId, {imageFile(Qt::blue, QStringLiteral("looked up"))}));

        QVERIFY2(outcome.completed, qPrintable(outcome.errorMessage));
        QVERIFY(outcome.lastRow);
        QCOMPARE(outcome.lastRow->caption, std::optional<QString>(QStringLiteral("looked up")));
        QCOMPARE(storedRows(QStringLiteral("media"), QStringLiteral("website_id=eq.1")).size(), rowsBefore + 1);
        QCOMPARE(objectStatus(outcome.lastRow->filename), 200);
    }
};

QTEST_GUILESS_MAIN(WriteFaultsTest)
#include "tst_writefaults.moc"
