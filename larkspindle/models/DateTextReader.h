#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>

struct DateTextReaderPatterns;

// Reads a date, or a date and time, typed as text the way people of a locale
// write it, with ICU's date parsing in the locale's own patterns. The field's
// display format (a Qt format) names the order of the sections; the text may
// vary as people write it: a two- or four-digit year, with or without leading
// zeros, the 12- or the 24-hour clock, am/pm in either case and with dots,
// separators with or without their spaces, the time (or its seconds) left out,
// the date's last separator left out or a full stop added after it. It also
// reads ISO 8601 (2027-04-12, 2027-04-12 19:30) in any locale, the locale's
// medium and long dates (month names, long or short), and where the field
// writes the year first, the date with slashes (2027/04/12). Text in another
// order than these, with three digits where a day, a month, an hour or a
// minute stands, one where a minute stands (a minute half typed), or naming a
// day that does not exist (31 April, month 13), is refused, never read as
// another date.
class DateTextReader
{
public:
    struct Reading
    {
        QDate date;
        // The time typed; none when the text left it out.
        std::optional<QTime> time;
    };
    // Either the reading or why the text could not be read (quoting it).
    struct Result
    {
        std::optional<Reading> reading;
        QString refusal;
    };

    DateTextReader(const QLocale &locale, const QString &displayFormat);
    ~DateTextReader();
    DateTextReader(DateTextReader &&) noexcept;
    DateTextReader &operator=(DateTextReader &&) noexcept;

    bool showsTime() const { return m_showsTime; }
    bool showsSeconds() const { return m_showsSeconds; }

    // `example` is how the field shows a date (for the words of a refusal);
    // a two-digit year is read in the window of DateFormatting::twoDigitYearStart(today),
    // the one in which a field shows a year with two digits.
    Result read(const QString &text, const QString &example, const QDate &today = QDate::currentDate()) const;

    // What was typed as a refusal quotes it: on one line, and no longer than a line of dates.
    static QString quoted(const QString &typed);

private:
    QString normalized(const QString &text) const;

    std::unique_ptr<DateTextReaderPatterns> m_patterns;
    bool m_showsTime = false;
    bool m_showsSeconds = false;
};
