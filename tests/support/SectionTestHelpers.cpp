/*
 * Drives forms and lists the way a user would and waits, with a time limit, for the loads that
 * follow.
 */
#include "support/SectionTestHelpers.h"
#include "support/ScreenPictures.h"

#include "components/form/FormController.h"

#include <QDir>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace SectionTestHelpers {

bool awaitLoad(FormController &form)
{
    // The spy sees only signals sent from here on, so call this before the load can finish;
    // otherwise it waits 10 seconds and returns false.
    QSignalSpy loaded(&form, &FormController::loadFinished);
    return loaded.wait(10000);
}

void clickRow(QListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

ListColumnBase *columnIn(QWidget *list)
{
    if (!list)
        return nullptr;
    // findChild looks at descendants only, so the widget itself is tried first.
    if (auto *column = qobject_cast<ListColumnBase *>(list))
        return column;
    return list->findChild<ListColumnBase *>();
}

bool showScreen(QWidget &screen, ListColumnBase *column, QSize size)
{
    QSignalSpy finished(column, &ListColumnBase::loadFinished);
    screen.resize(size);
    screen.show();
    return finished.wait(15000);
}

bool savePicture(QWidget &view, const QString &name)
{
    return ScreenPictures::save(view, name);
}

} // namespace SectionTestHelpers
