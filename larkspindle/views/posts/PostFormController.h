#pragma once

#include "app/ViewEnvironment.h"
#include "models/Post.h"
#include "models/Website.h"
#include "views/home/HomeSection.h"
#include "views/posts/PostFormState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class BackendClient;
class DocumentLockManager;
class SaveState;
class UnsavedChangesManager;

// The post form's work with the backend and the window: loading the post, its
// image and tags, saving, deleting, the post's edit lock while the form is on
// screen, and mirroring the change test into the window's unsaved-changes guard.
// The widget shows its state and hands every edit to update().
class PostFormController : public QObject
{
    Q_OBJECT
public:
    PostFormController(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                       const ViewEnvironment &environment, QObject *parent = nullptr);
    ~PostFormController() override;

    const Website &website() const { return m_website; }
    bool isCreating() const { return m_state.isCreating(); }
    bool tagsEnabled() const { return Website::isOn(m_website.enableTags); }
    const FormCallbacks &callbacks() const { return m_callbacks; }

    const PostFormState &state() const { return m_state; }
    // Applies an edit of the form's values and tells everyone who shows them.
    void update(const std::function<void(PostFormState &)> &change);

    SaveState *saveState() const { return m_saveState; }
    DocumentLockManager *lockManager() const;
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Saving or deleting: the whole form takes no input meanwhile.
    bool isBusy() const;

    // The form came on screen: mirror the change test, take the lock (edit
    // mode) and start loading. Leaving: reset the guard, stop the loading and
    // give the lock back.
    void appear();
    void disappear();
    bool isOnScreen() const { return m_isOnScreen; }

    QCoro::Task<void> loadFormData();
    QCoro::Task<void> loadSelectedImage(qint64 mediaId);
    QCoro::Task<void> savePost();
    QCoro::Task<void> deletePost();

    // The signed-in user's id, 0 unless the session is ready.
    qint64 userId() const;
    BackendClient &client() const;

signals:
    void stateChanged();
    void errorMessageChanged();
    void busyChanged(bool busy);
    // The loading task of an appearance ran to its end (not emitted when it was cut short).
    void loadFinished();
    // Deleted in a host that gave no onDelete: the host should take the form away.
    void dismissRequested();

private:
    QCoro::Task<void> loadPost(qint64 postId);
    QCoro::Task<void> loadTags();
    QCoro::Task<void> loadPostTags(qint64 postId);
    // Replaces the post's tag links; touches nothing of the form, which may be gone by then.
    static QCoro::Task<void> savePostTags(BackendClient &backend, qint64 postId, QSet<qint64> tagIds);
    bool isCurrentLoad(quint64 generation) const { return m_isOnScreen && generation == m_loadGeneration; }

    void setErrorMessage(const std::optional<QString> &message);
    void setSaving(bool saving);
    void changed();
    void mirrorChanges(bool force);

    Website m_website;
    std::optional<Post> m_post;
    FormCallbacks m_callbacks;
    ViewEnvironment m_environment;
    QPointer<UnsavedChangesManager> m_guard;
    PostFormState m_state;
    SaveState *m_saveState;
    std::optional<QString> m_errorMessage;
    bool m_isOnScreen = false;
    bool m_mirroredChanges = false;
    quint64 m_loadGeneration = 0;

    struct LockTicket;
    std::shared_ptr<LockTicket> m_lockTicket;
};
