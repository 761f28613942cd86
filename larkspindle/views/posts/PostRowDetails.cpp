#include "views/posts/PostRowDetails.h"

#include "components/BusySpinner.h"
#include "components/EditingIndicator.h"
#include "models/BackendConfig.h"
#include "platform/Theme.h"
#include "views/media/ThumbnailImageSource.h"
#include "views/posts/PostListQueries.h"

#include <QAbstractItemView>
#include <QListView>
#include <QScrollBar>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTextStream>

#include <qcoro/qcorotimer.h>

namespace {

void printFailure(const char *prefix, const std::exception &error)
{
    QTextStream(stdout) << prefix << QString::fromUtf8(error.what()) << Qt::endl;
}

template<class Map>
bool sameKeys(const Map &a, const Map &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.keyBegin(); it != a.keyEnd(); ++it) {
        if (!b.contains(*it))
            return false;
    }
    return true;
}

QList<qint64> idsOf(const QList<Post> &posts)
{
    QList<qint64> ids;
    ids.reserve(posts.size());
    for (const Post &post : posts)
        ids.append(post.id);
    return ids;
}

} // namespace

PostRowDetails::PostRowDetails(const Website &website, BackendClient *client, QObject *parent)
    : QObject(parent)
    , m_website(website)
    , m_client(client)
    , m_images(new ThumbnailImageSource(this))
    , m_spinner(new BusySpinner(this))
{
    connect(m_images, &ThumbnailImageSource::imageChanged, this, &PostRowDetails::imagesChanged);
    connect(m_images, &ThumbnailImageSource::loadingChanged, m_spinner, &BusySpinner::setRunning);
    connect(m_spinner, &BusySpinner::frameChanged, this, &PostRowDetails::imagesChanged);
}

BackendClient &PostRowDetails::client() const
{
    return m_client ? *m_client : backendClient();
}

QCoro::Task<> PostRowDetails::loadFor(QList<Post> posts)
{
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
    co_await loadDocumentLocks(idsOf(posts));
}

QCoro::Task<> PostRowDetails::loadMediaForPosts(QList<Post> posts)
{
    QPointer<PostRowDetails> guard(this);
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const Post &post : posts) {
        if (post.mainImage && !seen.contains(*post.mainImage)) {
            seen.insert(*post.mainImage);
            ids.append(*post.mainImage);
        }
    }
    if (ids.isEmpty()) {
        m_postMedia.clear();
        emit rowsChanged(false);
        co_return;
    }
    try {
        const QList<Media> rows = co_await PostListQueries::media(client(), ids);
        if (!guard)
            co_return;
        QHash<qint64, Media> byId;
        byId.reserve(rows.size());
        for (const Media &media : rows)
            byId.insert(media.id, media);
        m_postMedia = std::move(byId);
        emit rowsChanged(false);
    } catch (const std::exception &error) {
        printFailure("Failed to load media for posts: ", error);
    }
}

QCoro::Task<> PostRowDetails::loadTagCounts(QList<qint64> postIds)
{
    QPointer<PostRowDetails> guard(this);
    if (postIds.isEmpty())
        co_return;
    try {
        const QList<PostTag> links = co_await PostListQueries::tagLinks(client(), postIds);
        if (!guard)
            co_return;
        QHash<qint64, qint64> counts;
        for (const PostTag &link : links)
            ++counts[link.postId];
        const bool heightsChanged = !sameKeys(counts, m_postTagCounts);
        m_postTagCounts = std::move(counts);
        emit rowsChanged(heightsChanged);
    } catch (const std::exception &error) {
        printFailure("Failed to load tag counts for posts: ", error);
    }
}

QCoro::Task<> PostRowDetails::loadDocumentLocks(QList<qint64> postIds)
{
    QPointer<PostRowDetails> guard(this);
    if (postIds.isEmpty()) {
        const bool heightsChanged = !m_documentLocks.isEmpty();
        m_documentLocks.clear();
        emit rowsChanged(heightsChanged);
        co_return;
    }
    try {
        const QList<DocumentLock> locks = co_await PostListQueries::liveLocks(
            client(), m_website.id, postIds, QDateTime::currentDateTimeUtc());
        if (!guard)
            co_return;
        // Should two rows name one post, the later one wins.
        QHash<qint64, DocumentLock> byPost;
        for (const DocumentLock &lock : locks)
            byPost.insert(lock.documentId, lock);
        const bool heightsChanged = !sameKeys(byPost, m_documentLocks);
        m_documentLocks = std::move(byPost);
        emit rowsChanged(heightsChanged);
    } catch (const std::exception &error) {
        printFailure("Failed to load document locks: ", error);
    }
}

