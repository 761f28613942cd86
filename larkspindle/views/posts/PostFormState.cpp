#include "views/posts/PostFormState.h"

#include "models/DateFormatting.h"
#include "models/Slug.h"

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

PostFormState::PostFormState(std::optional<qint64> postId, const QDateTime &now)
    : m_postId(postId)
{
    m_values.publishDate = now;
    m_baseline.publishDate = now;
}

void PostFormState::setTitle(const QString &title)
{
    m_values.title = title;
    if (isCreating())
        m_values.slug = Slug::fromTitle(title);
}

void PostFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    m_values.selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

QList<Tag> PostFormState::chipTags() const
{
    QList<Tag> tags;
    for (const Tag &tag : m_availableTags) {
        if (m_values.selectedTagIds.contains(tag.id))
            tags.append(tag);
    }
    return tags;
}

QList<Tag> PostFormState::addableTags() const
{
    QList<Tag> tags;
    for (const Tag &tag : m_availableTags) {
        if (!m_values.selectedTagIds.contains(tag.id))
            tags.append(tag);
    }
    return tags;
}

bool PostFormState::hasChanges() const
{
    if (isCreating())
        return true;
    const Values &now = m_values;
    const Values &then = m_baseline;
    return !sameText(now.title, then.title) || !sameText(now.slug, then.slug) || !sameText(now.excerpt, then.excerpt)
        || !sameText(now.postBody, then.postBody) || now.publishDate != then.publishDate
        || now.isDraft != then.isDraft || !sameText(now.externalVideoUrl, then.externalVideoUrl)
        || now.selectedImageId != then.selectedImageId || now.selectedTagIds != then.selectedTagIds;
}

bool PostFormState::isSlugValid() const
{
    return Slug::isValid(m_values.slug);
}

bool PostFormState::canSave() const
{
    return !m_values.title.isEmpty() && !m_values.slug.isEmpty() && !m_values.postBody.isEmpty() && hasChanges()
        && isSlugValid();
}

void PostFormState::applyLoadedPost(const Post &post)
{
    m_values.title = post.title;
    m_values.slug = post.slug;
    m_values.excerpt = post.excerpt.value_or(QString());
    m_values.postBody = post.body;
    m_values.externalVideoUrl = post.externalVideoUrl.value_or(QString());
    m_values.isDraft = post.draft.value_or(false);
    m_values.selectedImageId = post.mainImage;
    if (const std::optional<QDateTime> published = DateFormatting::parseStoredDate(post.publishDate))
        m_values.publishDate = *published;

    const QSet<qint64> tagBaseline = m_baseline.selectedTagIds;
    m_baseline = m_values;
    m_baseline.selectedTagIds = tagBaseline;
}

void PostFormState::applyLoadedPostTags(const QList<PostTag> &links)
{
    QSet<qint64> tagIds;
    for (const PostTag &link : links)
        tagIds.insert(link.tagId);
    m_values.selectedTagIds = tagIds;
    m_baseline.selectedTagIds = tagIds;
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
    insert.mainImage = values.selectedImageId;
    insert.externalVideoUrl = values.externalVideoUrl;
    insert.createdAt = DateFormatting::isoText(now);
    return insert;
}

PostUpdate PostFormState::updatePayload(const Values &values, const QDateTime &now)
{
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
