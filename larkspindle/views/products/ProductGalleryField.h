#pragma once

#include "models/Media.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPair>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ThumbnailImageSource;

// The gallery's rows: one per id that has its media, in gallery order.
class ProductGalleryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { MediaIdRole = Qt::UserRole + 1, LabelRole, ThumbnailURLRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<QPair<qint64, Media>> &items);
    qint64 idAt(int row) const { return m_items.at(row).first; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QPair<qint64, Media>> m_items;
};

// The list of gallery rows. A row is dragged with the mouse: pressing on it and
// moving by the platform's start-drag distance begins the drag. The order
// changes while the drag is under way: each time the pointer enters another
// row, the dragged id takes that row's place. Releasing over a row ends the
// drag; a release outside every row keeps the moves and leaves the dragged row
// highlighted.
// The drag stays inside this list, so the list follows the mouse itself
// rather than running a platform drag, and it takes no drop from elsewhere:
// text dragged from a field of the form and taken here as a move would be cut
// from that field.
class ProductGalleryList : public QListView
{
    Q_OBJECT
public:
    explicit ProductGalleryList(QWidget *parent = nullptr);

    ProductGalleryModel *galleryModel() const { return m_model; }
    // The id of the row whose drag began last; absent until then and after a drop.
    std::optional<qint64> draggingItem() const { return m_draggingItem; }

    // The drag steps, as the mouse drives them.
    void beginDrag(qint64 id);
    void enterRow(qint64 id);
    void dropOnRow();

    QSize sizeHint() const override;
    // Where a row's thumbnail and its remove mark are drawn (the mark is clicked there).
    static QRect thumbnailRect(const QRect &row);
    static QRect removeButtonRect(const QRect &row);
    // Some row's thumbnail is still on its way (its spinner turns).
    bool isLoadingThumbnails() const;

signals:
    // The gallery's ids after a move: the dragged id now stands where `target` stood.
    void moveRequested(qint64 dragged, qint64 target);
    void removeRequested(qint64 id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitHeight();

    ProductGalleryModel *m_model;
    ThumbnailImageSource *m_thumbnails;
    QTimer m_spinTimer;
    std::optional<qint64> m_draggingItem;
    std::optional<qint64> m_lastEntered;
    // The row a left-button press landed on, until the release.
    std::optional<qint64> m_pressedItem;
    QPoint m_pressPosition;
    bool m_mouseDragging = false;
};

// The "Image Gallery" section's content: the rows, "No gallery images
// selected" while none shows, "Add Images", and the note on dragging.
class ProductGalleryField : public QWidget
{
    Q_OBJECT
public:
    explicit ProductGalleryField(QWidget *parent = nullptr);

    ProductGalleryList *list() const { return m_list; }
    void setItems(const QList<QPair<qint64, Media>> &items);

signals:
    void addImagesClicked();

private:
    ProductGalleryList *m_list;
    QLabel *m_empty;
    QPushButton *m_add;
};
