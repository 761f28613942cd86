#include "views/posts/PostFormController.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/form/ChosenImageLoad.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString postTagsTable = QStringLiteral("posts_tags");

} // namespace

PostFormController::PostFormController(const Website &website, const std::optional<Post> &post,
                                       const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                       QObject *parent)
    : ContentFormController({QStringLiteral("posts"), QStringLiteral("post"), QStringLiteral("post")},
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
        if (const std::optional<qint64> postId = itemId())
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
    QPointer<PostFormController> self(this);
    update([](PostFormState &state) { state.setLoadingTags(true); });
    try {
        Query query = client().from(QStringLiteral("tags"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), website().id)
            .order(QStringLiteral("tag_name"), SortOrder::Ascending);
        const QList<Tag> tags = co_await query.fetch<Tag>();
        if (!self)
            co_return;
        mutableState().setAvailableTags(tags);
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
        Query query = client().from(postTagsTable);
        query.select(QStringLiteral("*")).eq(QStringLiteral("post_id"), postId);
        const QList<PostTag> links = co_await query.fetch<PostTag>();
        if (!self)
            co_return;
        update([&links](PostFormState &state) { state.applyLoadedPostTags(links); });
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load post tags: ") + describe(error));
    }
}

FormController::SaveJob PostFormController::prepareSave(const QDateTime &now)
{
    const PostFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    job.insertBody = encodeRecord(PostFormState::insertPayload(sent, website().id, userId(), now));
    job.updateBody = encodeRecord(PostFormState::updatePayload(sent, now));
    if (tagsEnabled()) {
        job.afterWrite = [tagIds = sent.selectedTagIds](BackendClient &backend, qint64 id) {
            return savePostTags(backend, id, tagIds);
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

QCoro::Task<void> PostFormController::savePostTags(BackendClient &backend, qint64 postId, QSet<qint64> tagIds)
{
    Query removal = backend.from(postTagsTable);
    removal.remove().eq(QStringLiteral("post_id"), postId);
    co_await removal.executeWithoutResult();
    if (tagIds.isEmpty())
        co_return;
    QList<qint64> ordered(tagIds.begin(), tagIds.end());
    std::sort(ordered.begin(), ordered.end());
    QList<PostTag> links;
    for (const qint64 tagId : ordered)
        links.append(PostTag{postId, tagId});
    Query insertion = backend.from(postTagsTable);
    insertion.insert(encodeRecords(links));
    co_await insertion.executeWithoutResult();
}
