#pragma once

#include <QList>
#include <QSize>

class QDialog;
class QWidget;

enum class SheetDetent { Medium, Large };

// Presentation of a sheet: a window-modal dialog over its parent window,
// sized from it. Large is the parent's size less a margin; a sheet that also
// allows Medium opens at half that height and may be resized up to Large,
// while a Large-only sheet cannot be made shorter.
class SheetPresentationModifier
{
public:
    static void apply(QDialog *sheet, const QList<SheetDetent> &detents);

    static QSize largeSize(const QWidget *parentWindow);
    static int mediumHeight(const QWidget *parentWindow);
};
