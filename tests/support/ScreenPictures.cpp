#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QPalette ScreenPictures::darkPalette()
{
    return ::darkPalette();
}

bool ScreenPictures::save(QWidget &view, const QString &name)
{
    QDir().mkpath(QStringLiteral("artifacts"));
    return view.grab().save(QDir(QStringLiteral("artifacts")).filePath(name));
}
