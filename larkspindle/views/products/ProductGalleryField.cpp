/*
 * Shows a product's gallery images as a column of rows that can be dragged into a new order or
 * removed. The field passes its items to a flat model, the list view lays them out and takes the
 * mouse, and a delegate paints each row from the model's roles and the thumbnail source. The list
 * does not reorder or delete anything itself: it emits a request carrying ids, and the rows change
 * when new items are set. Painting and hit testing share the same rectangle functions, so a mark
 * is clicked where it is drawn.
 */
#include "views/products/ProductGalleryField.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int rowPadding = 4;
constexpr int handleSize = 44;
constexpr int thumbnailSize = 80;
// The gap between the parts of a row. Inside ProductGalleryList, spacing() is the view's own
// setting, the space around rows.
constexpr int spacing = 12;
constexpr int removeSize = 20;
constexpr int rowHeight = thumbnailSize + 2 * rowPadding;

// The handle only marks the row as movable: a drag may start anywhere on the row except the remove
// mark.
QRect handleRect(const QRect &row)
{
    return QRect(row.left(), row.top() + (row.height() - handleSize) / 2, handleSize, handleSize);
}

QRect thumbnailRect(const QRect &row)
{
    // QRect::right() is left + width - 1, hence the + 1. For a row starting at x = 0 the handle
    // covers 0 to 43 and the thumbnail starts at 44 + 12 = 56.
    return QRect(handleRect(row).right() + 1 + spacing, row.top() + rowPadding, thumbnailSize, thumbnailSize);
}

QRect removeRect(const QRect &row)
{
    return QRect(row.right() - removeSize - 4, row.top() + (row.height() - removeSize) / 2, removeSize, removeSize);
}

QRect labelRect(const QRect &row)
{
    const int left = thumbnailRect(row).right() + 1 + spacing;
    // The label takes what the fixed parts leave. In a row 300 wide it starts at 56 + 80 + 12 =
    // 148, the remove mark at 299 - 20 - 4 = 275, so the label is 275 - 12 - 148 = 115 wide.
    return QRect(left, row.top(), removeRect(row).left() - spacing - left, row.height());
}

// Draws one row: handle, thumbnail (a spinner while it loads, "photo" on failure), label and remove mark.
class GalleryRowDelegate : public QStyledItemDelegate
{
public:
    // The list is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    GalleryRowDelegate(ProductGalleryList *list, ThumbnailImageSource *thumbnails)
        : QStyledItemDelegate(list), m_list(list), m_thumbnails(thumbnails)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, rowHeight}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with one painter, so the opacity, font and pen set here must be
        // undone by the restore at the end or they would carry over to the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A gallery that takes no input (another editor holds the product) looks it.
        if (!(option.state & QStyle::State_Enabled))
            painter->setOpacity(0.5);
        const QRect row = option.rect;
        const QPalette &palette = option.palette;
        const qint64 id = index.data(ProductGalleryModel::MediaIdRole).toLongLong();
        if (m_list->draggingItem() == id) {
            QPainterPath highlight;
            highlight.addRoundedRect(QRectF(row).adjusted(0, 1, 0, -1), 8, 8);
            painter->fillPath(highlight, Theme::withAlpha(Theme::accent(palette), 0.1));
        }
        const QColor secondary = Theme::secondaryText(palette);
        Symbols::icon(QStringLiteral("line.3.horizontal"), secondary).paint(painter, handleRect(row).adjusted(12, 12, -12, -12));

        const QRect tile = thumbnailRect(row);
        const QUrl url = index.data(ProductGalleryModel::ThumbnailURLRole).toUrl();
        const qreal ratio = painter->device()->devicePixelRatioF();
        // Asked for in device pixels, so the image stays sharp on dense screens: at a ratio of 2
        // the 80 pixel tile asks for 160. Each repaint asks again, and imageChanged triggers a
        // repaint, so a row moves on from its spinner without keeping state here.
        const ThumbnailImageSource::Result result =
            m_thumbnails->tile(url, tile.size() * ratio, ratio, 8);
        switch (result.phase) {
        case RemoteImage::Phase::Image:
            // At once: the image does not fade in over the spinner.
            painter->drawImage(tile, result.image);
            break;
        case RemoteImage::Phase::Failure:
            Symbols::icon(QStringLiteral("photo"), secondary).paint(painter, tile.adjusted(26, 26, -26, -26));
            break;
        case RemoteImage::Phase::Empty:
            MediaThumbnailPainter::paintSpinner(painter, tile, palette);
            break;
        }

        QFont caption = Theme::font(Theme::TextStyle::Caption);
        painter->setFont(caption);
        painter->setPen(secondary);
        const QRect label = labelRect(row);
        // Cutting the middle keeps both ends of a long file name readable, its extension included.
        const QString text = QFontMetrics(caption).elidedText(index.data(ProductGalleryModel::LabelRole).toString(),
                                                             Qt::ElideMiddle, label.width());
        painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        Symbols::icon(QStringLiteral("xmark.circle.fill"), secondary).paint(painter, removeRect(row));
        painter->restore();
    }

