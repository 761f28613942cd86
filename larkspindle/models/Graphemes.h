#pragma once

// Text lengths as users count them: extended grapheme clusters, so a flag, an
// accented letter or an emoji family is one character.

#include <QString>

namespace Graphemes {

qsizetype count(const QString &text);

// The first `length` characters of the text, or the whole text when it is shorter.
QString prefix(const QString &text, qsizetype length);

} // namespace Graphemes
