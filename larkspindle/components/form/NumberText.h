#pragma once

#include <QString>

#include <optional>

// Number fields typed as text. A field's text is read whole, in the C locale
// (a point as decimal separator, no grouping), never with blanks around it.
namespace NumberText {

// The number a text spells with an optional sign and exponent, as the C
// library reads it; none for the empty text, a leading blank, anything left
// over after the number, and infinity or not-a-number.
std::optional<double> finiteDecimal(const QString &text);

// An optional sign followed by one or more digits 0 to 9 and nothing else,
// within the 64-bit range; none otherwise.
std::optional<qint64> integer(const QString &text);

// A field where empty means "none": valid when empty or when it converts.
inline bool isEmptyOrDecimal(const QString &text) { return text.isEmpty() || finiteDecimal(text).has_value(); }
inline bool isEmptyOrInteger(const QString &text) { return text.isEmpty() || integer(text).has_value(); }

} // namespace NumberText
