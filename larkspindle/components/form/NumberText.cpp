/*
 * Turns the trimmed text of a field into a double or a 64-bit integer, or into no value when part
 * of the text does not belong to the number.
 */
#include "components/form/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

locale_t cLocale()
{
    // Made once, on first use, and kept; passed to strtod_l, it keeps a decimal comma of the
    // process locale out of the reading.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

std::optional<double> NumberText::finiteDecimal(const QString &spaced)
{
    const QString text = spaced.trimmed();
    // Anything beyond ASCII cannot be part of a C-locale number.
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // "1.5x" stops short of the end and "1e999" becomes infinity; both give none.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> NumberText::integer(const QString &spaced)
{
    const QString text = spaced.trimmed();
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Only digits are left after the sign, so a failure here means out of range, as for
    // 9223372036854775808.
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
