/*
 * Builds a split view of posts by handing SectionSplitView<Post> two factories, one for the list
 * and one for the form. The other methods are a thin layer over what the base class holds: rows,
 * search text and load state come from the list's column, and the selection is translated between
 * PostSelection and the SectionState that list and form share. Closing a form also makes the list
 * read its locks again.
 */
#include "views/posts/PostsView.h"

#include "views/posts/PostFormView.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"

PostsView::PostsView(const Website &website, const ViewEnvironment &environment, QWidget *parent)
    : PostsView(website, environment, static_cast<BackendClient *>(nullptr), parent)
{
}

PostsView::PostsView(const Website &website, const ViewEnvironment &environment, BackendClient &client,
                     QWidget *parent)
    : PostsView(website, environment, &client, parent)
{
}

// m_list is found as the parent widget of the column. The cast holds because PostListView creates
// its column with itself as parent; putting the column inside another widget there would break it.
// The client goes to the list only, while the form works from the environment.
PostsView::PostsView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                     QWidget *parent)
    : SectionSplitView<Post>(
          QStringLiteral("postsView"),
          [website, client](SectionState<Post> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<Post> *&column) -> QWidget * {
              auto *list = client ? new PostListView(website, state, &guard, *client, host)
                                  : new PostListView(website, state, &guard, host);
              // The base class learns of the column through this reference, and m_list is derived
              // from it, so it must be set before the factory returns.
              column = list->column();
              return list;
          },
          {QObject::tr("No Post Selected"), QStringLiteral("doc.text"),
           QObject::tr("Select a post from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<Post> &post,
                                                            const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
              return new PostFormView(website, post, callbacks, environment, host);
          },
          parent)
    , m_list(static_cast<PostListView *>(column()->parentWidget()))
{
    // The closed form lets go of its lock: show that a moment later.
    setAfterClose([list = m_list] {
        // The ids are collected when the delay is over, so a list that was reloaded in between is
        // asked for its current posts.
        list->details()->reloadLocksSoon([list] { return list->postIds(); });
    });
}

QCoro::Task<> PostsView::loadPosts()
{
    return column()->reload();
}

// Includes the posts a search hides, unlike filteredPosts(). The reference is to the column's
// rows, so copy them to keep them across a reload.
const QList<Post> &PostsView::posts() const
{
    return column()->rows();
}

QList<Post> PostsView::filteredPosts() const
{
    return column()->shownRows();
}

bool PostsView::isLoading() const
{
    return column()->isLoading();
}

std::optional<QString> PostsView::errorMessage() const
{
    return column()->errorMessage();
}

PostsView::Content PostsView::content() const
{
    return column()->content();
}

// Creating is asked about first and so wins over a chosen post. Nothing is returned only when
// neither is set.
std::optional<PostSelection> PostsView::selection() const
{
    if (state().isCreating())
        return PostSelection::create();
    if (const std::optional<Post> &post = state().selected())
        return PostSelection::edit(*post);
    return std::nullopt;
}

void PostsView::setSelection(std::optional<PostSelection> selection)
{
    // Both parts of the state are cleared, since either one left set would make selection() report
    // something.
    if (!selection) {
        state().setSelected(std::nullopt);
        state().setCreating(false);
    } else if (selection->isEdit()) {
        state().setSelected(selection->post);
    } else {
        state().setSelected(std::nullopt);
        state().setCreating(true);
    }
}

QString PostsView::searchText() const
{
    return column()->searchText();
}

void PostsView::setSearchText(const QString &text)
{
    column()->setSearchText(text);
}

PostRowDetails *PostsView::details() const
{
    return m_list->details();
}

QListView *PostsView::listView() const
{
    return column()->listView();
}
