/*
 * Reads stored ISO 8601 text into UTC moments, shows them through ICU in the user's locale, and
 * writes moments back as UTC text. Display runs from parseStoredDate through a formatter kept per
 * time style, and falls back to the stored text if either step yields nothing. Another group of
 * functions prepares Qt formats for date fields, dropping seconds and widening years that two
 * digits would misname. Both sides take their locale from fieldLocale(), so they agree.
 */
#include "models/DateFormatting.h"

#include "models/IcuText.h"

#include <unicode/datefmt.h>

#include <memory>

namespace DateFormatting {

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, qsizetype count)
{
    // Text that ends too early reads as -1 too, so callers need no length check of their own.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype pos, char16_t expected)
{
    return pos < text.size() && text[pos].unicode() == expected;
}

// The ICU locale of the user's formats, as the date fields have them.
const icu::Locale &displayLocale()
{
    // Both start as the C locale, so the pair matches before the first comparison. The ICU locale
    // is converted again only when the field locale changes.
    thread_local QLocale kept = QLocale::c();
    thread_local icu::Locale keptIcu = IcuText::locale(QLocale::c());
    const QLocale locale = fieldLocale();
    if (locale != kept) {
        kept = locale;
        keptIcu = IcuText::locale(locale);
    }
    return keptIcu;
}

icu::DateFormat *formatterFor(icu::DateFormat::EStyle timeStyle)
{
    // The time style tells the kept formatters apart; kNone stands for a date alone.
    return IcuText::keptFormatter<icu::DateFormat>(timeStyle, displayLocale(), [timeStyle](const icu::Locale &locale) {
        return timeStyle == icu::DateFormat::kNone
            ? icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale)
            : icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle, locale);
    });
}

QString icuFormat(const QDateTime &moment, icu::DateFormat::EStyle timeStyle)
{
    icu::DateFormat *format = formatterFor(timeStyle);
    if (!format)
        return {};
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch as Qt does, so the moment needs no zone conversion
    // here.
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return IcuText::toQString(text);
}

QString display(const QString &storedText, icu::DateFormat::EStyle timeStyle)
{
    const std::optional<QDateTime> moment = parseStoredDate(storedText);
    if (!moment)
        return storedText;
    const QString text = icuFormat(*moment, timeStyle);
    return text.isEmpty() ? storedText : text;
}

} // namespace

