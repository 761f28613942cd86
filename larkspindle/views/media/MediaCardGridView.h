#pragma once

#include "components/media/library/MediaGridView.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QString>
#include <QTimer>

class QAbstractButton;

// The media library's grid: each cell is a card with the thumbnail (a click
// opens the item), the file's size and its caption or description, and a
// trash button. Sizes come from HEAD requests made only for cards that are
// painted, asked again after refreshFileSizes() (a reload of the library),
// keeping the last known size meanwhile. The trash buttons are painted; the
// current card's is also a real button over the painted one, next after the
// grid in the Tab order, so the keyboard and screen readers reach it too.
class MediaCardGridView : public MediaGridView
{
    Q_OBJECT
public:
    static constexpr int cardPadding = 8;

    explicit MediaCardGridView(QWidget *parent = nullptr);
    ~MediaCardGridView() override;

    void setMedia(QList<Media> media) override;
    // The next painting of each card asks its file's size again.
    void refreshFileSizes();

    // The trash button of `row`'s card, in viewport coordinates.
    QRect deleteButtonRect(int row) const;
    // The current card's trash button for the keyboard (hidden while no card is current).
    QAbstractButton *deleteButton() const { return m_deleteButton; }
    std::optional<QString> fileSize(qint64 mediaId) const;
    bool isDeleteHovered(int row) const { return row >= 0 && row == m_hoveredDeleteRow; }

    // The second text line: the caption in bold when there is one, else the
    // description (a single space when absent).
    static QString detailText(const Media &media, bool *isCaption = nullptr);

signals:
    void deleteRequested(qint64 mediaId);

protected:
    int contentHeight(int width) const override;
    QRect thumbnailRect(const QRect &content) const override;
    void paintContent(QPainter *painter, const QStyleOptionViewItem &option, const QRect &content, const Media &media,
                      int row) override;
    void contentClicked(const QRect &content, const QPoint &position, const Media &media, int row) override;

    void mouseMoveEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QRect deleteRect(const QRect &content) const;
    // Puts the keyboard's trash button over the current card's and names it.
    void placeDeleteButton();
    void setHoveredDeleteRow(int row);
    void askFileSize(qint64 mediaId);
    void requestWaitingFileSizes();
    void requestFileSize(const Media &media, int rowHint);

    QIcon trashIcon(const QColor &color);
    QPixmap cardBackground(const QSize &size, const QPalette &palette, qreal devicePixelRatio);

    QHash<qint64, QString> m_fileSizes;
    QHash<QRgb, QIcon> m_trashIcons;
    QHash<QRgb, QPixmap> m_trashPixmaps;
    // A line of a card's text as last drawn: cut to the card's width and laid
    // out once, not on every paint.
    struct CardLine
    {
        int width = -1;
        QFont font;
        QString source;
        QStaticText text;
    };
    struct CardLines
    {
        CardLine size;
        CardLine detail;
    };
    static const QStaticText &laidOut(CardLine &line, const QString &source, const QFont &font,
                                      const QFontMetrics &metrics, int width);

    // Those of the cards painted lately: a few screens' worth, so memory does
    // not grow with the library.
    QCache<qint64, CardLines> m_cardLines{256};
    QPixmap m_cardBackground;
    QColor m_cardBackgroundColor;
    QSet<qint64> m_sizeRequested;
    // Painted without a size, not asked yet.
    QSet<qint64> m_sizeWaiting;
    QTimer m_sizeTimer;
    int m_hoveredDeleteRow = -1;
    QAbstractButton *m_deleteButton = nullptr;
    QMetaObject::Connection m_focusFollower;
};
