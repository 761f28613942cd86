#pragma once

#include <QString>

#include <optional>

// Number fields typed as text. A field's text is read whole, in the C locale
// (a point as decimal separator, no grouping); blanks around the number, as a
// pasted one often brings, are not part of it.
namespace NumberText {

// The number a text spells with an optional sign and exponent, as the C
// library reads it, blanks around it aside; none for a text of blanks alone,
// anything else left over after the number, and infinity or not-a-number.
std::optional<double> finiteDecimal(const QString &text);

// An optional sign followed by one or more digits 0 to 9 and nothing else
// but blanks around them, within the 64-bit range; none otherwise.
std::optional<qint64> integer(const QString &text);

// A field where empty means "none": valid when empty (or blank) or when it converts.
inline bool isEmptyOrDecimal(const QString &text) { return text.trimmed().isEmpty() || finiteDecimal(text).has_value(); }
inline bool isEmptyOrInteger(const QString &text) { return text.trimmed().isEmpty() || integer(text).has_value(); }

} // namespace NumberText
