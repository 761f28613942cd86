#pragma once

#include "models/DocumentLock.h"
#include "models/Media.h"
#include "models/Product.h"
#include "models/Tag.h"
#include "models/Website.h"
#include "views/products/ProductListRow.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>

class BackendClient;
class QListView;
class QStyleOptionViewItem;
class RowDecorations;
class RowImages;

// What a product row shows beyond the product itself, shared by both product
// lists: the main images' media rows, the website's tags, each product's tag
// links (their count for the badge, their ids for the tag filter) and the live
// edit locks; the reads that follow a load of the products; and the painting
// of the rows with their thumbnails (loaded only for rows that get painted).
// Each read replaces what it fills only when it succeeds; a failure is printed
// and the earlier contents stay.
class ProductRowDetails : public QObject
{
    Q_OBJECT
public:
    // Without a client the process-wide one is used, looked up at the first read.
    ProductRowDetails(const Website &website, ProductListRow::Style style, BackendClient *client = nullptr,
                      QObject *parent = nullptr);

    BackendClient &client() const;
    const Website &website() const { return m_website; }
    bool stockEnabled() const { return Website::isOn(m_website.enableStock); }
    bool tagsEnabled() const { return Website::isOn(m_website.enableTags); }

    const QHash<qint64, Media> &productMedia() const;
    const QHash<qint64, qint64> &productTagCounts() const;
    const QHash<qint64, QSet<qint64>> &productTagIds() const;
    const QHash<qint64, DocumentLock> &documentLocks() const;
    // The website's tags by name; stays empty while the website has no tags.
    const QList<Tag> &availableTags() const { return m_availableTags; }

    // After the products arrived, one after the other: their media rows, then
    // (only when the website has tags) its tags and the products' tag links,
    // then their live locks.
    QCoro::Task<> loadFor(QList<Product> products);
    QCoro::Task<> loadMediaForProducts(QList<Product> products);
    QCoro::Task<> loadAvailableTags();
    QCoro::Task<> loadTagCounts(QList<qint64> productIds);
    QCoro::Task<> loadDocumentLocks(QList<qint64> productIds);
    // After one product was saved: its image row and its tag links, merged in.
    QCoro::Task<> refreshFor(Product product);

    // Half a second from now, re-reads the locks of the products `productIds`
    // gives then, so a lock taken by a form that just opened shows up.
    void reloadLocksSoon(std::function<QList<qint64>()> productIds);

    ProductListRow row(const Product &product, bool isSelected) const;

    // For a list's delegate: the row's height, and the row painted with its
    // thumbnail (a miss starts its download).
    QSize sizeHint(const QStyleOptionViewItem &option, const Product &product) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const Product &product, bool isSelected);

    RowImages *images() const { return m_images; }
    // Repaints `view` as pictures arrive, and drops the loads of rows that
    // scrolled out of it.
    void followVisibleRows(QListView *view, std::function<const Product &(int row)> productAt);

signals:
    // A map changed; the rows of `resizedIds` may have gained, lost or changed a badge.
    void rowsChanged(const QList<qint64> &resizedIds);
    // The tag links or the website's tags changed (the tag filter reads them).
    void tagsChanged();

private:
    // The lock holder's picture once loaded (a miss starts its load); null meanwhile.
    QImage avatarOf(const std::optional<DocumentLock> &lock);

    Website m_website;
    ProductListRow::Style m_style;
    BackendClient *m_client;
    RowDecorations *m_decorations;
    RowImages *m_images;
    QList<Tag> m_availableTags;
};
