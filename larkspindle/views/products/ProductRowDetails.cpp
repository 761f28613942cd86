/*
 * Gathers what product rows show beyond the products and turns a product into something a list can
 * measure and paint. Media, tag counts, tag links and locks sit in the RowDecorations object,
 * while the website's tags are kept here. The load methods fill these stores, and row(),
 * sizeHint() and paint() read from them without waiting, so a row shows whatever has arrived so
 * far. A change in the decorations is passed on as rowsChanged, and the tag reads also emit
 * tagsChanged. The coroutines check after a wait that this object still exists before they use it
 * again.
 */
#include "views/products/ProductRowDetails.h"

#include "components/list/ListColumnDelegate.h"
#include "components/list/RowDecorations.h"
#include "components/locks/EditingIndicator.h"
#include "components/list/RowThumbnail.h"
#include "components/widgets/SelectionSpring.h"
#include "models/BackendConfig.h"
#include "views/products/ProductListQueries.h"

#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTextStream>

namespace {

// Keeps the order of the products and any duplicates; an empty list gives an empty list.
QList<qint64> idsOf(const QList<Product> &products)
{
    QList<qint64> ids;
    ids.reserve(products.size());
    for (const Product &product : products)
        ids.append(product.id);
    return ids;
}

// These stay plain char constants and are converted with QString::fromLatin1 where they are used,
// so their text has to remain within Latin-1.
const char *const documentType = "product";
const char *const mediaFailure = "Failed to load media for products: ";
const char *const tagsFailure = "Failed to load tags: ";
const char *const countsFailure = "Failed to load tag counts for products: ";
const char *const locksFailure = "Failed to load document locks: ";
const char *const linkTable = "product_tags";
const char *const linkKey = "product_id";
const char *const linkedTag = "tag_id";

} // namespace

// The decorations get a callable instead of a client reference, which puts off the choice between
// m_client and the process-wide client until it is called. m_images is taken from m_decorations,
// so m_decorations must stay declared first in the class: members are initialised in declaration
// order. A client passed in is not owned and has to outlive this object.
ProductRowDetails::ProductRowDetails(const Website &website, ProductListRow::Style style, BackendClient *client,
                                     QObject *parent)
    : QObject(parent)
    , m_website(website)
    , m_style(style)
    , m_client(client)
    , m_decorations(new RowDecorations(website.id, [this]() -> BackendClient & { return this->client(); }, this))
    , m_images(m_decorations->images())
{
    connect(m_decorations, &RowDecorations::changed, this, &ProductRowDetails::rowsChanged);
}

BackendClient &ProductRowDetails::client() const
{
    return m_client ? *m_client : backendClient();
}

const QHash<qint64, Media> &ProductRowDetails::productMedia() const
{
    return m_decorations->media();
}

const QHash<qint64, qint64> &ProductRowDetails::productTagCounts() const
{
    return m_decorations->counts();
}

const QHash<qint64, QSet<qint64>> &ProductRowDetails::productTagIds() const
{
    return m_decorations->linked();
}

const QHash<qint64, DocumentLock> &ProductRowDetails::documentLocks() const
{
    return m_decorations->locks();
}

// Takes the list by value so that the coroutine holds its own copy while it is suspended; a
// reference could dangle once the caller has gone on.
QCoro::Task<> ProductRowDetails::loadFor(QList<Product> products)
{
    // This object can be deleted during any of the waits below. The guard turns null then, and the
    // coroutine ends before it touches a member.
    QPointer<ProductRowDetails> guard(this);
    // Decided once for the whole load.
    const bool withTags = tagsEnabled();
    co_await loadMediaForProducts(products);
    if (!guard)
        co_return;
    if (withTags) {
        co_await loadAvailableTags();
        if (!guard)
            co_return;
        co_await loadTagCounts(idsOf(products));
        if (!guard)
            co_return;
    }
    // Nothing follows this wait, so the guard needs no further check.
    co_await loadDocumentLocks(idsOf(products));
}

// Collects the main images and hands back the task of the decorations, so it needs no guard of its
// own. Products without a main image add nothing, and a shared image is listed twice: images 7,
// none and 7 give the ids 7, 7.
QCoro::Task<> ProductRowDetails::loadMediaForProducts(QList<Product> products)
{
    QList<qint64> ids;
    for (const Product &product : products) {
        if (product.mainImage)
            ids.append(*product.mainImage);
    }
    return m_decorations->loadMedia(ids, QString::fromLatin1(mediaFailure));
}

QCoro::Task<> ProductRowDetails::loadAvailableTags()
{
    QPointer<ProductRowDetails> guard(this);
    try {
        // The result goes into a local first, so the guard can be checked before m_availableTags
        // is written. If the read throws, both the assignment and the signal are skipped and the
        // earlier tags remain.
        QList<Tag> tags = co_await ProductListQueries::tags(client(), m_website.id);
        if (!guard)
            co_return;
        m_availableTags = std::move(tags);
        emit tagsChanged();
    } catch (const std::exception &error) {
        QTextStream(stdout) << tagsFailure << QString::fromUtf8(error.what()) << Qt::endl;
    }
}

