/*
 * Turns a media grid into cards with a thumbnail, a file size line, a caption or description, and
 * a trash symbol. Painting works from caches of fonts, laid-out text and pixmaps, and a card whose
 * size has not been asked for starts a timer. When it fires, the sizes of the visible cards are
 * fetched asynchronously, and each answer repaints its card. Pointer clicks on a trash symbol and
 * key presses on the single real button both end in deleteRequested.
 */
#include "views/media/MediaCardGridView.h"

#include "platform/ImageNetwork.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/media/MediaFileSize.h"
#include "components/media/library/MediaGridModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <optional>

namespace {

constexpr int textSpacing = 2;
constexpr int blockSpacing = 8;
constexpr int trashPadding = 8;

// The card's fonts and their metrics, made once per application font: a grid
// paints dozens of cards on every scroll step.
struct CardFonts
{
    QFont size = Theme::font(Theme::TextStyle::Caption);
    QFont caption = Theme::font(Theme::TextStyle::Caption2, QFont::Bold);
    QFont description = Theme::font(Theme::TextStyle::Caption2, QFont::Medium);
    // Members are initialised in the order declared, so the fonts must stay above the metrics
    // built from them.
    QFontMetrics sizeMetrics{size};
    QFontMetrics captionMetrics{caption};
    QFontMetrics descriptionMetrics{description};
};

const CardFonts &cardFonts()
{
    static QFont appFont;
    static std::optional<CardFonts> fonts;
    // A change of the application font is noticed at the next call, which rebuilds fonts and
    // metrics together. References from this function should therefore not be kept beyond the
    // current use.
    if (!fonts || appFont != QApplication::font()) {
        appFont = QApplication::font();
        fonts.emplace();
    }
    return *fonts;
}

// The symbol is as tall as the file size line, so it grows with the font.
int trashSide() { return cardFonts().sizeMetrics.height(); }

// The trash button of the current card for the keyboard and screen readers.
// The grid paints every card's trash symbol and takes the pointer's clicks
// on it; this one only draws its focus ring and takes Space and Return.
class CardDeleteButton : public QAbstractButton
{
public:
    explicit CardDeleteButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("mediaCardDeleteButton"));
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(QCoreApplication::translate("MediaCardGridView", "Delete"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::accent(palette()), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // QAbstractButton does not click on Return by itself. Going through click() emits the same
        // clicked signal as Space does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

MediaCardGridView::MediaCardGridView(QWidget *parent)
    : MediaGridView(parent)
{
    m_sizeTimer.setSingleShot(true);
    connect(&m_sizeTimer, &QTimer::timeout, this, &MediaCardGridView::requestWaitingFileSizes);
    m_deleteButton = new CardDeleteButton(viewport());
    m_deleteButton->hide();
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            emit deleteRequested(gridModel()->at(current.row()).id);
    });
    // When the keyboard reaches the trash button, its card comes into view. The
    // symbol keeps its colour: the button's focus ring alone shows the focus.
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const QModelIndex current = currentIndex();
        if (now == m_deleteButton && current.isValid())
            scrollTo(current);
    });
    // Virtual calls made while the base constructor ran did not reach this class's overrides; from
    // here they do.
    updateGeometryOfCells();
}

MediaCardGridView::~MediaCardGridView()
{
    // The base destructor hands the focus away from the trash button, and this
    // grid is no longer whole by then.
    disconnect(m_focusFollower);
}

void MediaCardGridView::setMedia(QList<Media> media)
{
    // A row number from the old list may mean another card in the new one. The file sizes are
    // kept, as they are stored by media id.
    m_hoveredDeleteRow = -1;
    m_cardLines.clear();
    MediaGridView::setMedia(std::move(media));
    placeDeleteButton();
}

void MediaCardGridView::placeDeleteButton()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        // Hidden, it hands the focus on; the grid keeps it nearby.
        const bool hadFocus = m_deleteButton->hasFocus();
        m_deleteButton->hide();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
        return;
    }
    // One button serves the whole grid and moves to the current card. Its place depends on the
    // current row, the layout and the scroll position, so changes to these, and a new list, lead
    // back here.
    m_deleteButton->setGeometry(deleteButtonRect(current.row()));
    m_deleteButton->setAccessibleName(tr("Delete %1").arg(MediaGridModel::spokenName(gridModel()->at(current.row()))));
    m_deleteButton->show();
}

void MediaCardGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    MediaGridView::currentChanged(current, previous);
    placeDeleteButton();
}

void MediaCardGridView::updateGeometries()
{
    MediaGridView::updateGeometries();
    placeDeleteButton();
}

void MediaCardGridView::refreshFileSizes()
{
    // The last answers stay on screen until new ones arrive.
    m_sizeRequested.clear();
    // The repaint does the asking: paintContent() finds the ids missing from m_sizeRequested and
    // starts the timer that leads to new fetches.
    viewport()->update();
}

QString MediaCardGridView::detailText(const Media &media, bool *isCaption)
{
    // An empty caption counts as none, so the description takes its place, or a blank if there is
    // none.
    const bool caption = media.caption && !media.caption->isEmpty();
    if (isCaption)
        *isCaption = caption;
    if (caption)
        return *media.caption;
    return media.description.value_or(QStringLiteral(" "));
}

std::optional<QString> MediaCardGridView::fileSize(qint64 mediaId) const
{
    const auto found = m_fileSizes.constFind(mediaId);
    // Nothing is returned for a size not asked for, still on its way or not obtained; the three
    // look the same to the caller.
    return found == m_fileSizes.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

int MediaCardGridView::contentHeight(int width) const
{
    const int thumbnail = qMax(1, width - 2 * cardPadding);
    const CardFonts &fonts = cardFonts();
    // The taller of the two detail fonts counts, so a card is equally high with a caption or a
    // description.
    const int text = fonts.sizeMetrics.height() + textSpacing
                     + qMax(fonts.captionMetrics.height(), fonts.descriptionMetrics.height());
    const int deleteRow = trashSide() + 2 * trashPadding;
    // For example, with a width of 200, a padding of 8, and line heights of 15 and 13: the
    // thumbnail is 184, the text 15 + 2 + 13 = 30 and the trash row 15 + 16 = 31, which gives 8 +
    // 184 + 8 + 30 + 8 + 31 + 8 = 277. paintContent() and deleteRect() place their parts by the
    // same spacings, so a change here must be made there too.
    return cardPadding + thumbnail + blockSpacing + text + blockSpacing + deleteRow + cardPadding;
}

QRect MediaCardGridView::thumbnailRect(const QRect &content) const
{
    const int side = qMax(1, content.width() - 2 * cardPadding);
    return QRect(content.left() + cardPadding, content.top() + cardPadding, side, side);
}

QRect MediaCardGridView::deleteRect(const QRect &content) const
{
    const int side = trashSide() + 2 * trashPadding;
    // QRect's right() and bottom() are the last pixel inside, hence the + 1. In a content rect
    // from 0 to 199 with a padding of 8 and a side of 31, the left edge is 199 - 8 - 31 + 1 = 161
    // and the last column 191, leaving 8 free.
    return QRect(content.right() - cardPadding - side + 1, content.bottom() - cardPadding - side + 1, side, side);
}

QRect MediaCardGridView::deleteButtonRect(int row) const
{
    const QRect content = contentRect(row);
    return content.isEmpty() ? QRect() : deleteRect(content);
}

void MediaCardGridView::paintContent(QPainter *painter, const QStyleOptionViewItem &option, const QRect &content,
                                     const Media &media, int row)
{
    painter->drawPixmap(content.topLeft(), cardBackground(content.size(), option.palette,
                                                         painter->device()->devicePixelRatioF()));

    const QRect thumbnail = thumbnailRect(content);
    paintThumbnail(painter, thumbnail, media, row, option.palette);
    // Painting just notes the need; the request goes out later from the timer, so a paint never
    // starts network work itself.
    if (!m_sizeRequested.contains(media.id))
        askFileSize(media.id);

    painter->save();
    const int left = content.left() + cardPadding;
    const int width = content.width() - 2 * cardPadding;
    int top = thumbnail.bottom() + 1 + blockSpacing;
    const CardFonts &fonts = cardFonts();
    // Kept by media id, so a card painted again while scrolling reuses its text layout.
    CardLines *lines = m_cardLines.object(media.id);
    if (!lines) {
        lines = new CardLines;
        m_cardLines.insert(media.id, lines);
    }
    painter->setFont(fonts.size);
    painter->setPen(Theme::secondaryText(option.palette));
    // A blank is drawn until the size is known. The next line's position comes from the font
    // metrics, so nothing moves when the answer arrives.
    painter->drawStaticText(left, top, laidOut(lines->size, m_fileSizes.value(media.id, QStringLiteral(" ")), fonts.size,
                                               fonts.sizeMetrics, width));
    top += fonts.sizeMetrics.height() + textSpacing;

    bool isCaption = false;
    const QString detail = detailText(media, &isCaption);
    const QFont &detailFont = isCaption ? fonts.caption : fonts.description;
    painter->setFont(detailFont);
    painter->setPen(Theme::text(option.palette));
    painter->drawStaticText(left, top, laidOut(lines->detail, detail, detailFont,
                                               isCaption ? fonts.captionMetrics : fonts.descriptionMetrics, width));

    const QRect trash = deleteRect(content).adjusted(trashPadding, trashPadding, -trashPadding, -trashPadding);
    const QColor trashColor = isDeleteHovered(row) ? Theme::red(option.palette) : Theme::secondaryText(option.palette);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize pixels = trash.size() * ratio;
    // Stored by colour, so the plain and the hovered symbol are both kept and hovering does not
    // redraw them. An entry is drawn anew when its pixel size or ratio no longer fits, and a new,
    // empty one fails that test too.
    QPixmap &symbol = m_trashPixmaps[trashColor.rgba()];
    if (symbol.size() != pixels || !qFuzzyCompare(symbol.devicePixelRatio(), ratio)) {
        symbol = QPixmap(pixels);
        symbol.fill(Qt::transparent);
        QPainter drawing(&symbol);
        trashIcon(trashColor).paint(&drawing, QRect(QPoint(0, 0), pixels));
        drawing.end();
        // Set after the drawing, which worked in raw pixels: a 15-point symbol at ratio 2 is drawn
        // 30 pixels wide and then counts as 15 points.
        symbol.setDevicePixelRatio(ratio);
    }
    painter->drawPixmap(trash.topLeft(), symbol);
    painter->restore();
}

const QStaticText &MediaCardGridView::laidOut(CardLine &line, const QString &source, const QFont &font,
                                               const QFontMetrics &metrics, int width)
{
    // The line is rebuilt when the width, source text or font differs. The source is stored
    // unshortened, so the comparison works even if the shown text was elided.
    if (line.width != width || line.source != source || line.font != font) {
        // One line: a line break in the text would otherwise start a second one.
        const QString oneLine = QString(source).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStaticText text(metrics.elidedText(oneLine, Qt::ElideRight, width));
        text.setTextFormat(Qt::PlainText);
        // Does the layout now for this font. The caller must have the same font set on the
        // painter, or drawStaticText() lays the text out again.
        text.prepare(QTransform(), font);
        line = {width, font, source, text};
    }
    return line.text;
}

QPixmap MediaCardGridView::cardBackground(const QSize &size, const QPalette &palette, qreal devicePixelRatio)
{
    // Every card has the same size and colour: drawn once, then copied.
    const QColor fill = Theme::withAlpha(Theme::gray(palette), 0.05);
    if (m_cardBackground.size() != size * devicePixelRatio || m_cardBackgroundColor != fill) {
        QPixmap pixmap(size * devicePixelRatio);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        painter.fillPath(card, fill);
        painter.end();
        m_cardBackground = pixmap;
        m_cardBackgroundColor = fill;
    }
    return m_cardBackground;
}

QIcon MediaCardGridView::trashIcon(const QColor &color)
{
    auto found = m_trashIcons.find(color.rgba());
    if (found == m_trashIcons.end())
        found = m_trashIcons.insert(color.rgba(), Symbols::icon(QStringLiteral("trash"), color));
    return *found;
}

void MediaCardGridView::contentClicked(const QRect &content, const QPoint &position, const Media &media, int row)
{
    // The whole padded square counts as the trash, not just the symbol, and a click there does not
    // reach the base class.
    if (deleteRect(content).contains(position))
        emit deleteRequested(media.id);
    else
        MediaGridView::contentClicked(content, position, media, row);
}

void MediaCardGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // -1 stands for no trash under the pointer, whether it is elsewhere on a card or between
    // cards.
    const int row = index.isValid() && deleteButtonRect(index.row()).contains(position) ? index.row() : -1;
    setHoveredDeleteRow(row);
    MediaGridView::mouseMoveEvent(event);
}

