/*
 * Paints a drop target and turns a drop into one of two signals: the paths of local files, or else
 * raw image bytes. Entering with usable data sets the highlight, and leaving or dropping clears
 * it. The highlight and the has-files flag together choose the prompt, which is both the painted
 * text and the accessible name, so the setters refresh both. Clicks get no handling here beyond
 * the button's own clicked signal.
 */
#include "components/media/upload/MediaUploadDropZone.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

constexpr int zoneHeight = 100;
constexpr qreal cornerRadius = 8;
constexpr int iconTextSpacing = 12;

QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    // Web addresses are left out, so a picture dragged with only such a link is taken from its
    // image data.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// The bytes of the first image format the drag offers; an image only known to
// this process in decoded form is written out as PNG.
QByteArray imageBytes(const QMimeData *mime)
{
    for (const QString &format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = mime->data(format);
        // A format may be listed yet deliver nothing, so an empty one is passed over for the next.
        if (!bytes.isEmpty())
            return bytes;
    }
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // A variant without an image converts to a null QImage, which ends in the empty result
        // below.
        if (!image.isNull() && image.save(&buffer, "PNG"))
            return buffer.data();
    }
    return {};
}

} // namespace

MediaUploadDropZone::MediaUploadDropZone(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("uploadDropZone"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // With the fixed policy the height stays at the hint's 100, while the width may grow past 320.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(prompt());
}

void MediaUploadDropZone::setHasFiles(bool hasFiles)
{
    if (m_hasFiles == hasFiles)
        return;
    m_hasFiles = hasFiles;
    setAccessibleName(prompt());
    update();
}

QString MediaUploadDropZone::prompt() const
{
    if (m_dropTargeted)
        return tr("Drop images here");
    return m_hasFiles ? tr("Click or drag to add more") : tr("Click or drag images here");
}

QSize MediaUploadDropZone::sizeHint() const
{
    return QSize(320, zoneHeight);
}

QSize MediaUploadDropZone::minimumSizeHint() const
{
    return QSize(160, zoneHeight);
}

void MediaUploadDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent outline is 2 wide and centred on the path, so a margin of 1 keeps its outer half
    // inside the widget.
    const QRectF zone = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(zone, cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::withAlpha(Theme::gray(palette()), 0.1));
    if (m_dropTargeted) {
        painter.fillPath(shape, Theme::withAlpha(Theme::accent(palette()), 0.1));
        painter.setPen(QPen(Theme::accent(palette()), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withAlpha(Theme::accent(palette()), 0.6), 1, Qt::DotLine));
        painter.drawPath(shape);
    }

    const QFont font = Theme::font(Theme::TextStyle::Subheadline);
    const int textHeight = QFontMetrics(font).height();
    const int symbolSide = MediaUploadDropZone::symbolSide();
    // Symbol, gap and text are centred as one block: with a symbol of 30 and text of 18, top is
    // (100 - 30 - 12 - 18) / 2 = 20.
    const int top = (height() - symbolSide - iconTextSpacing - textHeight) / 2;
    const QRect iconRect((width() - symbolSide) / 2, top, symbolSide, symbolSide);
    Symbols::icon(QStringLiteral("photo.badge.plus"), Theme::secondaryText(palette()))
        .paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    painter.setFont(font);
    painter.setPen(m_dropTargeted ? Theme::accent(palette()) : Theme::secondaryText(palette()));
    // QRect::bottom is the last row inside the rectangle, hence the + 1: in that example 49 + 1 +
    // 12 puts the text at 62.
    const QRect textRect(0, iconRect.bottom() + 1 + iconTextSpacing, width(), textHeight);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, prompt());
}

int MediaUploadDropZone::symbolSide()
{
    // The symbol at the size of the large title's text.
    return QFontInfo(Theme::font(Theme::TextStyle::LargeTitle)).pixelSize();
}

bool MediaUploadDropZone::carriesUsableData(const QMimeData *mime)
{
    if (!localFiles(mime).isEmpty() || mime->hasImage())
        return true;
    // Formats are judged by name alone, without fetching their data, so an accepted drag may still
    // yield nothing when dropped.
    for (const QString &format : mime->formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

void MediaUploadDropZone::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    setAccessibleName(prompt());
    update();
}

void MediaUploadDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesUsableData(event->mimeData()))
        return;
    // Qt delivers the drop only to a widget that accepted the drag.
    event->acceptProposedAction();
    setDropTargeted(true);
}

void MediaUploadDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void MediaUploadDropZone::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the highlight is cleared here, before the signals, and
    // their receivers find isDropTargeted false.
    setDropTargeted(false);
    // Files win over image data: a drag from a file manager may carry both.
    const QMimeData *mime = event->mimeData();
    const QStringList paths = localFiles(mime);
    if (!paths.isEmpty()) {
        emit filesDropped(paths);
    } else {
        const QByteArray bytes = imageBytes(mime);
        if (!bytes.isEmpty())
            emit imageDataDropped(bytes);
    }
    // A drop is taken even when nothing in it turns out to be usable.
    event->acceptProposedAction();
}
