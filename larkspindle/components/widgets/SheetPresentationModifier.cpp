/*
 * Sizes a dialog from its parent window and limits the heights the user may drag it to. apply()
 * reads the parent's size once, so a later resize of the parent does not reach the sheet.
 */
#include "components/widgets/SheetPresentationModifier.h"

#include <QDialog>
#include <QWidget>

namespace {
constexpr int parentMargin = 40;
constexpr QSize minimumLarge(520, 480);
constexpr QSize withoutParent(800, 600);
constexpr int minimumMedium = 360;
}

QSize SheetPresentationModifier::largeSize(const QWidget *parentWindow)
{
    if (!parentWindow)
        return withoutParent;
    const QSize parent = parentWindow->window()->size();
    // A 1000 x 700 parent gives 920 x 620; a 500 x 400 one gives 420 x 320, raised to 520 x 480.
    return QSize(parent.width() - 2 * parentMargin, parent.height() - 2 * parentMargin)
        .expandedTo(minimumLarge);
}

int SheetPresentationModifier::mediumHeight(const QWidget *parentWindow)
{
    // A large height of 620 halves to 310 and is raised to 360.
    return qMax(minimumMedium, largeSize(parentWindow).height() / 2);
}

void SheetPresentationModifier::apply(QDialog *sheet, const QList<SheetDetent> &detents)
{
    sheet->setWindowModality(Qt::WindowModal);
    const QWidget *parent = sheet->parentWidget();
    const QSize large = largeSize(parent);
    const bool medium = detents.contains(SheetDetent::Medium);
    const bool onlyMedium = medium && !detents.contains(SheetDetent::Large);
    const int lowest = medium ? mediumHeight(parent) : large.height();
    // Equal limits fix the height, as with a single detent or an empty list, which counts as
    // Large.
    const int highest = onlyMedium ? lowest : large.height();
    sheet->setMinimumHeight(lowest);
    sheet->setMaximumHeight(highest);
    sheet->setMinimumWidth(minimumLarge.width());
    sheet->resize(large.width(), highest);
}
