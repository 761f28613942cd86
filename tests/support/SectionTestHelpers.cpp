#include "support/SectionTestHelpers.h"

#include "components/form/FormController.h"

#include <QDir>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace SectionTestHelpers {

bool awaitLoad(FormController &form)
{
    QSignalSpy loaded(&form, &FormController::loadFinished);
    return loaded.wait(10000);
}

void clickRow(QListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    return dark;
}

bool savePicture(QWidget &view, const QString &name)
{
    QDir().mkpath(QStringLiteral("artifacts"));
    return view.grab().save(QDir(QStringLiteral("artifacts")).filePath(name));
}

} // namespace SectionTestHelpers