void PostRowDetails::reloadLocksSoon(std::function<QList<qint64>()> postIds)
{
    QPointer<PostRowDetails> guard(this);
    [](QPointer<PostRowDetails> guard, std::function<QList<qint64>()> postIds) -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!guard)
            co_return;
        co_await guard->loadDocumentLocks(postIds());
    }(guard, std::move(postIds));
}

PostListRow PostRowDetails::row(const Post &post, bool isSelected) const
{
    PostListRow row;
    row.post = post;
    if (tagsEnabled())
        row.tagCount = m_postTagCounts.value(post.id, 0);
    if (post.mainImage) {
        if (const auto media = m_postMedia.constFind(*post.mainImage); media != m_postMedia.cend())
            row.media = *media;
    }
    if (const auto lock = m_documentLocks.constFind(post.id); lock != m_documentLocks.cend())
        row.lock = *lock;
    row.isSelected = isSelected;
    return row;
}

QSize PostRowDetails::sizeHint(const QStyleOptionViewItem &option, const Post &post) const
{
    // Rows span the view; the delegate adds its own padding of 16.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width() - 16;
    width = std::max(width, PostListRow::thumbnailSide * 2);
    // A list asks for every row's height at once: no row is built for it.
    return {width, PostListRow::heightFor(width, hasBadgeLine(post), excerptWidth(post))};
}

bool PostRowDetails::hasBadgeLine(const Post &post) const
{
    return post.draft.value_or(false) || (tagsEnabled() && m_postTagCounts.value(post.id, 0) > 0)
        || m_documentLocks.contains(post.id);
}

int PostRowDetails::excerptWidth(const Post &post) const
{
    if (!post.excerpt || post.excerpt->isEmpty())
        return -1;
    if (m_measuredFont != QApplication::font()) {
        m_measuredFont = QApplication::font();
        m_excerptWidths.clear();
    }
    auto cached = m_excerptWidths.find(post.id);
    if (cached == m_excerptWidths.end() || cached->text != *post.excerpt)
        cached = m_excerptWidths.insert(post.id, {*post.excerpt, PostListRow::excerptWidth(*post.excerpt)});
    return cached->width;
}

void PostRowDetails::paint(QPainter *painter, const QStyleOptionViewItem &option, const Post &post, bool isSelected)
{
    const PostListRow shown = row(post, isSelected);
    using Phase = PostListRow::Thumbnail::Phase;
    PostListRow::Thumbnail thumbnail;
    if (const std::optional<QUrl> url = shown.thumbnailURL()) {
        const ThumbnailImageSource::Result result = m_images->image(*url);
        switch (result.phase) {
        case RemoteImage::Phase::Empty:
            thumbnail.phase = Phase::Loading;
            thumbnail.spinner = m_spinner->icon(Theme::secondaryText(option.palette), 16).pixmap(16, 16);
            break;
        case RemoteImage::Phase::Image:
            thumbnail.phase = Phase::Image;
            thumbnail.image = result.image;
            break;
        case RemoteImage::Phase::Failure:
            thumbnail.phase = Phase::Failure;
            break;
        }
    }
    QImage avatar;
    if (shown.lock) {
        if (const std::optional<QUrl> url = EditingIndicator::avatarUrl(*shown.lock)) {
            const ThumbnailImageSource::Result result = m_images->image(*url);
            if (result.phase == RemoteImage::Phase::Image)
                avatar = result.image;
        }
    }
    shown.paint(painter, option.rect, option.palette, thumbnail, avatar);
}

void PostRowDetails::followVisibleRows(QListView *view, std::function<const Post &(int row)> postAt)
{
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view, postAt] {
        const QModelIndex first = view->indexAt(QPoint(0, 0));
        if (!first.isValid())
            return;
        QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
        if (!last.isValid())
            last = view->model()->index(view->model()->rowCount() - 1, 0);
        QSet<QUrl> wanted;
        for (int row = first.row(); row <= last.row(); ++row) {
            const PostListRow shown = this->row(postAt(row), false);
            if (const std::optional<QUrl> url = shown.thumbnailURL())
                wanted.insert(*url);
            if (shown.lock) {
                if (const std::optional<QUrl> avatar = EditingIndicator::avatarUrl(*shown.lock))
                    wanted.insert(*avatar);
            }
        }
        m_images->keepOnly(wanted);
    });
}
