#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QWidget;

// The texts a widget paints, each with the font and pen colour it is painted
// in, as a paint engine receives them: what reaches the screen, not what the
// widget was told.
struct PaintedText
{
    QString text;
    QFont font;
    QColor color;
};

QList<PaintedText> paintedTexts(QWidget &widget);
