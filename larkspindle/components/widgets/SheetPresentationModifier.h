#pragma once

#include <QList>
#include <QSize>

class QDialog;
class QWidget;

enum class SheetDetent { Medium, Large };

// Presentation of a sheet: a window-modal dialog over its parent window,
// sized from it. Large is the parent's size less a margin, never smaller than
// a minimum at which a sheet's content still fits. Every sheet opens at the
// Large size; one that also allows Medium may be made as short as half of it
// (again not below a minimum), while a Large-only sheet cannot be made shorter.
class SheetPresentationModifier
{
public:
    static void apply(QDialog *sheet, const QList<SheetDetent> &detents);

    static QSize largeSize(const QWidget *parentWindow);
    static int mediumHeight(const QWidget *parentWindow);
};