QCoro::Task<> ProductRowDetails::loadTagCounts(QList<qint64> productIds)
{
    QPointer<ProductRowDetails> guard(this);
    // The wait yields no result that is looked at here: tagsChanged follows whenever it ends
    // normally and this object still exists, so a listener may be told although the links are the
    // same as before.
    co_await m_decorations->loadCounts(QString::fromLatin1(linkTable), QString::fromLatin1(linkKey), productIds,
                                       QString::fromLatin1(countsFailure), QString::fromLatin1(linkedTag));
    if (guard)
        emit tagsChanged();
}

QCoro::Task<> ProductRowDetails::loadDocumentLocks(QList<qint64> productIds)
{
    return m_decorations->loadLocks(QString::fromLatin1(documentType), productIds, QString::fromLatin1(locksFailure));
}

QCoro::Task<> ProductRowDetails::refreshFor(Product product)
{
    QPointer<ProductRowDetails> guard(this);
    // Named locals: g++ 12 mishandles string literals built inside a coroutine's co_await.
    const QString media = QString::fromLatin1(mediaFailure);
    const QString counts = QString::fromLatin1(countsFailure);
    const QString table = QString::fromLatin1(linkTable);
    const QString key = QString::fromLatin1(linkKey);
    const QString linked = QString::fromLatin1(linkedTag);
    // A new main image needs its row; the others are held already.
    if (product.mainImage && !productMedia().contains(*product.mainImage)) {
        // A media read replaces what was held, so the ids already present are asked for again
        // together with the new one. With 3 and 5 held and 8 new, the read covers 3, 5 and 8;
        // asking for 8 alone would lose the other two.
        QList<qint64> ids = productMedia().keys();
        ids.append(*product.mainImage);
        co_await m_decorations->loadMedia(ids, media);
        if (!guard)
            co_return;
    }
    if (!tagsEnabled())
        co_return;
    // One id is enough here because refreshCounts merges its result, unlike the media read above.
    const QList<qint64> ids{product.id};
    co_await m_decorations->refreshCounts(table, key, ids, counts, linked);
    if (guard)
        emit tagsChanged();
}

void ProductRowDetails::reloadLocksSoon(std::function<QList<qint64>()> productIds)
{
    // The callable runs after the delay, so whatever it captures must still be usable then.
    m_decorations->reloadLocksSoon(QString::fromLatin1(documentType), std::move(productIds),
                                   QString::fromLatin1(locksFailure));
}

ProductListRow ProductRowDetails::row(const Product &product, bool isSelected) const
{
    ProductListRow row;
    row.product = product;
    row.style = m_style;
    row.enableStock = stockEnabled();
    // With tags off the count keeps the default of ProductListRow. With tags on, a product that
    // has no entry yet counts as 0.
    if (tagsEnabled())
        row.tagCount = productTagCounts().value(product.id, 0);
    row.media = m_decorations->mediaOf(product.mainImage);
    row.lock = m_decorations->lockOf(product.id);
    row.isSelected = isSelected;
    return row;
}

// Must use the same inputs as row(): the same style, stock switch, tag count and lock map. If one
// of the two changes alone, the height measured here no longer fits the row that paint() draws.
QSize ProductRowDetails::sizeHint(const QStyleOptionViewItem &option, const Product &product) const
{
    const int width = ListColumnDelegate::contentWidth(option, ProductListRow::thumbnailSide * 2);
    // A list asks for every row's height at once: the row is not built for it.
    const qint64 tagCount = tagsEnabled() ? productTagCounts().value(product.id, 0) : 0;
    return {width, ProductListRow::measuredHeight(product, m_style, stockEnabled(), tagCount,
                                                  documentLocks().contains(product.id), width)};
}

void ProductRowDetails::paint(QPainter *painter, const QStyleOptionViewItem &option, const Product &product,
                              bool isSelected)
{
    ProductListRow shown = row(product, isSelected);
    // row() has no style option to work with, so the badge's selection state is added here, for
    // the row being painted.
    shown.badgeSelection = SelectionSprings::forRow(option, isSelected);
    RowThumbnail thumbnail = RowThumbnail::of(shown.media, QStringLiteral("bag"));
    m_images->resolve(thumbnail, option.palette);
    shown.paint(painter, option.rect, option.palette, thumbnail, avatarOf(shown.lock));
}

// Gives a null image in three cases: there is no lock, the lock has no picture address, or the
// picture has not been loaded yet.
QImage ProductRowDetails::avatarOf(const std::optional<DocumentLock> &lock)
{
    const std::optional<QUrl> url = lock ? EditingIndicator::avatarUrl(*lock) : std::nullopt;
    return url ? m_images->loaded(*url) : QImage();
}

void ProductRowDetails::followVisibleRows(QListView *view, std::function<const Product &(int row)> productAt)
{
    // The row is built just for its image addresses, so it is passed as not selected. The callable
    // captures this object, so m_images must not call it after this object is gone.
    m_images->follow(view, [this, productAt = std::move(productAt)](int index) {
        return row(productAt(index), false).imageUrls();
    });
}
