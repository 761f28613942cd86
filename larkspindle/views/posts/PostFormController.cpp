#include "views/posts/PostFormController.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Query.h"
#include "components/form/ChosenImageLoad.h"

#include <QJsonArray>

namespace {

const QString postTagsTable = QStringLiteral("posts_tags");

// The names of the tags of `ids`, in the order of `tags`; an id without a tag by its number.
QString tagNames(const QList<Tag> &tags, QSet<qint64> ids)
{
    QStringList names;
    for (const Tag &tag : tags)
        if (ids.remove(tag.id))
            names.append(tag.tagName);
    for (const qint64 id : FormController::sortedIds(ids))
        names.append(QString::number(id));
    return names.join(QStringLiteral(", "));
}

} // namespace

PostFormController::PostFormController(const Website &website, const std::optional<Post> &post,
                                       const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                       QObject *parent)
    : ContentFormController({QStringLiteral("posts"), QStringLiteral("post"), QStringLiteral("post"), {}, tr("tags")},
                            PostFormState(post ? std::optional<qint64>(post->id) : std::nullopt), website,
                            post ? std::optional<qint64>(post->id) : std::nullopt, callbacks, environment, parent)
{
}

QList<std::function<QCoro::Task<>()>> PostFormController::dependentLoads()
{
    QList<std::function<QCoro::Task<>()>> steps;
    steps.append([this] { return loadSelectedImage(); });
    if (tagsEnabled()) {
        steps.append([this] { return loadTags(); });
        if (const std::optional<qint64> postId = savedItemId())
            steps.append([this, id = *postId] { return loadPostTags(id); });
    }
    return steps;
}

QCoro::Task<void> PostFormController::loadSelectedImage()
{
    return loadChosenImage(this, &PostFormValues::selectedImageId, QStringLiteral("Failed to load image: "),
                           [](PostFormState &state, const Media &media) { state.setSelectedImage(media); });
}

QCoro::Task<void> PostFormController::loadTags()
{
    // An answer that comes after a newer load began is that load's to give.
    const std::function<bool()> current = loadStillCurrent();
    update([](PostFormState &state) { state.setLoadingTags(true); });
    try {
        Query query = client().from(QStringLiteral("tags"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), website().id)
            .order(QStringLiteral("tag_name"), SortOrder::Ascending);
        const QList<Tag> tags = co_await query.fetch<Tag>();
        if (!current())
            co_return;
        mutableState().setAvailableTags(tags);
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load tags: ") + describe(error));
    }
    if (current())
        update([](PostFormState &state) { state.setLoadingTags(false); });
}

QCoro::Task<void> PostFormController::loadPostTags(qint64 postId)
{
    // An older load's answer never replaces the tags a newer one read.
    const std::function<bool()> current = loadStillCurrent();
    try {
        Query query = client().from(postTagsTable);
        query.select(QStringLiteral("*")).eq(QStringLiteral("post_id"), postId);
        const QList<PostTag> links = co_await query.fetch<PostTag>();
        if (!current())
            co_return;
        update([&links](PostFormState &state) { state.applyLoadedPostTags(links); });
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load post tags: ") + describe(error));
        if (current())
            update([](PostFormState &state) { state.markPostTagsUnread(); });
    }
}

QCoro::Task<void> PostFormController::readLinksAgain()
{
    const std::optional<qint64> postId = savedItemId();
    if (!tagsEnabled() || !postId)
        co_return;
    QPointer<PostFormController> self(this);
    Query query = client().from(postTagsTable);
    query.select(QStringLiteral("*")).eq(QStringLiteral("post_id"), *postId);
    const QList<PostTag> links = co_await query.fetch<PostTag>();
    if (self)
        update([&links](PostFormState &state) { state.applyLoadedPostTags(links); });
}

void PostFormController::forgetStoredLinks()
{
    update([](PostFormState &state) {
        PostFormValues stored = state.baseline();
        stored.selectedTagIds.clear();
        state.markSaved(stored);
        state.markPostTagsUnread();
    });
}

