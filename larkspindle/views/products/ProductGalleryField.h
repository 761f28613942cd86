#pragma once

#include "models/Media.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ThumbnailImageSource;

// The gallery's rows: one per id that has its media, in gallery order. The
// drag of a row carries its media id as decimal text.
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
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    QList<QPair<qint64, Media>> m_items;
};

// The list of gallery rows. A row is dragged with the mouse: pressing on it and
// moving by the platform's start-drag distance begins the drag. The order
// changes while the drag is under way: each time the pointer enters another
// row, the dragged id takes that row's place. Releasing over a row (or a text
// drop from elsewhere) ends the drag; a release outside every row keeps the
// moves and leaves the dragged row highlighted.
// The drag stays inside this list, so the list follows the mouse itself
// rather than running a platform drag.
class ProductGalleryList : public QListView
{
    Q_OBJECT
public:
    explicit ProductGalleryList(QWidget *parent = nullptr);

    ProductGalleryModel *galleryModel() const { return m_model; }
    // The id of the row whose drag began last; absent until then and after a drop.
    std::optional<qint64> draggingItem() const { return m_draggingItem; }

    // The drag steps, as the mouse (or a text drop) drives them.
    void beginDrag(qint64 id);
    void enterRow(qint64 id);
    void dropOnRow();

    QSize sizeHint() const override;
    // Where a row's remove mark is drawn and clicked.
    static QRect removeButtonRect(const QRect &row);

signals:
    // The gallery's ids after a move: the dragged id now stands where `target` stood.
    void moveRequested(qint64 dragged, qint64 target);
    void removeRequested(qint64 id);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitHeight();

    ProductGalleryModel *m_model;
    ThumbnailImageSource *m_thumbnails;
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
