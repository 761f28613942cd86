/*
 * Joins posts with the media, tag counts and locks held in a RowDecorations object, and measures
 * and paints list rows from the result. loadFor and refreshFor are coroutines that bring those
 * maps up to date, and the changed signal of RowDecorations goes on to the lists as rowsChanged.
 * row() looks a post up in the maps and builds the value that paint and followVisibleRows work
 * from, while sizeHint asks the same maps directly. A row's height therefore depends on what has
 * been loaded so far.
 */
#include "views/posts/PostRowDetails.h"

#include "components/locks/EditingIndicator.h"
#include "components/list/ListColumnDelegate.h"
#include "components/list/RowDecorations.h"
#include "components/list/RowThumbnail.h"
#include "models/BackendConfig.h"
#include "platform/Theme.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "components/widgets/SelectionSpring.h"
#include "views/posts/PostListQueries.h"

#include <QListView>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTextStream>

#include <qcoro/qcorotimer.h>

namespace {

QList<qint64> idsOf(const QList<Post> &posts)
{
    QList<qint64> ids;
    ids.reserve(posts.size());
    for (const Post &post : posts)
        ids.append(post.id);
    return ids;
}

} // namespace

// m_images is read from m_decorations in the initialiser list, so m_decorations has to stay
// declared before it in the class.
PostRowDetails::PostRowDetails(const Website &website, BackendClient *client, QObject *parent)
    : QObject(parent)
    , m_website(website)
    , m_client(client)
    , m_decorations(new RowDecorations(website.id, [this]() -> BackendClient & { return this->client(); }, this))
    , m_images(m_decorations->images())
{
    connect(m_decorations, &RowDecorations::changed, this, &PostRowDetails::rowsChanged);
}

ThumbnailImageSource *PostRowDetails::images() const
{
    return m_images->source();
}

BackendClient &PostRowDetails::client() const
{
    return m_client ? *m_client : backendClient();
}

// The posts are taken by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
QCoro::Task<> PostRowDetails::loadFor(QList<Post> posts)
{
    // This object may be destroyed while a read is awaited. The guard turns null then, and the
    // coroutine ends before it touches a member.
    QPointer<PostRowDetails> guard(this);
    // Decided once for the whole load.
    const bool withTags = tagsEnabled();
    co_await loadMediaForPosts(posts);
    if (!guard)
        co_return;
    if (withTags) {
        co_await loadTagCounts(idsOf(posts));
        if (!guard)
            co_return;
    }
    // No guard check follows, as nothing of this object is used after the last read.
    co_await loadDocumentLocks(idsOf(posts));
}

const QHash<qint64, Media> &PostRowDetails::postMedia() const
{
    return m_decorations->media();
}

const QHash<qint64, qint64> &PostRowDetails::postTagCounts() const
{
    return m_decorations->counts();
}

const QHash<qint64, DocumentLock> &PostRowDetails::documentLocks() const
{
    return m_decorations->locks();
}

// Not a coroutine itself: it gathers the ids and hands back the task of the decorations. Posts
// without an image add nothing and a shared image is listed once per post, so images 7, none and 7
// give the ids 7, 7.
QCoro::Task<> PostRowDetails::loadMediaForPosts(QList<Post> posts)
{
    QList<qint64> ids;
    for (const Post &post : posts) {
        if (post.mainImage)
            ids.append(*post.mainImage);
    }
    return m_decorations->loadMedia(ids, QStringLiteral("Failed to load media for posts: "));
}

QCoro::Task<> PostRowDetails::loadTagCounts(QList<qint64> postIds)
{
    return m_decorations->loadCounts(QStringLiteral("posts_tags"), QStringLiteral("post_id"), postIds,
                                     QStringLiteral("Failed to load tag counts for posts: "));
}

QCoro::Task<> PostRowDetails::loadDocumentLocks(QList<qint64> postIds)
{
    return m_decorations->loadLocks(QStringLiteral("post"), postIds, QStringLiteral("Failed to load document locks: "));
}

QCoro::Task<> PostRowDetails::refreshFor(Post post)
{
    QPointer<PostRowDetails> guard(this);
    // Named locals: g++ 12 mishandles string literals built inside a coroutine's co_await.
    const QString mediaFailure = QString::fromLatin1("Failed to load media for posts: ");
    const QString countFailure = QString::fromLatin1("Failed to load tag counts for posts: ");
    const QString table = QString::fromLatin1("posts_tags");
    const QString column = QString::fromLatin1("post_id");
    // A new featured image needs its row; the others are held already.
    if (post.mainImage && !postMedia().contains(*post.mainImage)) {
        // A media read replaces the whole map, so the ids already held are asked for again with
        // the new one. With 3 and 5 held and 9 new, the read is for 3, 5 and 9; asking for 9 alone
        // would take the images from the other rows.
        QList<qint64> ids = postMedia().keys();
        ids.append(*post.mainImage);
        co_await m_decorations->loadMedia(ids, mediaFailure);
        if (!guard)
            co_return;
    }
    // One id is enough here, since refreshCounts merges its result into the counts held.
    const QList<qint64> ids{post.id};
    if (tagsEnabled())
        co_await m_decorations->refreshCounts(table, column, ids, countFailure);
}

