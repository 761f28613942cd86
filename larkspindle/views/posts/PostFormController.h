#pragma once

#include "components/form/FormController.h"
#include "models/Post.h"
#include "views/posts/PostFormState.h"

#include <QSet>

#include <memory>

// The post form's work with the backend: the post's row, its image and tags,
// the tag links written after the post, and the post's edit lock. Everything
// else (loading order, saving, deleting, the guard) is the shared form layer's.
class PostFormController : public ContentFormController<Post, PostFormState>
{
public:
    PostFormController(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                       const ViewEnvironment &environment, QObject *parent = nullptr);

    bool tagsEnabled() const { return Website::isOn(website().enableTags); }
    // An unticked tag whose insert lost its answer may be stored: the form
    // counts as changed until a save has removed it.
    bool hasChanges() const override { return ContentFormController::hasChanges() || hasUnsettledTags(); }
    bool isValid() const override { return state().isComplete(); }
    bool hasUnsettledTags() const { return !(*m_unsureTagIds - state().values().selectedTagIds).isEmpty(); }

    QCoro::Task<void> loadSelectedImage();
    QCoro::Task<void> savePost() { return save(); }
    QCoro::Task<void> deletePost() { return deleteItem(); }

protected:
    PostFormValues valuesFrom(const Post &post, PostFormValues base) const override
    {
        return PostFormState::valuesFrom(post, std::move(base));
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;
    // The post's tag links.
    QCoro::Task<void> readLinksAgain() override;
    bool hasUnreadLinks() const override { return state().postTagsUnread(); }
    void forgetStoredLinks() override;

private:
    QCoro::Task<void> loadTags();
    QCoro::Task<void> loadPostTags(qint64 postId);
    // Brings the post's tag links from `stored` to `selected`, additions
    // first; `held` follows what the backend holds as each step lands. A tag
    // the removal did not delete is named (from `tags`) in the failure, for a
    // create form (`creating`) as the cause of what its stored post lacks.
    // Touches nothing of the form, which may be gone by then. Throws on failure.
    static QCoro::Task<void> savePostTags(BackendClient &backend, qint64 postId, QSet<qint64> selected,
                                          QSet<qint64> stored, std::shared_ptr<QSet<qint64>> held,
                                          std::shared_ptr<QSet<qint64>> unsure, QList<Tag> tags,
                                          bool creating = false);

    // Tags whose insert lost its answer and may be stored already.
    std::shared_ptr<QSet<qint64>> m_unsureTagIds = std::make_shared<QSet<qint64>>();
};