FormController::SaveJob PostFormController::prepareSave(const QDateTime &now)
{
    const PostFormValues sent = state().values();
    // The tags the post has in the backend as far as the form knows: the last
    // read or save; none for a post still to be inserted.
    const QSet<qint64> stored = savedItemId() ? state().baseline().selectedTagIds : QSet<qint64>();
    SaveJob job = saveJobFor(sent);
    job.insertBody = encodeRecord(PostFormState::insertPayload(sent, website().id, userId(), now));
    job.updateBody = encodeRecord(PostFormState::updatePayload(sent, now));
    if (tagsEnabled() && state().postTagsKnown()) {
        auto held = std::make_shared<QSet<qint64>>(stored);
        job.afterWrite = [selected = sent.selectedTagIds, stored, held, unsure = m_unsureTagIds,
                          tags = state().availableTags(), creating = isCreating()](BackendClient &backend, qint64 id) {
            return savePostTags(backend, id, selected, stored, held, unsure, tags, creating);
        };
        // The post went through but a tag step did not: the tags the post has
        // now become their baseline, so saving again sends only what is left.
        QPointer<PostFormController> self(this);
        job.markPartlySaved = [this, self, held] {
            if (!self)
                return;
            PostFormValues known = state().baseline();
            known.selectedTagIds = *held;
            mutableState().markSaved(known);
        };
    } else if (tagsEnabled() && sent.selectedTagIds != stored) {
        // The post's tags were never read: writing the selection could remove
        // tags it has, so the rest is saved and the tags are left as they are.
        // A create form says it as what its stored post lacks.
        job.afterWrite = [creating = isCreating()](BackendClient &, qint64) -> QCoro::Task<> {
            throw BackendError(creating ? tr("They could not be read, and saving them could remove tags the post has.")
                                        : tr("The post was saved, but not its tags: they could not be read, and "
                                             "saving them could remove tags the post has. Open the post again to "
                                             "change its tags."));
            co_return;
        };
        QPointer<PostFormController> self(this);
        job.markPartlySaved = [this, self, sent, stored] {
            if (!self)
                return;
            PostFormValues saved = sent;
            saved.selectedTagIds = stored;
            mutableState().markSaved(saved);
        };
    }
    // The form stays disabled until the image row is back, so nothing typed meanwhile is lost.
    QPointer<PostFormController> self(this);
    job.afterSaved = [self, imageId = sent.selectedImageId]() -> QCoro::Task<> {
        if (!self)
            co_return;
        if (imageId)
            co_await self->loadSelectedImage();
        else
            self->update([](PostFormState &state) { state.setSelectedImage(std::nullopt); });
    };
    return job;
}

QCoro::Task<void> PostFormController::savePostTags(BackendClient &backend, qint64 postId, QSet<qint64> selected,
                                                   QSet<qint64> stored, std::shared_ptr<QSet<qint64>> held,
                                                   std::shared_ptr<QSet<qint64>> unsure, QList<Tag> tags,
                                                   bool creating)
{
    QSet<qint64> added = selected - stored;
    // A tag whose insert lost its answer may be stored: unticked, it is removed like a stored one.
    const QSet<qint64> removed = (stored | *unsure) - selected;
    // Built before the awaits: GCC 12 cannot keep a braced list alive across one.
    const QList<std::pair<QString, qint64>> owner{{QStringLiteral("post_id"), postId}};
    // Tags whose insert lost its answer may be stored already: looked up, not sent twice.
    if (const QSet<qint64> unsureAdded = added & *unsure; !unsureAdded.isEmpty()) {
        const QSet<qint64> found =
            co_await FormController::storedLinks(backend, postTagsTable, owner, QStringLiteral("tag_id"), unsureAdded);
        *unsure -= unsureAdded;
        *held += found;
        added -= found;
    }
    // Added first: a failure after this step costs the post no tag it kept.
    if (!added.isEmpty()) {
        QList<PostTag> links;
        for (const qint64 tagId : sortedIds(added))
            links.append(PostTag{postId, tagId});
        Query insertion = backend.from(postTagsTable);
        insertion.insert(encodeRecords(links));
        try {
            co_await insertion.executeWithoutResult();
        } catch (const BackendError &error) {
            if (error.mayHaveReachedServer())
                *unsure += added;
            throw;
        }
        *held += added;
    }
    if (!removed.isEmpty()) {
        const QSet<qint64> gone =
            co_await FormController::removeLinks(backend, postTagsTable, owner, QStringLiteral("tag_id"), removed);
        // Every tag asked for is settled now: gone, or read back as still stored.
        const QSet<qint64> kept = removed - gone;
        *held -= gone;
        *held += kept;
        *unsure -= removed;
        if (!kept.isEmpty())
            throw BackendError((creating ? tr("These were not removed from it: %1. They are still stored; you may "
                                              "not be allowed to remove them.")
                                         : tr("The post was saved, but these tags were not removed from it: %1. They "
                                              "are still stored; you may not be allowed to remove them."))
                                   .arg(tagNames(tags, kept)));
    }
}
