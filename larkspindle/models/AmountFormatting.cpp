/*
 * Turns amounts into text by two routes: ICU formatters for what the user reads, and std::to_chars
 * for a text independent of locale. The ICU route fetches a formatter by style, sets its currency
 * or fraction digits, and only then formats, because settings stay on the formatter between calls.
 * An absent result means there was no formatter, the code was refused or the text came out
 * unusable. formatsCurrency remembers that outcome per code.
 */
#include "models/AmountFormatting.h"

#include "models/IcuText.h"

#include <QHash>
#include <QLocale>

#include <unicode/numfmt.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

namespace AmountFormatting {

namespace {

// Null when ICU has none for the style.
icu::NumberFormat *numberFormat(UNumberFormatStyle style)
{
    return IcuText::keptFormatter<icu::NumberFormat>(style, [style](const icu::Locale &locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::NumberFormat *format = icu::NumberFormat::createInstance(locale, style, status);
        if (U_FAILURE(status)) {
            // createInstance can fail after returning an object, and nothing else would own it.
            delete format;
            return static_cast<icu::NumberFormat *>(nullptr);
        }
        return format;
    });
}

std::optional<QString> formatted(const icu::NumberFormat &format, double amount)
{
    icu::UnicodeString text;
    format.format(amount, text);
    if (text.isBogus() || text.isEmpty())
        return std::nullopt;
    return IcuText::toQString(text);
}

} // namespace

std::optional<QString> formatCurrency(double amount, const QString &currencyCode)
{
    icu::NumberFormat *format = numberFormat(UNUM_CURRENCY);
    if (!format)
        return std::nullopt;
    // ICU reads the code up to its terminating null; an empty code keeps the generic sign.
    const std::u16string code(reinterpret_cast<const char16_t *>(currencyCode.utf16()), currencyCode.size());
    UErrorCode status = U_ZERO_ERROR;
    // Set on every call, since the formatter may still carry the code of the previous amount.
    format->setCurrency(code.c_str(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return formatted(*format, amount);
}

bool formatsCurrency(double amount, const QString &currencyCode)
{
    // Bypasses the memory below, so a NaN or an infinity never decides the answer for a code.
    if (!std::isfinite(amount))
        return formatCurrency(amount, currencyCode).has_value();
    // Per thread, as the formatters themselves are.
    thread_local QLocale locale;
    thread_local QHash<QString, bool> formats;
    // A new default locale makes the answers stale; the size limit keeps a stream of differing
    // codes from growing the table without end.
    if (locale != QLocale() || formats.size() > 256) {
        locale = QLocale();
        formats.clear();
    }
    auto found = formats.constFind(currencyCode);
    if (found == formats.cend())
        found = formats.insert(currencyCode, formatCurrency(amount, currencyCode).has_value());
    return *found;
}

std::optional<QString> formatDecimal(double amount)
{
    icu::NumberFormat *format = numberFormat(UNUM_DECIMAL);
    if (!format)
        return std::nullopt;
    format->setMinimumFractionDigits(2);
    format->setMaximumFractionDigits(2);
    format->setGroupingUsed(true);
    return formatted(*format, amount);
}

std::optional<QString> format(double amount, const std::optional<QString> &currencyCode)
{
    return currencyCode ? formatCurrency(amount, *currencyCode) : formatDecimal(amount);
}

QString plainNumberText(double amount)
{
    if (std::isnan(amount))
        return QStringLiteral("nan");
    if (std::isinf(amount))
        return amount < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Positional notation between 1e-4 and 1e16, exponent notation outside, as the
    // number's own description reads.
    char buffer[64];
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific);
    const std::string_view text(buffer, scientific.ptr - buffer);
    const std::string_view exponentText = text.substr(text.find('e') + 1);
    int exponent = 0;
    // from_chars accepts a minus but no plus, so the plus of "1e+16" is skipped to read 16.
    std::from_chars(exponentText.data() + (exponentText.front() == '+'), exponentText.data() + exponentText.size(), exponent);
    // 0.0001 has exponent -4 and stays positional; 0.00001 has -5 and is returned as "1e-05".
    if (amount != 0 && (exponent < -4 || exponent >= 16))
        return QString::fromLatin1(text.data(), text.size());

    // Overwrites the buffer that `text` and `exponentText` point into, so neither may be used from
    // here on.
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed);
    QString plain = QString::fromLatin1(buffer, fixed.ptr - buffer);
    if (!plain.contains(QLatin1Char('.')))
        plain += QStringLiteral(".0");
    return plain;
}

} // namespace AmountFormatting
