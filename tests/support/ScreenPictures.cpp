#include "support/ScreenPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

bool ScreenPictures::save(QWidget &view, const QString &name)
{
    // What the user would see: the layouts a change just asked for are done first.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QDir().mkpath(QStringLiteral("artifacts"));
    return view.grab().save(QDir(QStringLiteral("artifacts")).filePath(name));
}
