#include "views/posts/PostFormController.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "components/SaveState.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>

namespace {

const QString postsTable = QStringLiteral("posts");
const QString postTagsTable = QStringLiteral("posts_tags");

void printLine(const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString describe(const std::exception &error)
{
    if (const auto *backend = dynamic_cast<const BackendError *>(&error))
        return backend->description();
    return QString::fromUtf8(error.what());
}

} // namespace

// The post's edit lock across appearances. A release asked for while the lock is
// still being taken waits for that to finish, so leaving early never strands a
// freshly inserted lock row.
struct PostFormController::LockTicket
{
    std::shared_ptr<DocumentLockManager> manager;
    bool acquiring = false;
    bool releaseWanted = false;

    static QCoro::Task<void> acquire(std::shared_ptr<LockTicket> ticket, qint64 websiteId, qint64 postId,
                                     qint64 userId)
    {
        ticket->acquiring = true;
        co_await ticket->manager->acquireLock(websiteId, QStringLiteral("post"), postId, userId);
        ticket->acquiring = false;
        if (ticket->releaseWanted) {
            ticket->releaseWanted = false;
            co_await ticket->manager->releaseLock();
        }
    }

    static QCoro::Task<void> release(std::shared_ptr<LockTicket> ticket)
    {
        if (ticket->acquiring) {
            ticket->releaseWanted = true;
            co_return;
        }
        co_await ticket->manager->releaseLock();
    }
};

PostFormController::PostFormController(const Website &website, const std::optional<Post> &post,
                                       const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                       QObject *parent)
    : QObject(parent)
    , m_website(website)
    , m_post(post)
    , m_callbacks(callbacks)
    , m_environment(environment)
    , m_guard(environment.unsavedChangesManager)
    , m_state(post ? std::optional<qint64>(post->id) : std::nullopt)
    , m_saveState(new SaveState(this))
    , m_lockTicket(std::make_shared<LockTicket>())
{
    m_lockTicket->manager = std::make_shared<DocumentLockManager>(client());
    connect(m_saveState, &SaveState::isSavingChanged, this, &PostFormController::busyChanged);
}

PostFormController::~PostFormController()
{
    if (m_isOnScreen)
        disappear();
}

BackendClient &PostFormController::client() const
{
    return m_environment.authManager ? m_environment.authManager->client() : backendClient();
}

DocumentLockManager *PostFormController::lockManager() const
{
    return m_lockTicket->manager.get();
}

qint64 PostFormController::userId() const
{
    if (!m_environment.authManager)
        return 0;
    const AuthState &state = m_environment.authManager->authState();
    return state.kind() == AuthState::Case::Ready ? state.user().id : 0;
}

bool PostFormController::isBusy() const
{
    return m_saveState->isSaving();
}

void PostFormController::update(const std::function<void(PostFormState &)> &change)
{
    change(m_state);
    changed();
}

void PostFormController::changed()
{
    emit stateChanged();
    mirrorChanges(false);
}

// One way only: the form writes its change test into the guard and never reads it back.
void PostFormController::mirrorChanges(bool force)
{
    if (!m_isOnScreen || !m_guard)
        return;
    const bool hasChanges = m_state.hasChanges();
    if (!force && hasChanges == m_mirroredChanges)
        return;
    m_mirroredChanges = hasChanges;
    m_guard->setHasUnsavedChanges(hasChanges);
}

void PostFormController::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void PostFormController::setSaving(bool saving)
{
    m_saveState->setSaving(saving);
}

void PostFormController::appear()
{
    if (m_isOnScreen)
        return;
    m_isOnScreen = true;
    mirrorChanges(true);
    if (m_post) {
        if (m_lockTicket->acquiring)
            m_lockTicket->releaseWanted = false;
        else
            LockTicket::acquire(m_lockTicket, m_website.id, m_post->id, userId());
    }
    ++m_loadGeneration;
    loadFormData();
}

void PostFormController::disappear()
{
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    ++m_loadGeneration;
    if (m_guard)
        m_guard->reset();
    LockTicket::release(m_lockTicket);
}

QCoro::Task<void> PostFormController::loadFormData()
{
    QPointer<PostFormController> self(this);
    const quint64 generation = m_loadGeneration;
    if (m_post) {
        co_await loadPost(m_post->id);
        if (!self || !isCurrentLoad(generation))
            co_return;
    }
    if (const std::optional<qint64> imageId = m_state.values().selectedImageId) {
        co_await loadSelectedImage(*imageId);
        if (!self || !isCurrentLoad(generation))
            co_return;
    }
    if (tagsEnabled()) {
        co_await loadTags();
        if (!self || !isCurrentLoad(generation))
            co_return;
        if (m_post) {
            co_await loadPostTags(m_post->id);
            if (!self || !isCurrentLoad(generation))
                co_return;
        }
    }
    emit loadFinished();
}

QCoro::Task<void> PostFormController::loadPost(qint64 postId)
{
    QPointer<PostFormController> self(this);
    try {
        const QList<Post> rows =
            co_await client().from(postsTable).select(QStringLiteral("*")).eq(QStringLiteral("id"), postId).fetch<Post>();
        if (!self || rows.isEmpty())
            co_return;
        m_state.applyLoadedPost(rows.first());
        changed();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load post: ") + describe(error));
    }
}

QCoro::Task<void> PostFormController::loadSelectedImage(qint64 mediaId)
{
    QPointer<PostFormController> self(this);
    try {
        const QList<Media> rows = co_await client()
                                      .from(QStringLiteral("media"))
                                      .select(QStringLiteral("*"))
                                      .eq(QStringLiteral("id"), mediaId)
                                      .fetch<Media>();
        if (!self)
            co_return;
        m_state.setSelectedImage(rows.isEmpty() ? std::nullopt : std::optional<Media>(rows.first()));
        changed();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load image: ") + describe(error));
    }
}

QCoro::Task<void> PostFormController::loadTags()
{
    QPointer<PostFormController> self(this);
    update([](PostFormState &state) { state.setLoadingTags(true); });
    try {
        const QList<Tag> tags = co_await client()
                                    .from(QStringLiteral("tags"))
                                    .select(QStringLiteral("*"))
                                    .eq(QStringLiteral("website_id"), m_website.id)
                                    .order(QStringLiteral("tag_name"), Order::Ascending)
                                    .fetch<Tag>();
        if (!self)
            co_return;
        m_state.setAvailableTags(tags);
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load tags: ") + describe(error));
    }
    if (self)
        update([](PostFormState &state) { state.setLoadingTags(false); });
}

QCoro::Task<void> PostFormController::loadPostTags(qint64 postId)
{
    QPointer<PostFormController> self(this);
    try {
        const QList<PostTag> links = co_await client()
                                         .from(postTagsTable)
                                         .select(QStringLiteral("*"))
                                         .eq(QStringLiteral("post_id"), postId)
                                         .fetch<PostTag>();
        if (!self)
            co_return;
        m_state.applyLoadedPostTags(links);
        changed();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load post tags: ") + describe(error));
    }
}

QCoro::Task<void> PostFormController::savePost()
{
    if (isBusy())
        co_return;
    QPointer<PostFormController> self(this);
    setSaving(true);
    setErrorMessage(std::nullopt);

    // What is sent becomes the baseline, whatever happens to the fields meanwhile.
    const PostFormState::Values sent = m_state.values();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool withTags = tagsEnabled();
    BackendClient &backend = client();
    try {
        if (const std::optional<qint64> postId = m_state.savedPostId()) {
            // An edit, or a create form saving again after its insert went through.
            const QJsonObject body = encodeRecord(PostFormState::updatePayload(sent, now));
            const QJsonValue changedRows = co_await backend
                                               .from(postsTable)
                                               .update(body)
                                               .eq(QStringLiteral("id"), *postId)
                                               .returning(QStringLiteral("id"))
                                               .execute();
            // No row changed: the post is gone, or the backend does not let this user change it.
            if (changedRows.toArray().isEmpty())
                throw BackendError(tr("The post could not be saved: it no longer exists, or you are not allowed "
                                      "to change it."));
            if (withTags)
                co_await savePostTags(backend, *postId, sent.selectedTagIds);
        } else {
            const QJsonObject body =
                encodeRecord(PostFormState::insertPayload(sent, m_website.id, userId(), now));
            const QList<Post> inserted =
                co_await backend.from(postsTable).insert(body).returning(QStringLiteral("*")).fetch<Post>();
            if (!inserted.isEmpty()) {
                // Remembered at once, so a retry after a failed tag step updates this row.
                if (self)
                    m_state.rememberCreatedPost(inserted.first().id);
                if (withTags)
                    co_await savePostTags(backend, inserted.first().id, sent.selectedTagIds);
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setErrorMessage(describe(error));
        setSaving(false);
        co_return;
    }
    if (!self)
        co_return;

    m_state.markSaved(sent);
    m_saveState->setSaveSucceeded(true);
    changed();
    // The form stays disabled until the image row is back, so nothing typed meanwhile is lost.
    if (sent.selectedImageId) {
        co_await loadSelectedImage(*sent.selectedImageId);
        if (!self)
            co_return;
    } else {
        update([](PostFormState &state) { state.setSelectedImage(std::nullopt); });
    }
    setSaving(false);
    // A copy: the host may take the form away from inside the callback.
    if (const std::function<void()> onSave = m_callbacks.onSave)
        onSave();
}

QCoro::Task<void> PostFormController::savePostTags(BackendClient &backend, qint64 postId, QSet<qint64> tagIds)
{
    co_await backend.from(postTagsTable).remove().eq(QStringLiteral("post_id"), postId).executeWithoutResult();
    if (tagIds.isEmpty())
        co_return;
    QList<qint64> ordered(tagIds.begin(), tagIds.end());
    std::sort(ordered.begin(), ordered.end());
    QList<PostTag> links;
    for (const qint64 tagId : ordered)
        links.append(PostTag{postId, tagId});
    const QJsonArray rows = encodeRecords(links);
    co_await backend.from(postTagsTable).insert(rows).executeWithoutResult();
}

QCoro::Task<void> PostFormController::deletePost()
{
    if (!m_post || isBusy())
        co_return;
    QPointer<PostFormController> self(this);
    setSaving(true);
    setErrorMessage(std::nullopt);
    try {
        co_await client().from(postsTable).remove().eq(QStringLiteral("id"), m_post->id).executeWithoutResult();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setErrorMessage(describe(error));
        setSaving(false);
        co_return;
    }
    if (!self)
        co_return;
    // A copy: the host may take the form away from inside the callback.
    const FormCallbacks callbacks = m_callbacks;
    if (callbacks.onDelete)
        callbacks.onDelete();
    else
        emit dismissRequested();
    if (self)
        setSaving(false);
}
