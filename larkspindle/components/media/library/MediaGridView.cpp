#include "components/media/library/MediaGridView.h"

#include "components/media/library/MediaGridColumns.h"
#include "platform/Theme.h"
#include "components/media/library/MediaGridDelegate.h"
#include "components/media/library/MediaGridModel.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "components/media/images/ThumbnailImageSource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

MediaGridView::MediaGridView(QWidget *parent)
    : QListView(parent), m_model(new MediaGridModel(this)), m_images(new ThumbnailImageSource(this))
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the layout width never depends on whether it is.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(24);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Window);
    // Half the spacing of the outer cells lies inside the grid cells themselves.
    setViewportMargins(edgeMargin - columnSpacing / 2, edgeMargin - rowSpacing / 2, edgeMargin - columnSpacing / 2,
                       edgeMargin - rowSpacing / 2);
    setModel(m_model);
    setItemDelegate(new MediaGridDelegate(this));

    m_spinTimer.setInterval(80);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        const QSet<int> rows = std::exchange(m_loadingRows, {});
        // One rectangle around them all: under a clip of many rectangles the
        // raster engine copies every pixmap the slow way.
        QRect area;
        for (int row : rows)
            area |= contentRect(row);
        if (!area.isEmpty())
            viewport()->update(area);
        if (m_loadingRows.isEmpty() && rows.isEmpty())
            m_spinTimer.stop();
    });
    m_pruneTimer.setSingleShot(true);
    m_pruneTimer.setInterval(150);
    connect(&m_pruneTimer, &QTimer::timeout, this, &MediaGridView::dropLoadsOutOfView);
    connect(m_images, &ThumbnailImageSource::imageChanged, this, &MediaGridView::imageArrived);
}

MediaGridView::~MediaGridView() = default;

void MediaGridView::setMedia(QList<Media> media)
{
    m_rowsOfURL.clear();
    m_loadingRows.clear();
    m_tileURLs.clear();
    m_isSVG.clear();
    m_tileURLs.reserve(media.size());
    m_isSVG.reserve(media.size());
    for (int row = 0; row < media.size(); ++row) {
        const Media &item = media.at(row);
        const auto url = MediaThumbnailPainter::tileURL(item.publicURL(), item.thumbnailURL());
        m_tileURLs.append(url);
        m_isSVG.append(MediaThumbnailPainter::isSVG(item.filename));
        if (url && !m_isSVG.last())
            m_rowsOfURL[*url].append(row);
    }
    // The current item stays current across a new list that still holds it.
    const QModelIndex current = currentIndex();
    const std::optional<qint64> currentId =
        current.isValid() ? std::optional<qint64>(m_model->at(current.row()).id) : std::nullopt;
    m_model->setMedia(std::move(media));
    if (currentId) {
        const int row = m_model->rowOf(*currentId);
        if (row >= 0)
            setCurrentIndex(m_model->index(row, 0));
    }
    m_pruneTimer.start();
}

const QList<Media> &MediaGridView::media() const
{
    return m_model->media();
}

void MediaGridView::setSelectionPredicate(SelectionPredicate predicate)
{
    m_isSelected = std::move(predicate);
    viewport()->update();
}

void MediaGridView::setOverlayPainter(OverlayPainter painter)
{
    m_overlay = std::move(painter);
    viewport()->update();
}

void MediaGridView::selectionChanged()
{
    viewport()->update();
}

QRect MediaGridView::contentRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QRect cell = visualRect(m_model->index(row, 0));
    return QRect(cell.left() + columnSpacing / 2, cell.top() + rowSpacing / 2, m_tileWidth,
                 contentHeight(m_tileWidth));
}

QRect MediaGridView::tileRect(int row) const
{
    const QRect content = contentRect(row);
    return content.isEmpty() ? QRect() : thumbnailRect(content);
}

QList<int> MediaGridView::visibleRows() const
{
    QList<int> rows;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(0, 0));
    for (int row = first.isValid() ? first.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect cell = visualRect(m_model->index(row, 0));
        if (cell.top() > area.bottom())
            break;
        if (cell.intersects(area))
            rows.append(row);
    }
    return rows;
}

void MediaGridView::scrollToMedia(qint64 mediaId)
{
    const int row = m_model->rowOf(mediaId);
    if (row >= 0)
        scrollTo(m_model->index(row, 0));
}

bool MediaGridView::focusMedia(qint64 mediaId)
{
    const int row = m_model->rowOf(mediaId);
    if (row < 0)
        return false;
    const QModelIndex index = m_model->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
    setFocus(Qt::OtherFocusReason);
    return true;
}