private:
    ProductGalleryList *m_list;
    ThumbnailImageSource *m_thumbnails;
};

} // namespace

void ProductGalleryModel::setItems(const QList<QPair<qint64, Media>> &items)
{
    // Rows are the same when id, media id, file name and caption match in the same order. A
    // difference in any other field of Media alone leaves the present rows in place.
    const auto sameRows = [this, &items] {
        if (items.size() != m_items.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Media &a = items[i].second;
            const Media &b = m_items[i].second;
            if (items[i].first != m_items[i].first || a.id != b.id || a.filename != b.filename
                || a.caption != b.caption)
                return false;
        }
        return true;
    };
    // A reset makes the view rebuild its layout and the list refit its height, so setting equal
    // items again does nothing.
    if (sameRows())
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
}

int ProductGalleryModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, and a valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ProductGalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const auto &[id, media] = m_items.at(index.row());
    switch (role) {
    case MediaIdRole:
        return id;
    case LabelRole:
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A caption, even an empty one, stands for the file.
        return media.caption ? *media.caption : media.filename;
    case ThumbnailURLRole: {
        // The full image stands in when there is no thumbnail; with neither, the row gets an empty
        // URL.
        const std::optional<QUrl> url = media.thumbnailURL() ? media.thumbnailURL() : media.publicURL();
        return url.value_or(QUrl());
    }
    default:
        return {};
    }
}

ProductGalleryList::ProductGalleryList(QWidget *parent)
    : QListView(parent), m_model(new ProductGalleryModel(this)), m_thumbnails(new ThumbnailImageSource(this))
{
    setObjectName(QStringLiteral("galleryList"));
    setModel(m_model);
    setItemDelegate(new GalleryRowDelegate(this, m_thumbnails));
    setSelectionMode(QAbstractItemView::NoSelection);
    // Rows are dragged by the list's own mouse handling; nothing is dropped here.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(false);
    setSpacing(4);
    setFrameShape(QFrame::NoFrame);
    // The list is always as tall as its rows, so it never scrolls by itself.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QWidget::update has several overloads; qOverload<> picks the one without arguments.
    connect(m_thumbnails, &ThumbnailImageSource::imageChanged, viewport(), qOverload<>(&QWidget::update));
    // The spinners of the rows still loading turn with each repaint.
    m_spinTimer.setInterval(80);
    connect(&m_spinTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    connect(m_thumbnails, &ThumbnailImageSource::loadingChanged, this, [this](bool loading) {
        if (loading)
            m_spinTimer.start();
        else
            m_spinTimer.stop();
    });
    // Rows change only through a model reset, so this one signal is enough to keep the height
    // right.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProductGalleryList::fitHeight);
}

QRect ProductGalleryList::thumbnailRect(const QRect &row)
{
    // The :: is needed: the member hides the free function of the same name, and without it this
    // would call itself without end.
    return ::thumbnailRect(row);
}

QRect ProductGalleryList::removeButtonRect(const QRect &row)
{
    return removeRect(row);
}

bool ProductGalleryList::isLoadingThumbnails() const
{
    return m_thumbnails->isLoading();
}

QSize ProductGalleryList::sizeHint() const
{
    const int rows = m_model->rowCount();
    // Each row has the view's spacing above and below it. With spacing 4, three rows give 3 * (88
    // + 8) + 2 = 290.
    return {QListView::sizeHint().width(), rows * (rowHeight + 2 * spacing()) + 2};
}

void ProductGalleryList::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void ProductGalleryList::beginDrag(qint64 id)
{
    m_draggingItem = id;
    // The dragged row counts as already entered, so the first moves within it request nothing.
    m_lastEntered = id;
    viewport()->update();
}

void ProductGalleryList::enterRow(qint64 id)
{
    // Mouse moves arrive many times within one row; only the change to another row counts.
    if (m_lastEntered == id)
        return;
    // Noted before the test below, so that passing over the dragged row itself is remembered too.
    // Dragging 1 onto 2 requests a move; if the rows then swap, the pointer is over 1 again, and
    // going back onto 2 counts as a new entry.
    m_lastEntered = id;
    if (!m_draggingItem || *m_draggingItem == id)
        return;
    emit moveRequested(*m_draggingItem, id);
}

void ProductGalleryList::dropOnRow()
{
    m_draggingItem.reset();
    m_lastEntered.reset();
    viewport()->update();
}

void ProductGalleryList::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    m_pressedItem.reset();
    const QModelIndex index = indexAt(m_pressPosition);
    // A press on the remove mark leaves no pressed item, so it cannot turn into a drag. The id is
    // kept rather than the index, as a reset during the drag makes indexes invalid.
    if (event->button() == Qt::LeftButton && index.isValid()
        && !removeRect(visualRect(index)).contains(m_pressPosition))
        m_pressedItem = m_model->idAt(index.row());
    QListView::mousePressEvent(event);
}

