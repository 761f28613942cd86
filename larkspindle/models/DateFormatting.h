#pragma once

// Dates travel as ISO 8601 internet date-time text (RFC 3339): 2024-05-01T09:30:00Z,
// or with fractional seconds 2024-05-01T09:30:00.250Z, or with an offset such as
// +00:00 as the database writes them. Text without a time or without a zone is not a
// date. Display text follows the user's locale and time zone; written text is UTC.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace DateFormatting {

enum class Fraction { Required, Forbidden };

// One of the two variants: with fractional seconds (any number of digits) or without.
std::optional<QDateTime> parseISO8601(const QString &text, Fraction fraction);

// With fractional seconds, failing that without them; the moment in UTC.
std::optional<QDateTime> parseStoredDate(const QString &text);

// Medium date style with no time, in the locale of the user's formats (the
// one the date fields use: fieldLocale()) and time zone; the text as given
// when it holds no date.
QString displayDate(const QString &storedText);

// Medium date style with the short time style; the text as given when it holds no date.
QString displayDateTime(const QString &storedText);

// The locale a date field shows and reads its dates in. Qt's system locale
// takes the formats and words of dates (AM/PM, month names) from LC_TIME but
// names the language of LANG, which ICU would read in: a field takes the
// LC_TIME locale whole (LC_ALL first, LANG where neither is set), so that what
// it shows is what it reads. A default locale the application set stands.
QLocale fieldLocale();

// The locale's short date and time as a field shows it: hours and minutes, never seconds.
QString fieldDateTimeFormat(const QLocale &locale);

// Two digits of a year are read as the year in the hundred years from 80
// years before `today` (ICU's own window): from this day on.
QDate twoDigitYearStart(const QDate &today = QDate::currentDate());
// Whether the two digits of the date's year, read on `today`, name its year.
bool twoDigitYearNames(const QDate &date, const QDate &today = QDate::currentDate());
// A field's format (a Qt format) as it shows `date`: with all the year's
// digits where its two would name another year, so that what the field shows
// reads back as the date it holds.
QString formatShowing(const QString &format, const QDate &date, const QDate &today = QDate::currentDate());

// The moment in UTC: 2024-05-01T09:30:00Z; empty for an invalid one.
QString isoText(const QDateTime &moment);

// The moment in UTC with milliseconds: 2024-05-01T09:30:00.250Z; empty for an invalid one.
QString isoTextWithFractionalSeconds(const QDateTime &moment);

} // namespace DateFormatting

// The display text of a stored date-time (an event's start or end), date and time.
QString formatDisplayDate(const QString &storedText);
