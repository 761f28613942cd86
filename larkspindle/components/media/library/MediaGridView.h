#pragma once

#include "models/Media.h"

#include <QHash>
#include <QList>
#include <QListView>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class MediaGridModel;
class ThumbnailImageSource;

// A grid of media tiles: one painted cell per row (no widget per item), as
// many columns of at least 120 as the width allows (mediaGridColumns), 16
// between rows. Thumbnails load only for cells that are painted, through the
// shared image cache, and loads of cells scrolled away are dropped. Clicking
// a tile, or Return/Space on the current one, emits itemTapped; Return on a
// tile the selection predicate marks is left to the window around it.
class MediaGridView : public QListView
{
    Q_OBJECT
public:
    // Whether a tile shows its selected state (accent border and check mark).
    using SelectionPredicate = std::function<bool(const Media &media)>;
    // Drawn over a tile after it is painted, e.g. a picker's own check mark.
    using OverlayPainter = std::function<void(QPainter *painter, const QRect &tile, const Media &media, bool isSelected)>;

    static constexpr int columnSpacing = 8;
    static constexpr int rowSpacing = 16;
    static constexpr int edgeMargin = 16;
    // How long the view must be still before the thumbnails and details of
    // what it shows are asked for.
    static constexpr int scrollPause = 60;

    explicit MediaGridView(QWidget *parent = nullptr);
    ~MediaGridView() override;

    virtual void setMedia(QList<Media> media);
    const QList<Media> &media() const;

    void setSelectionPredicate(SelectionPredicate predicate);
    void setOverlayPainter(OverlayPainter painter);
    // Repaints the tiles after the predicate's answers changed.
    void selectionChanged();

    int columnCount() const { return m_columnCount; }
    int tileWidth() const { return m_tileWidth; }
    // The tile of `row` in viewport coordinates (empty when the row does not exist).
    QRect tileRect(int row) const;
    // Rows whose cells intersect the visible area.
    QList<int> visibleRows() const;
    void scrollToMedia(qint64 mediaId);
    // Makes the item current, scrolls to it and gives the grid the keyboard
    // focus; false when the grid does not hold it.
    bool focusMedia(qint64 mediaId);

    ThumbnailImageSource &images() const { return *m_images; }

signals:
    void itemTapped(qint64 mediaId);

protected:
    friend class MediaGridDelegate;

    // A cell's content, inset by half the spacing from its grid cell; the
    // thumbnail grid shows just the square tile. Subclasses with taller cells
    // override the three together.
    virtual int contentHeight(int width) const { return width; }
    virtual QRect thumbnailRect(const QRect &content) const { return content; }
    virtual void paintContent(QPainter *painter, const QStyleOptionViewItem &option, const QRect &content,
                              const Media &media, int row);
    // A click on the content of `row`; by default a click on the thumbnail taps it.
    virtual void contentClicked(const QRect &content, const QPoint &position, const Media &media, int row);

    void paintThumbnail(QPainter *painter, const QRect &tile, const Media &media, int row, const QPalette &palette);
    QRect contentRect(int row) const;
    MediaGridModel *gridModel() const { return m_model; }
    // Re-runs the layout after something that changes the cell height.
    void updateGeometryOfCells();

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, int row);
    void imageArrived(const QUrl &url);
    void dropLoadsOutOfView();

    MediaGridModel *m_model;
    ThumbnailImageSource *m_images;
    SelectionPredicate m_isSelected;
    OverlayPainter m_overlay;
    int m_columnCount = 1;
    int m_tileWidth = 120;
    // Per row, worked out once per setMedia() rather than on every paint.
    QList<std::optional<QUrl>> m_tileURLs;
    QList<bool> m_isSVG;
    QHash<QUrl, QList<int>> m_rowsOfURL;
    QSet<int> m_loadingRows;   // painted while their image was on its way
    QTimer m_spinTimer;        // turns their loading indicators
    QTimer m_pruneTimer;       // drops loads of cells scrolled out of view
    int m_pressedRow = -1;
};
