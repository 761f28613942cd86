#pragma once

#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/Post.h"
#include "models/Website.h"
#include "views/posts/PostListRow.h"

#include <QFont>
#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class BackendClient;
class RowDecorations;
class RowImages;
class QStyleOptionViewItem;
class QListView;
class ThumbnailImageSource;

// What a post row shows beyond the post itself, shared by every post list: the
// featured images' media rows, the tag counts and the live edit locks, the reads
// that follow a load of the posts, and the painting of the rows with their
// thumbnails (loaded only for rows that get painted).
// Each read replaces its map only when it succeeds; a failure is printed and the
// map keeps what it held.
class PostRowDetails : public QObject
{
    Q_OBJECT
public:
    // Without a client the process-wide one is used, looked up at the first read
    // (so a missing configuration fails that read, not the construction).
    explicit PostRowDetails(const Website &website, BackendClient *client = nullptr, QObject *parent = nullptr);

    BackendClient &client() const;

    const Website &website() const { return m_website; }
    bool tagsEnabled() const { return Website::isOn(m_website.enableTags); }

    const QHash<qint64, Media> &postMedia() const;
    const QHash<qint64, qint64> &postTagCounts() const;
    const QHash<qint64, DocumentLock> &documentLocks() const;

    // After the posts arrived, one after the other: their media rows, their
    // tag counts (only when the website has tags) and their live locks.
    QCoro::Task<> loadFor(QList<Post> posts);
    QCoro::Task<> loadMediaForPosts(QList<Post> posts);
    QCoro::Task<> loadTagCounts(QList<qint64> postIds);
    QCoro::Task<> loadDocumentLocks(QList<qint64> postIds);
    // After one post was saved: its image row and its tag count, merged in.
    QCoro::Task<> refreshFor(Post post);

    // Half a second from now, re-reads the locks of the posts `postIds` gives
    // then, so a lock taken by a form that just opened shows up.
    void reloadLocksSoon(std::function<QList<qint64>()> postIds);

    PostListRow row(const Post &post, bool isSelected) const;

    // For a list's delegate: the row's height, and the row painted with its
    // thumbnail (a miss starts its download).
    QSize sizeHint(const QStyleOptionViewItem &option, const Post &post) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const Post &post, bool isSelected);

    ThumbnailImageSource *images() const;

    // Repaints `view` as thumbnails arrive, and drops the loads of rows that
    // scrolled out of it, so the rows on screen load first; `postAt` gives the
    // post of a shown row.
    void followVisibleRows(QListView *view, std::function<const Post &(int row)> postAt);

signals:
    // A map changed; the rows of `resizedIds` may have gained or lost their
    // line of badges.
    void rowsChanged(const QList<qint64> &resizedIds);

private:
    bool hasBadgeLine(const Post &post) const;
    int excerptWidth(const Post &post) const;

    Website m_website;
    BackendClient *m_client;
    RowDecorations *m_decorations;
    RowImages *m_images;
    // Measured excerpt widths by post id, with the text and font they were measured in.
    struct ExcerptWidth {
        QString text;
        int width = 0;
    };
    mutable QHash<qint64, ExcerptWidth> m_excerptWidths;
    mutable QFont m_measuredFont;
};
