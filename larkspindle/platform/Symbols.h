#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Named symbols (the names the product's screens use, such as "arrow.clockwise"
// or "lock.fill") drawn from our own monochrome SVGs in :/images/. Icons are
// tinted when painted: without a colour they follow the palette's text colour
// (and its disabled and selected variants), so they stay readable in light and
// dark themes. An unknown name gives a neutral placeholder, never a null icon.
namespace Symbols {

QIcon icon(const QString &systemName);
QIcon icon(const QString &systemName, const QColor &color);

// Whether the name has a drawing of its own (unknown names use the placeholder).
bool isKnown(const QString &systemName);

} // namespace Symbols
