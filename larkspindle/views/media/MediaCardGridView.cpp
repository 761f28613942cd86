#include "views/media/MediaCardGridView.h"

#include "platform/ImageNetwork.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/media/MediaFileSize.h"
#include "views/media/MediaGridModel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int textSpacing = 2;
constexpr int blockSpacing = 8;
constexpr int trashPadding = 8;

QFont sizeFont() { return Theme::font(Theme::TextStyle::Caption); }
QFont captionFont() { return Theme::font(Theme::TextStyle::Caption2, QFont::Bold); }
QFont descriptionFont() { return Theme::font(Theme::TextStyle::Caption2, QFont::Medium); }
int trashSide() { return QFontMetrics(Theme::font(Theme::TextStyle::Caption)).height(); }

} // namespace

MediaCardGridView::MediaCardGridView(QWidget *parent)
    : MediaGridView(parent)
{
    updateGeometryOfCells();
}

void MediaCardGridView::setMedia(QList<Media> media)
{
    m_hoveredDeleteRow = -1;
    MediaGridView::setMedia(std::move(media));
}

void MediaCardGridView::refreshFileSizes()
{
    // The last answers stay on screen until new ones arrive.
    m_sizeRequested.clear();
    viewport()->update();
}

QString MediaCardGridView::detailText(const Media &media, bool *isCaption)
{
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
    return found == m_fileSizes.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

int MediaCardGridView::contentHeight(int width) const
{
    const int thumbnail = qMax(1, width - 2 * cardPadding);
    const int text = QFontMetrics(sizeFont()).height() + textSpacing
                     + qMax(QFontMetrics(captionFont()).height(), QFontMetrics(descriptionFont()).height());
    const int deleteRow = trashSide() + 2 * trashPadding;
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
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(content), 8, 8);
    painter->fillPath(card, Theme::withAlpha(Theme::gray(option.palette), 0.05));
    painter->restore();

    const QRect thumbnail = thumbnailRect(content);
    paintThumbnail(painter, thumbnail, media, row, option.palette);
    if (!m_sizeRequested.contains(media.id))
        requestFileSize(media);

    painter->save();
    const int left = content.left() + cardPadding;
    const int width = content.width() - 2 * cardPadding;
    int top = thumbnail.bottom() + 1 + blockSpacing;
    const QFontMetrics sizeMetrics(sizeFont());
    painter->setFont(sizeFont());
    painter->setPen(Theme::secondaryText(option.palette));
    painter->drawText(QRect(left, top, width, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      sizeMetrics.elidedText(m_fileSizes.value(media.id, QStringLiteral(" ")), Qt::ElideRight, width));
    top += sizeMetrics.height() + textSpacing;

    bool isCaption = false;
    const QString detail = detailText(media, &isCaption);
    const QFont detailFont = isCaption ? captionFont() : descriptionFont();
    const QFontMetrics detailMetrics(detailFont);
    painter->setFont(detailFont);
    painter->setPen(Theme::text(option.palette));
    // One line: a line break in the text would otherwise start a second one.
    const QString oneLine = QString(detail).replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->drawText(QRect(left, top, width, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(oneLine, Qt::ElideRight, width));

    const QRect trash = deleteRect(content).adjusted(trashPadding, trashPadding, -trashPadding, -trashPadding);
    const QColor trashColor = isDeleteHovered(row) ? Theme::red(option.palette) : Theme::secondaryText(option.palette);
    trashIcon(trashColor).paint(painter, trash);
    painter->restore();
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
    if (deleteRect(content).contains(position))
        emit deleteRequested(media.id);
    else
        MediaGridView::contentClicked(content, position, media, row);
}

void MediaCardGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    const int row = index.isValid() && deleteButtonRect(index.row()).contains(position) ? index.row() : -1;
    setHoveredDeleteRow(row);
    if (row >= 0)
        setToolTip(tr("Delete"));
    else
        setToolTip({});
    MediaGridView::mouseMoveEvent(event);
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
    for (int changed : {previous, row}) {
        if (changed >= 0)
            viewport()->update(contentRect(changed));
    }
}

void MediaCardGridView::requestFileSize(const Media &media)
{
    m_sizeRequested.insert(media.id);
    const qint64 id = media.id;
    QPointer<MediaCardGridView> self(this);
    [](QPointer<MediaCardGridView> self, Media media, qint64 id) -> QCoro::Task<> {
        const std::optional<QString> size = co_await MediaFileSize::fetch(imageNetworkAccessManager(), media);
        if (!self || !size)
            co_return;
        self->m_fileSizes.insert(id, *size);
        const int row = self->gridModel()->rowOf(id);
        if (row >= 0)
            self->viewport()->update(self->contentRect(row));
    }(self, media, id);
}
