#pragma once

#include "components/list/ListColumn.h"
#include "models/Post.h"
#include "models/Website.h"

#include <QWidget>

class BackendClient;
class PostRowDetails;
class UnsavedChangesManager;

// The middle column of the home window while "Posts" is chosen: the website's
// posts, newest publish date first, with their thumbnails, draft and tag badges
// and who is editing them. Its selection is the section's SectionState, guarded
// by the window's unsaved-changes manager; a form that saved sets the state's
// refresh id and the list re-reads that one post.
class PostListView : public QWidget
{
    Q_OBJECT
public:
    // Without an unsaved-changes manager (a window that has none) the list
    // keeps one of its own that never holds edits.
    PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                 QWidget *parent = nullptr);
    PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                 BackendClient &client, QWidget *parent = nullptr);

    ListColumn<Post> *column() const { return m_column; }
    PostRowDetails *details() const { return m_details; }
    // The ids of every post held, searched out or not.
    QList<qint64> postIds() const;

    QSize sizeHint() const override;

private:
    PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                 BackendClient *client, QWidget *parent);

    void detailsChanged(const QList<qint64> &resizedIds);

    PostRowDetails *m_details;
    ListColumn<Post> *m_column;
};
