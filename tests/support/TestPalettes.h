#pragma once

#include <QPalette>
#include <QString>

#include <utility>
#include <vector>

// The palettes the app is checked in: the light one a desktop without its own
// theme gives (Qt's Fusion), a common dark one, and a light one whose pale
// highlight is too faint for white text as it stands.
namespace TestPalettes {

QPalette light();
QPalette dark();
QPalette paleHighlight();

// Name and palette of each of the above.
std::vector<std::pair<QString, QPalette>> all();

} // namespace TestPalettes
