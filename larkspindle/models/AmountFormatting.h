#pragma once

// Money amounts in the user's current locale: in the currency style of an ISO 4217
// code handed over exactly as stored, or without a code as a decimal number with
// exactly two fraction digits. Rounding is half to even.

#include <QString>

#include <optional>

namespace AmountFormatting {

// Currency style for a code, else the two-decimal style; absent when the formatter
// cannot format the amount (a code ICU refuses, such as one not three letters long).
std::optional<QString> format(double amount, const std::optional<QString> &currencyCode);

// Currency style only.
std::optional<QString> formatCurrency(double amount, const QString &currencyCode);

// Whether formatCurrency gives a text, without formatting every amount: a
// formatter refuses a code whatever the amount, so each code is tried once
// (per locale); amounts that are not finite are always formatted.
bool formatsCurrency(double amount, const QString &currencyCode);

// Decimal style with two fraction digits and the locale's grouping.
std::optional<QString> formatDecimal(double amount);

// The shortest text that reads back as the same number, ".0" added to whole numbers:
// 12.5 gives "12.5", 10 gives "10.0".
QString plainNumberText(double amount);

} // namespace AmountFormatting