bool MediaCardGridView::viewportEvent(QEvent *event)
{
    // A card names neither its file nor its upload date, not even in a tooltip
    // (the stored name carries the upload time): only the trash says what it does.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QRect trash = index.isValid() ? deleteButtonRect(index.row()) : QRect();
        if (trash.contains(help->pos()))
            QToolTip::showText(help->globalPos(), tr("Delete"), viewport(), trash);
        else
            QToolTip::hideText();
        return true;
    }
    return MediaGridView::viewportEvent(event);
}

void MediaCardGridView::leaveEvent(QEvent *event)
{
    setHoveredDeleteRow(-1);
    MediaGridView::leaveEvent(event);
}

void MediaCardGridView::setHoveredDeleteRow(int row)
{
    if (row == m_hoveredDeleteRow)
        return;
    const int previous = std::exchange(m_hoveredDeleteRow, row);
    // The row left and the row entered both change colour: moving from 3 to 5 repaints both, and
    // moving from 3 to -1 repaints 3.
    for (int changed : {previous, row}) {
        if (changed >= 0)
            viewport()->update(contentRect(changed));
    }
}

void MediaCardGridView::askFileSize(qint64 mediaId)
{
    m_sizeWaiting.insert(mediaId);
    // A running timer is left alone, so paints during a scroll do not cut its pause short. The
    // zero delay lets the current paint finish first, and one timeout then serves the cards it
    // painted.
    if (!m_sizeTimer.isActive())
        m_sizeTimer.start(0);
}

