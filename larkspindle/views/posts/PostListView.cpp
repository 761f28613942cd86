#include "views/posts/PostListView.h"

#include "platform/Theme.h"
#include "services/UnsavedChangesManager.h"
#include "views/posts/PostListQueries.h"
#include "views/posts/PostRowDetails.h"

#include <QStyle>
#include <QVBoxLayout>

PostListView::PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                           QWidget *parent)
    : PostListView(website, state, unsavedChanges, static_cast<BackendClient *>(nullptr), parent)
{
}

PostListView::PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                           BackendClient &client, QWidget *parent)
    : PostListView(website, state, unsavedChanges, &client, parent)
{
}

PostListView::PostListView(const Website &website, SectionState<Post> &state, UnsavedChangesManager *unsavedChanges,
                           BackendClient *client, QWidget *parent)
    : QWidget(parent)
    , m_details(new PostRowDetails(website, client, this))
{
    setObjectName(QStringLiteral("postListView"));

    ListColumnConfig<Post> config;
    config.texts = {QStringLiteral("postListColumn"), tr("Posts"), tr("Search posts"), tr("Loading posts..."),
                    tr("No Posts"), QStringLiteral("doc.text"), tr("No posts yet"), tr("New Post"),
                    tr("Create Post"), QStringLiteral("Failed to refresh post: "), tr("New Post")};
    // The details belong to this view, as does the column that calls these.
    PostRowDetails *details = m_details;
    const qint64 websiteId = website.id;
    config.load = [details, websiteId] { return PostListQueries::posts(details->client(), websiteId); };
    config.fetchOne = [details](qint64 id) { return PostListQueries::post(details->client(), id); };
    config.matches = &PostListQueries::matches;
    config.afterLoad = [details](QList<Post> posts) { return details->loadFor(std::move(posts)); };
    // A saved post may have other tags or another image now.
    config.afterRefresh = [details](Post post) { return details->refreshFor(std::move(post)); };
    config.sizeHint = [details](const QStyleOptionViewItem &option, const Post &post) {
        return details->sizeHint(option, post);
    };
    config.text = [](const Post &post) { return post.title; };
    config.paint = [details](QPainter *painter, const QStyleOptionViewItem &option, const Post &post) {
        // The row's colours and badges follow the highlight drawn under it.
        details->paint(painter, option, post, bool(option.state & QStyle::State_Selected));
    };
    // The form that opens takes the post's lock: show it a moment later.
    config.selected = [this](const Post &) {
        // The details die with this view, so the ids are asked for only while it lives.
        m_details->reloadLocksSoon([this] { return postIds(); });
    };

    if (!unsavedChanges)
        unsavedChanges = new UnsavedChangesManager(this);
    m_column = new ListColumn<Post>(state, *unsavedChanges, std::move(config), this);
    // The selection is the whole post: a copy read again with other values highlights no row.
    m_column->setHighlightsEqualRow(true);
    // Row heights follow the column's width (the excerpt wraps).
    m_column->listView()->setResizeMode(QListView::Adjust);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_column);
    setMinimumWidth(m_column->minimumWidth());
    setMaximumWidth(m_column->maximumWidth());

    connect(m_details, &PostRowDetails::rowsChanged, this, &PostListView::detailsChanged);
    m_details->followVisibleRows(m_column->listView(), [column = m_column](int row) -> const Post & {
        return column->shownRow(row);
    });
}

QList<qint64> PostListView::postIds() const
{
    QList<qint64> ids;
    for (const Post &post : m_column->rows())
        ids.append(post.id);
    return ids;
}

QSize PostListView::sizeHint() const
{
    return {Theme::listColumnIdealWidth, QWidget::sizeHint().height()};
}

void PostListView::detailsChanged(const QList<qint64> &resizedIds)
{
    m_column->rowHeightsChanged(resizedIds);
}
