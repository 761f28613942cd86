#pragma once

#include "app/ViewEnvironment.h"
#include "components/ListColumnBase.h"
#include "models/Post.h"
#include "models/Website.h"
#include "views/posts/PostSelection.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;
class EmptyStateView;
class ListColumnModel;
class PostRowDetails;
class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;

// A posts screen on its own: the website's posts on the left and the post form
// on the right, with a selection of its own and no unsaved-changes guard (the
// home window's posts section is the guarded one). Rows, search and the reads
// after a load are those of the home window's post list.
class PostsView : public QWidget
{
    Q_OBJECT
public:
    using Content = ListColumnBase::Content;

    PostsView(const Website &website, const ViewEnvironment &environment, QWidget *parent = nullptr);
    PostsView(const Website &website, const ViewEnvironment &environment, BackendClient &client,
              QWidget *parent = nullptr);

    // Reloads the posts, then their media, tag counts and locks. The loading
    // view shows only for a load that starts with no posts held.
    QCoro::Task<> loadPosts();

    const QList<Post> &posts() const { return m_posts; }
    QList<Post> filteredPosts() const;
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    Content content() const;

    const std::optional<PostSelection> &selection() const { return m_selection; }
    void setSelection(std::optional<PostSelection> selection);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    PostRowDetails *details() const { return m_details; }
    QListView *listView() const { return m_listView; }
    // What the form column shows: a form, or the "No Post Selected" view.
    QWidget *detail() const { return m_detail; }

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    PostsView(const Website &website, const ViewEnvironment &environment, BackendClient *client, QWidget *parent);

    void setLoading(bool loading);
    void setPosts(QList<Post> posts);
    void filter();
    void updateContent();
    void showSelectionInList();
    void userChoseRow(int row);
    void updateDetail();
    QWidget *buildDetail();
    const Post &shownPost(int row) const { return m_posts.at(m_shown.at(row)); }

    Website m_website;
    ViewEnvironment m_environment;
    PostRowDetails *m_details;

    QList<Post> m_posts;
    QList<qsizetype> m_shown;
    bool m_isLoading = false;
    bool m_loadStarted = false;
    std::optional<QString> m_errorMessage;
    std::optional<PostSelection> m_selection;
    QString m_searchText;
    bool m_showingSelection = false;

    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_stack = nullptr;
    QListView *m_listView = nullptr;
    ListColumnModel *m_model = nullptr;
    EmptyStateView *m_errorView = nullptr;
    EmptyStateView *m_noResultsView = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<QWidget> m_detail;
    // Which detail is shown: "none", "create" or "edit:<post id>"; a new key builds a fresh form.
    QString m_detailKey;
};
