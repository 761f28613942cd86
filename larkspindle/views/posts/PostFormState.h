#pragma once

#include "components/form/FormState.h"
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

// The values the post form edits and the baseline they were loaded or saved
// with, the website's tags offered as chips, and the rules built on them: the
// save rule, the slug rule and the two payloads. No widgets and no backend: the
// form binds to it, tests drive it.
struct PostFormValues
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

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.slug, self.excerpt, self.postBody, self.publishDate, self.isDraft,
                        self.externalVideoUrl, self.selectedImageId, self.selectedTagIds);
    }
};

class PostFormState : public FormState<PostFormValues>
{
public:
    // `postId` is the post being edited, absent while creating. `now` is the
    // one reading of the clock that starts both the publish date and its baseline.
    explicit PostFormState(std::optional<qint64> postId, const QDateTime &now = QDateTime::currentDateTime());

    std::optional<qint64> savedPostId() const { return savedItemId(); }
    void rememberCreatedPost(qint64 id) { rememberCreatedItem(id); }

    // While creating, every title change rewrites the slug.
    void setTitle(const QString &title);
    void setSlug(const QString &slug) { editableValues().slug = slug; }
    void setExcerpt(const QString &excerpt) { editableValues().excerpt = excerpt; }
    void setPostBody(const QString &body) { editableValues().postBody = body; }
    void setPublishDate(const QDateTime &date) { editableValues().publishDate = date; }
    void setDraft(bool draft) { editableValues().isDraft = draft; }
    void setExternalVideoUrl(const QString &url) { editableValues().externalVideoUrl = url; }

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
    void addTag(qint64 tagId) { editableValues().selectedTagIds.insert(tagId); }
    void removeTag(qint64 tagId) { editableValues().selectedTagIds.remove(tagId); }
    // Selected tags that are among the loaded ones, in loaded order.
    QList<Tag> chipTags() const;
    // Loaded tags not selected yet, in loaded order.
    QList<Tag> addableTags() const;
    // Nothing is offered while the post's own tags could not be read: they could not be saved.
    bool canAddTag() const { return !m_isLoadingTags && !postTagsUnread() && !addableTags().isEmpty(); }

    bool isSlugValid() const;
    // Title, slug and body filled, and the slug valid.
    bool isComplete() const;
    // Complete, and something changed.
    bool canSave() const;

    // The row fresh from the backend: every value but the tags, and their
    // baseline; values the user already changed stay.
    void applyLoadedPost(const Post &post) { applyLoaded(valuesFrom(post, baseline())); }
    static Values valuesFrom(const Post &post, Values base);
    // The post's tag links become the baseline; what the user added and
    // removed before they arrived is laid over them.
    void applyLoadedPostTags(const QList<PostTag> &links);
    // The post's tag links could not be read. An earlier read tells nothing
    // about them now (they may have changed meanwhile): they are unread again,
    // also those of the post a create form holds.
    void markPostTagsUnread()
    {
        m_postTagsFailed = true;
        m_postTagsRead = false;
    }
    // The post's stored tags are known: read at least once, or none stored
    // while creating (the form's own, until a read of them failed).
    bool postTagsKnown() const { return m_postTagsRead || !savedItemId(); }
    // The read of the post's tags failed and none ever arrived: the selection
    // says nothing about what is stored, so it must not be written.
    bool postTagsUnread() const { return m_postTagsFailed && !postTagsKnown(); }

    static PostInsert insertPayload(const Values &values, qint64 websiteId, qint64 authorId, const QDateTime &now);
    static PostUpdate updatePayload(const Values &values, const QDateTime &now);

private:
    std::optional<Media> m_selectedImage;
    QList<Tag> m_availableTags;
    bool m_isLoadingTags = false;
    bool m_postTagsRead = false;
    bool m_postTagsFailed = false;
};