std::optional<QDateTime> parseISO8601(const QString &text, Fraction fraction)
{
    // yyyy-MM-ddTHH:mm:ss[.f+](Z|±HH:mm)
    const QStringView t(text);
    // Fixed columns: the year at 0, the month at 5, up to the seconds at 17. The separators
    // between them are checked below.
    const int year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const int hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !charAt(t, 4, u'-')
        || !charAt(t, 7, u'-') || !charAt(t, 10, u'T') || !charAt(t, 13, u':') || !charAt(t, 16, u':'))
        return std::nullopt;

    qsizetype pos = 19;
    int milliseconds = 0;
    if (charAt(t, pos, u'.')) {
        if (fraction == Fraction::Forbidden)
            return std::nullopt;
        ++pos;
        const qsizetype start = pos;
        while (pos < t.size() && digits(t, pos, 1) >= 0) {
            // Only the first three digits count and the rest are cut off, not rounded: ".1239"
            // gives 123.
            if (pos - start < 3)
                milliseconds = milliseconds * 10 + digits(t, pos, 1);
            ++pos;
        }
        const qsizetype count = pos - start;
        if (count == 0 || count > 9)
            return std::nullopt;
        // Scales short fractions to milliseconds: ".25" reads as 25 with two digits, so one more
        // round makes it 250.
        for (qsizetype i = count; i < 3; ++i)
            milliseconds *= 10;
    } else if (fraction == Fraction::Required) {
        return std::nullopt;
    }

    int offsetSeconds = 0;
    if (charAt(t, pos, u'Z')) {
        ++pos;
    } else if (charAt(t, pos, u'+') || charAt(t, pos, u'-')) {
        const int sign = charAt(t, pos, u'-') ? -1 : 1;
        const int offsetHours = digits(t, pos + 1, 2), offsetMinutes = digits(t, pos + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || !charAt(t, pos + 3, u':') || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // "-05:30" gives -19800. The offset is subtracted at the end, so 09:30 at +02:00 becomes
        // 07:30 UTC.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Anything after the zone, even a space, makes the whole text no date.
    if (pos != t.size())
        return std::nullopt;

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // The digits alone let through a 30 February or a second 60; QDate and QTime refuse them.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QDateTime> parseStoredDate(const QString &text)
{
    // The two variants exclude each other, so at most one of them accepts a given text.
    if (auto moment = parseISO8601(text, Fraction::Required))
        return moment;
    return parseISO8601(text, Fraction::Forbidden);
}

QString displayDate(const QString &storedText)
{
    return display(storedText, icu::DateFormat::kNone);
}

QString displayDateTime(const QString &storedText)
{
    return display(storedText, icu::DateFormat::kShort);
}

QLocale fieldLocale()
{
    // A default that differs from the system's was set by the application and is kept.
    if (QLocale() != QLocale::system())
        return QLocale();
    // The variables in the order Qt's system locale reads them for dates.
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        // The first variable that is not empty decides, even if a later one names another locale.
        if (!name.isEmpty())
            return QLocale(name);
    }
    return QLocale::c();
}

QDate twoDigitYearStart(const QDate &today)
{
    return today.addYears(-80);
}

bool twoDigitYearNames(const QDate &date, const QDate &today)
{
    const QDate start = twoDigitYearStart(today);
    // The end is exclusive. On 2027-03-10 the window runs from 1947-03-10 to 2047-03-09, so
    // 1947-03-09 is outside: its "47" would read as 2047.
    return date >= start && date < start.addYears(100);
}

QString formatShowing(const QString &format, const QDate &date, const QDate &today)
{
    if (!date.isValid() || twoDigitYearNames(date, today))
        return format;
    QString result;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        // Quoted text is copied whole, so a "yy" inside quotes is not taken for a year. A quote
        // left open runs to the end.
        if (c == u'\'') {
            end = format.indexOf(u'\'', i + 1);
            end = end < 0 ? format.size() : end + 1;
        } else {
            while (end < format.size() && format.at(end) == c)
                ++end;
        }
        // Only a run of exactly two is widened: "dd.MM.yy" becomes "dd.MM.yyyy", while "yyyy"
        // stays as it is.
        result += c == u'y' && end - i == 2 ? QStringLiteral("yyyy") : format.mid(i, end - i);
        i = end;
    }
    return result;
}

QString fieldDateTimeFormat(const QLocale &locale)
{
    // The format's sections and the literal text between them, quotes kept as written.
    struct Part
    {
        QString text;
        QChar section; // none for literal text
    };
    const QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    QList<Part> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            end = format.indexOf(u'\'', i + 1);
            end = end < 0 ? format.size() : end + 1;
        } else if (c.isLetter()) {
            while (end < format.size() && format.at(end) == c)
                ++end;
        }
        const QString text = format.mid(i, end - i);
        // Neighbouring literal pieces merge into one part, so the part before the seconds holds
        // their whole separator. Runs split at each change of letter, so "AP" makes two parts.
        if (c.isLetter())
            parts.append({text, c});
        else if (!parts.isEmpty() && parts.back().section.isNull())
            parts.back().text += text;
        else
            parts.append({text, QChar()});
        i = end;
    }
    // The seconds go with the text before them (":ss"), and a fraction of them after (".zzz").
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i).section != u's')
            continue;
        // In "HH:mm:ss" the ":" before the seconds goes too, leaving "HH:mm"; seconds with no
        // literal text before them go alone.
        qsizetype from = i > 0 && parts.at(i - 1).section.isNull() ? i - 1 : i;
        qsizetype to = i + 1;
        // Takes two more parts, the separator and the fraction, only when both follow the seconds.
        if (to + 1 < parts.size() && parts.at(to).section.isNull() && parts.at(to + 1).section == u'z')
            to += 2;
        parts.remove(from, to - from);
        break;
    }
    QString result;
    for (const Part &part : std::as_const(parts))
        result += part.text;
    return result;
}

// A moment that is none (a local time the clocks skip) has no text: its date
// and time written as UTC would name another moment.
QString isoText(const QDateTime &moment)
{
    // The "Z" is quoted literal text, so it is true only because the moment is converted to UTC
    // first.
    return moment.isValid() ? moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) : QString();
}

QString isoTextWithFractionalSeconds(const QDateTime &moment)
{
    return moment.isValid() ? moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")) : QString();
}

} // namespace DateFormatting

QString formatDisplayDate(const QString &storedText)
{
    return DateFormatting::displayDateTime(storedText);
}
