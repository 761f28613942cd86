/*
 * Draws the symbol on the first show and keeps it; later shows find a pixmap already set and skip
 * the drawing.
 */
#include "components/widgets/SymbolLabel.h"

#include "platform/Symbols.h"

SymbolLabel::SymbolLabel(const QString &systemName, const QColor &color, int side, QWidget *parent)
    : QLabel(parent)
    , m_systemName(systemName)
    , m_color(color)
    , m_side(side)
{
}

void SymbolLabel::showEvent(QShowEvent *event)
{
    if (pixmap().isNull())
        setPixmap(Symbols::icon(m_systemName, m_color).pixmap(m_side, m_side));
    QLabel::showEvent(event);
}