void MediaCardGridView::scrollContentsBy(int dx, int dy)
{
    MediaGridView::scrollContentsBy(dx, dy);
    placeDeleteButton();
    // As with the thumbnails: only the cards on screen once the view is still.
    m_sizeWaiting.clear();
    // Starting a running timer begins its wait again, so the requests go out once scrollPause has
    // passed without another scroll.
    m_sizeTimer.start(scrollPause);
}

void MediaCardGridView::requestWaitingFileSizes()
{
    // Every card on screen now, whether it was painted since the scroll or not;
    // cards painted but scrolled away since then ask again when painted next.
    m_sizeWaiting.clear();
    for (const int row : visibleRows()) {
        const Media &item = media().at(row);
        if (!m_sizeRequested.contains(item.id))
            requestFileSize(item, row);
    }
}

void MediaCardGridView::requestFileSize(const Media &media, int rowHint)
{
    // Marked before the answer comes, so repaints in the meantime do not ask twice. A fetch that
    // yields no size also stays marked and is not repeated until refreshFileSizes() clears the
    // set.
    m_sizeRequested.insert(media.id);
    const qint64 id = media.id;
    QPointer<MediaCardGridView> self(this);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine. Captures would be destroyed with the temporary lambda, while the coroutine may
    // still be waiting. The QPointer turns null if the grid is destroyed during the wait, so it
    // must be tested before use.
    [](QPointer<MediaCardGridView> self, Media media, qint64 id, int rowHint) -> QCoro::Task<> {
        const std::optional<QString> size = co_await MediaFileSize::fetch(imageNetworkAccessManager(), media);
        if (!self || !size)
            co_return;
        self->m_fileSizes.insert(id, *size);
        // The row it was asked for, unless the list changed meanwhile: a full
        // screen of answers arrives at once, and the list may be long.
        const int row = rowHint < self->media().size() && self->media().at(rowHint).id == id
                            ? rowHint
                            : self->gridModel()->rowOf(id);
        // A media item removed from the list meanwhile has no row to repaint, but its size stays
        // stored.
        if (row >= 0)
            self->viewport()->update(self->contentRect(row));
    }(self, media, id, rowHint);
}