void ProductGalleryList::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedItem || !(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    if (!m_mouseDragging) {
        // A slightly shaky click is not a drag: a press at (50, 40) moved to (54, 43) has gone 4 +
        // 3 = 7, which must reach the platform's drag distance first.
        if ((position - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        m_mouseDragging = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        beginDrag(*m_pressedItem);
    }
    // The press grabbed the mouse, so moves outside the list arrive too: they enter no row.
    const QModelIndex index = indexAt(position);
    if (index.isValid() && viewport()->rect().contains(position))
        enterRow(m_model->idAt(index.row()));
}

void ProductGalleryList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    const bool onRow = index.isValid() && viewport()->rect().contains(position);
    // The end of a drag is handled before the remove mark is looked at, so dropping a row over a
    // mark removes nothing.
    if (m_mouseDragging && event->button() == Qt::LeftButton) {
        m_mouseDragging = false;
        m_pressedItem.reset();
        viewport()->unsetCursor();
        if (onRow)
            dropOnRow();
        else
            // Released elsewhere: the moves made on the way stay, and so does the highlight.
            m_lastEntered.reset();
        return;
    }
    m_pressedItem.reset();
    if (onRow && event->button() == Qt::LeftButton && removeRect(visualRect(index)).contains(position)) {
        // The index is not used after the signal, so a handler may reset the model at once.
        emit removeRequested(m_model->idAt(index.row()));
        return;
    }
    QListView::mouseReleaseEvent(event);
}

ProductGalleryField::ProductGalleryField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("galleryField"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_empty = new QLabel(tr("No gallery images selected"), this);
    m_empty->setObjectName(QStringLiteral("noGalleryImagesLabel"));
    m_empty->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
    stack->addWidget(m_empty);
    m_list = new ProductGalleryList(this);
    stack->addWidget(m_list);
    m_add = new QPushButton(Symbols::icon(QStringLiteral("plus.circle")), tr("Add Images"), this);
    m_add->setObjectName(QStringLiteral("addGalleryImagesButton"));
    m_add->setFlat(true);
    connect(m_add, &QPushButton::clicked, this, &ProductGalleryField::addImagesClicked);
    // The alignment keeps the button at its own width instead of stretching it across the field.
    stack->addWidget(m_add, 0, Qt::AlignLeft);
    auto *note = new QLabel(tr("Drag to reorder. Images will be displayed in this order."), this);
    note->setObjectName(QStringLiteral("galleryFooter"));
    note->setWordWrap(true);
    note->setFont(Theme::font(Theme::TextStyle::Caption));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
    stack->addWidget(note);
    // Starts with the label shown and the list hidden; the model is already empty, so no reset
    // takes place.
    setItems({});
}

void ProductGalleryField::setItems(const QList<QPair<qint64, Media>> &items)
{
    // The model goes first, so the list already has its new height when it is shown.
    m_list->galleryModel()->setItems(items);
    m_list->setVisible(!items.isEmpty());
    m_empty->setVisible(items.isEmpty());
}
