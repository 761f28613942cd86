#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Post.h"
#include "models/Website.h"
#include "views/posts/PostSelection.h"

#include <qcoro/qcorotask.h>

class BackendClient;
class PostListView;
class PostRowDetails;
class QListView;

// A posts screen on its own: the website's posts on the left and the post form
// on the right, with a selection of its own and no unsaved-changes guard (the
// home window's posts section is the guarded one). Rows, search and the reads
// after a load are those of the home window's post list.
class PostsView : public SectionSplitView<Post>
{
public:
    using Content = ListColumnBase::Content;

    PostsView(const Website &website, const ViewEnvironment &environment, QWidget *parent = nullptr);
    PostsView(const Website &website, const ViewEnvironment &environment, BackendClient &client,
              QWidget *parent = nullptr);

    // Reloads the posts, then their media, tag counts and locks.
    QCoro::Task<> loadPosts();

    const QList<Post> &posts() const;
    QList<Post> filteredPosts() const;
    bool isLoading() const;
    std::optional<QString> errorMessage() const;
    Content content() const;

    std::optional<PostSelection> selection() const;
    void setSelection(std::optional<PostSelection> selection);

    QString searchText() const;
    void setSearchText(const QString &text);

    PostRowDetails *details() const;
    QListView *listView() const;

private:
    PostsView(const Website &website, const ViewEnvironment &environment, BackendClient *client, QWidget *parent);

    PostListView *m_list;
};