void PostRowDetails::reloadLocksSoon(std::function<QList<qint64>()> postIds)
{
    m_decorations->reloadLocksSoon(QStringLiteral("post"), std::move(postIds),
                                   QStringLiteral("Failed to load document locks: "));
}

PostListRow PostRowDetails::row(const Post &post, bool isSelected) const
{
    PostListRow row;
    row.post = post;
    if (tagsEnabled())
        row.tagCount = postTagCounts().value(post.id, 0);
    if (post.mainImage) {
        // A post can name an image whose media row is not held, for example before the first load
        // has finished. row.media then keeps its default.
        if (const auto media = postMedia().constFind(*post.mainImage); media != postMedia().cend())
            row.media = *media;
    }
    if (const auto lock = documentLocks().constFind(post.id); lock != documentLocks().cend())
        row.lock = *lock;
    row.isSelected = isSelected;
    return row;
}

QSize PostRowDetails::sizeHint(const QStyleOptionViewItem &option, const Post &post) const
{
    const int width = ListColumnDelegate::contentWidth(option, PostListRow::thumbnailSide * 2);
    // A list asks for every row's height at once: no row is built for it.
    return {width, PostListRow::heightFor(width, hasBadgeLine(post), excerptWidth(post))};
}

// One reason is enough for the line of badges, and an unset draft counts as false. A post with two
// tags, no draft mark and no lock has no such line while the website's tags are off.
bool PostRowDetails::hasBadgeLine(const Post &post) const
{
    return post.draft.value_or(false) || (tagsEnabled() && postTagCounts().value(post.id, 0) > 0)
        || documentLocks().contains(post.id);
}

// Gives -1 for an absent or empty excerpt. Other widths are measured once and kept by post id,
// because heights are asked for far more often than excerpts change.
int PostRowDetails::excerptWidth(const Post &post) const
{
    if (!post.excerpt || post.excerpt->isEmpty())
        return -1;
    // Widths measured in another application font no longer hold, so a font change empties the
    // cache.
    if (m_measuredFont != QApplication::font()) {
        m_measuredFont = QApplication::font();
        m_excerptWidths.clear();
    }
    // The text is compared as well as the id: an edited excerpt keeps its post's id, and its old
    // width would give the row a wrong height.
    auto cached = m_excerptWidths.find(post.id);
    if (cached == m_excerptWidths.end() || cached->text != *post.excerpt)
        cached = m_excerptWidths.insert(post.id, {*post.excerpt, PostListRow::excerptWidth(*post.excerpt)});
    return cached->width;
}

void PostRowDetails::paint(QPainter *painter, const QStyleOptionViewItem &option, const Post &post, bool isSelected)
{
    PostListRow shown = row(post, isSelected);
    shown.badgeSelection = SelectionSprings::forRow(option, isSelected);
    RowThumbnail thumbnail = RowThumbnail::of(shown.media, QStringLiteral("doc.text"));
    m_images->resolve(thumbnail, option.palette);
    // Stays a null image when the post has no lock, or when its lock yields no avatar address.
    QImage avatar;
    if (shown.lock) {
        if (const std::optional<QUrl> url = EditingIndicator::avatarUrl(*shown.lock))
            avatar = m_images->loaded(*url);
    }
    shown.paint(painter, option.rect, option.palette, thumbnail, avatar);
}

void PostRowDetails::followVisibleRows(QListView *view, std::function<const Post &(int row)> postAt)
{
    // Names the images a row needs, its thumbnail and the avatar of whoever is editing. Keep this
    // in step with what paint draws. postAt is moved into the lambda and called long after this
    // method returns, so what it captures must live as long as the rows are followed.
    m_images->follow(view, [this, postAt = std::move(postAt)](int row) {
        const PostListRow shown = this->row(postAt(row), false);
        QList<QUrl> urls;
        if (const std::optional<QUrl> url = shown.thumbnailURL())
            urls.append(*url);
        if (shown.lock) {
            if (const std::optional<QUrl> avatar = EditingIndicator::avatarUrl(*shown.lock))
                urls.append(*avatar);
        }
        return urls;
    });
}
