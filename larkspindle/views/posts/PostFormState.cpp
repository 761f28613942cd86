/*
 * Holds the edits of the post form and turns them into what gets saved. Setters change the current
 * values, loaded rows and tag links become the baseline those edits are compared with, and
 * insertPayload() and updatePayload() copy the values into the two request bodies. Tag ids appear
 * in neither body, since the links are written after the post's own row.
 */
#include "views/posts/PostFormState.h"

#include "models/DateFormatting.h"
#include "models/Slug.h"

namespace {

PostFormValues startingValues(const QDateTime &now)
{
    PostFormValues values;
    values.publishDate = now;
    return values;
}

} // namespace

// A create form starts with its tags counted as read, because nothing is stored yet; an edit form
// starts unread until applyLoadedPostTags() runs.
PostFormState::PostFormState(std::optional<qint64> postId, const QDateTime &now)
    : FormState(postId, startingValues(now))
    , m_postTagsRead(isCreating())
{
}

void PostFormState::setTitle(const QString &title)
{
    editableValues().title = title;
    // Only while nothing is stored: the row a create form holds after its
    // links failed keeps the address it was stored with.
    if (!savedItemId())
        editableValues().slug = Slug::fromTitle(title);
}

void PostFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

// A selected id that is missing from the loaded tags gets no chip but stays in selectedTagIds.
QList<Tag> PostFormState::chipTags() const
{
    QList<Tag> tags;
    for (const Tag &tag : m_availableTags) {
        if (values().selectedTagIds.contains(tag.id))
            tags.append(tag);
    }
    return tags;
}

QList<Tag> PostFormState::addableTags() const
{
    QList<Tag> tags;
    for (const Tag &tag : m_availableTags) {
        if (!values().selectedTagIds.contains(tag.id))
            tags.append(tag);
    }
    return tags;
}

bool PostFormState::isSlugValid() const
{
    return Slug::isValid(values().slug);
}

bool PostFormState::isComplete() const
{
    const Values &now = values();
    return !now.title.isEmpty() && !now.slug.isEmpty() && !now.postBody.isEmpty() && isSlugValid();
}

bool PostFormState::canSave() const
{
    return isComplete() && hasChanges();
}

PostFormState::Values PostFormState::valuesFrom(const Post &post, Values base)
{
    // Tag ids are not part of the row, so the ones in `base` pass through untouched.
    base.title = post.title;
    base.slug = post.slug;
    base.excerpt = post.excerpt.value_or(QString());
    base.postBody = post.body;
    base.externalVideoUrl = post.externalVideoUrl.value_or(QString());
    base.isDraft = post.draft.value_or(false);
    base.selectedImageId = post.mainImage;
    // A stored date that cannot be parsed leaves the date of `base` in place.
    if (const std::optional<QDateTime> published = DateFormatting::parseStoredDate(post.publishDate))
        base.publishDate = *published;
    return base;
}

void PostFormState::applyLoadedPostTags(const QList<PostTag> &links)
{
    QSet<qint64> linked;
    for (const PostTag &link : links)
        linked.insert(link.tagId);
    applyLoadedIds(&Values::selectedTagIds, linked);
    // Outweighs an earlier failed read: postTagsUnread() turns false though m_postTagsFailed stays
    // set.
    m_postTagsRead = true;
}

PostInsert PostFormState::insertPayload(const Values &values, qint64 websiteId, qint64 authorId, const QDateTime &now)
{
    PostInsert insert;
    insert.title = values.title;
    insert.slug = values.slug;
    insert.excerpt = values.excerpt;
    insert.body = values.postBody;
    insert.publishDate = DateFormatting::isoText(values.publishDate);
    insert.draft = values.isDraft;
    insert.websiteId = websiteId;
    insert.authorId = authorId;
    // Without an image this stays absent and its key is left out of the request.
    insert.mainImage = values.selectedImageId;
    insert.externalVideoUrl = values.externalVideoUrl;
    insert.createdAt = DateFormatting::isoText(now);
    return insert;
}

PostUpdate PostFormState::updatePayload(const Values &values, const QDateTime &now)
{
    // Website, author and creation time are not set here; `now` serves only as the edit time.
    PostUpdate update;
    update.title = values.title;
    update.slug = values.slug;
    update.excerpt = values.excerpt;
    update.body = values.postBody;
    update.publishDate = DateFormatting::isoText(values.publishDate);
    update.draft = values.isDraft;
    update.mainImage = values.selectedImageId;
    update.externalVideoUrl = values.externalVideoUrl;
    update.editedAt = DateFormatting::isoText(now);
    return update;
}
