#pragma once

#include "models/Media.h"
#include "models/Post.h"
#include "models/Tag.h"
#include "views/posts/PostInsert.h"
#include "views/posts/PostUpdate.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Everything the post form edits, the baseline it was loaded or saved with, and
// the rules built on them: the change test, the save rule, the slug rule and the
// two payloads. No widgets and no backend: the form binds to it, tests drive it.
class PostFormState
{
public:
    // The values the user edits; the baseline is a second copy of them.
    struct Values
    {
        QString title;
        QString slug;
        QString excerpt;
        QString postBody;
        QDateTime publishDate;
        bool isDraft = false;
        QString externalVideoUrl;
        std::optional<qint64> selectedImageId;
        QSet<qint64> selectedTagIds;
    };

    // `postId` is the post being edited, absent while creating. `now` is the
    // one reading of the clock that starts both the publish date and its baseline.
    explicit PostFormState(std::optional<qint64> postId, const QDateTime &now = QDateTime::currentDateTime());

    bool isCreating() const { return !m_postId; }
    // The row a save writes to: the edited post, or the one an earlier save of
    // this create form already inserted. Absent until then.
    std::optional<qint64> savedPostId() const { return m_postId ? m_postId : m_createdPostId; }
    void rememberCreatedPost(qint64 id) { m_createdPostId = id; }

    const Values &values() const { return m_values; }
    const Values &baseline() const { return m_baseline; }

    // While creating, every title change rewrites the slug.
    void setTitle(const QString &title);
    void setSlug(const QString &slug) { m_values.slug = slug; }
    void setExcerpt(const QString &excerpt) { m_values.excerpt = excerpt; }
    void setPostBody(const QString &body) { m_values.postBody = body; }
    void setPublishDate(const QDateTime &date) { m_values.publishDate = date; }
    void setDraft(bool draft) { m_values.isDraft = draft; }
    void setExternalVideoUrl(const QString &url) { m_values.externalVideoUrl = url; }

    // The featured image: the media picker's choice (none clears it), or the remove button.
    void applyPickedImage(const std::optional<Media> &media);
    void removeImage() { applyPickedImage(std::nullopt); }
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    // Tags of the website, in the order loaded; chips and the "Add Tag" menu come from them.
    const QList<Tag> &availableTags() const { return m_availableTags; }
    void setAvailableTags(const QList<Tag> &tags) { m_availableTags = tags; }
    bool isLoadingTags() const { return m_isLoadingTags; }
    void setLoadingTags(bool loading) { m_isLoadingTags = loading; }
    void addTag(qint64 tagId) { m_values.selectedTagIds.insert(tagId); }
    void removeTag(qint64 tagId) { m_values.selectedTagIds.remove(tagId); }
    // Selected tags that are among the loaded ones, in loaded order.
    QList<Tag> chipTags() const;
    // Loaded tags not selected yet, in loaded order.
    QList<Tag> addableTags() const;
    bool canAddTag() const { return !m_isLoadingTags && !addableTags().isEmpty(); }

    // A create form always has changes; an edit form when a value differs from
    // its baseline (texts compared as canonically equivalent Unicode).
    bool hasChanges() const;
    bool isSlugValid() const;
    // Title, slug and body filled, something changed, and the slug valid.
    bool canSave() const;

    // The row fresh from the backend: every value but the tags, and their baseline.
    void applyLoadedPost(const Post &post);
    // The post's tag links: the tag selection and its baseline.
    void applyLoadedPostTags(const QList<PostTag> &links);
    // After a successful save: the values that were sent become the baseline.
    void markSaved(const Values &sent) { m_baseline = sent; }

    static PostInsert insertPayload(const Values &values, qint64 websiteId, qint64 authorId, const QDateTime &now);
    static PostUpdate updatePayload(const Values &values, const QDateTime &now);

private:
    std::optional<qint64> m_postId;
    std::optional<qint64> m_createdPostId;
    Values m_values;
    Values m_baseline;
    std::optional<Media> m_selectedImage;
    QList<Tag> m_availableTags;
    bool m_isLoadingTags = false;
};