void MediaGridView::paintCell(QPainter *painter, const QStyleOptionViewItem &option, int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QRect content(option.rect.left() + columnSpacing / 2, option.rect.top() + rowSpacing / 2, m_tileWidth,
                        contentHeight(m_tileWidth));
    // Everything in a cell is copied from pixmaps made at their final size.
    // With smooth transforms on (the view's painter has them), the raster
    // engine takes its general path for every copy, which farms each out to
    // helper threads and waits for them: most of the time of a scroll step.
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    paintContent(painter, option, content, m_model->at(row), row);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if ((option.state & QStyle::State_HasFocus) && hasFocus()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Theme::withAlpha(Theme::accent(option.palette), 0.5), 2, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(content).adjusted(-2, -2, 2, 2), 10, 10);
        painter->restore();
    }
}

void MediaGridView::paintContent(QPainter *painter, const QStyleOptionViewItem &option, const QRect &content,
                                 const Media &media, int row)
{
    paintThumbnail(painter, thumbnailRect(content), media, row, option.palette);
}

void MediaGridView::paintThumbnail(QPainter *painter, const QRect &tile, const Media &media, int row,
                                   const QPalette &palette)
{
    const bool selected = m_isSelected && m_isSelected(media);
    const auto shown =
        row >= 0 && row < m_tileURLs.size()
            ? MediaThumbnailPainter::paint(painter, tile, m_tileURLs.at(row), m_isSVG.at(row), selected, *m_images,
                                           palette)
            : MediaThumbnailPainter::paint(painter, tile, media, selected, *m_images, palette);
    if (m_overlay)
        m_overlay(painter, tile, media, selected);
    if (shown == MediaThumbnailPainter::Content::Kind::Loading) {
        m_loadingRows.insert(row);
        if (!m_spinTimer.isActive())
            m_spinTimer.start();
    }
}

void MediaGridView::contentClicked(const QRect &content, const QPoint &position, const Media &media, int row)
{
    Q_UNUSED(row);
    if (thumbnailRect(content).contains(position))
        emit itemTapped(media.id);
}

void MediaGridView::updateGeometryOfCells()
{
    const int width = maximumViewportSize().width();
    const GridColumn column = mediaGridColumns().first();
    // The tiles span the width less one spacing (the halves at both ends).
    const int available = qMax(1, width - columnSpacing);
    m_columnCount = column.columnCount(available);
    // One pixel spare, so rounding never pushes the last column to the next row.
    const int cellWidth = qMax(1, (width - 1) / m_columnCount);
    m_tileWidth = qMax(1, cellWidth - columnSpacing);
    const QSize grid(cellWidth, contentHeight(m_tileWidth) + rowSpacing);
    if (grid != gridSize())
        setGridSize(grid);
}

void MediaGridView::resizeEvent(QResizeEvent *event)
{
    updateGeometryOfCells();
    QListView::resizeEvent(event);
}

void MediaGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    QModelIndex index = indexAt(position);
    // The spacing around a card belongs to no card.
    if (index.isValid() && !contentRect(index.row()).contains(position))
        index = {};
    m_pressedRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    if (index.isValid())
        setCurrentIndex(index);
    event->accept();
}

void MediaGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    const int pressed = std::exchange(m_pressedRow, -1);
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed)
        return;
    contentClicked(contentRect(pressed), position, m_model->at(pressed), pressed);
}

void MediaGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two taps, as two single clicks are.
    mousePressEvent(event);
}

void MediaGridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (current.isValid() && (enter || event->key() == Qt::Key_Space)) {
        // Return on a tile already chosen goes on to the window around, where
        // a picker's default button takes it, rather than un-choosing it.
        if (enter && m_isSelected && m_isSelected(m_model->at(current.row()))) {
            event->ignore();
            return;
        }
        emit itemTapped(m_model->at(current.row()).id);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MediaGridView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Tiles flown past are not loaded; those on screen once the view is
    // still are (the spinner's repaints ask for them again).
    m_images->holdStarts(scrollPause);
    m_pruneTimer.start();
}

void MediaGridView::imageArrived(const QUrl &url)
{
    for (int row : m_rowsOfURL.value(url))
        viewport()->update(contentRect(row));
}

void MediaGridView::dropLoadsOutOfView()
{
    QSet<QUrl> wanted;
    for (int row : visibleRows()) {
        if (const auto &url = m_tileURLs.at(row); url && !m_isSVG.at(row))
            wanted.insert(*url);
    }
    m_images->keepOnly(wanted);
}
