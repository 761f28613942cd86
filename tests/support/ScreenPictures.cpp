/*
 * Renders widgets to pixmaps once their pending layout work is done and writes them to the
 * artifacts folder under the working directory.
 */
#include "support/ScreenPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// What the user would see: the layouts a change just asked for are done first.
void settleLayouts()
{
    // Laying out one widget can post a new request for its parent, so a single pass may not be
    // enough; five rounds keep the work bounded.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

bool write(const QPixmap &picture, const QString &name)
{
    QDir().mkpath(QStringLiteral("artifacts"));
    return picture.save(QDir(QStringLiteral("artifacts")).filePath(name));
}

} // namespace

bool ScreenPictures::save(QWidget &view, const QString &name)
{
    settleLayouts();
    return write(view.grab(), name);
}

bool ScreenPictures::saveWithDialog(QWidget &view, QWidget &dialog, const QString &name)
{
    settleLayouts();
    QPixmap picture = view.grab();
    const QPixmap over = dialog.grab();
    QPainter painter(&picture);
    const QSizeF viewSize = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QSizeF overSize = QSizeF(over.size()) / over.devicePixelRatio();
    // In logical units, as the painter uses: a 400x300 dialog on an 800x600 view lands at (200,
    // 100), centred across with a third of the spare height above it.
    const QPointF corner((viewSize.width() - overSize.width()) / 2, (viewSize.height() - overSize.height()) / 3);
    painter.fillRect(QRectF(corner, overSize).adjusted(-1, -1, 1, 1), dialog.palette().color(QPalette::Mid));
    painter.drawPixmap(corner, over);
    painter.end();
    return write(picture, name);
}
