#include "models/DateTextReader.h"

#include "models/IcuText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <vector>

namespace {

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("DateTextReader", text, nullptr, n);
}

// One section of a format, or the literal text between sections.
struct Item
{
    enum Kind { Day, DayName, Month, MonthName, Year, Hour12, Hour24, Minute, Second, Fraction, AmPm, Zone, Literal };
    Kind kind;
    int count = 1;
    QString literal;

    bool isTime() const { return kind >= Hour12 && kind <= Zone; }
    bool isDate() const { return kind <= Year; }
    bool isNumber() const { return kind == Day || kind == Month || kind == Year || (kind >= Hour12 && kind <= Fraction); }
};

using Items = std::vector<Item>;

// The sections of a Qt display format, in order.
Items itemsOf(const QString &format)
{
    Items items;
    const auto addLiteral = [&items](const QString &text) {
        if (!items.empty() && items.back().kind == Item::Literal)
            items.back().literal += text;
        else
            items.push_back({Item::Literal, 0, text});
    };
    const bool twelveHour = format.contains(u'A') || format.contains(u'a');
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            addLiteral(end == i + 1 ? QStringLiteral("'") : format.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        int count = 1;
        while (i + count < format.size() && format.at(i + count) == c)
            ++count;
        Item::Kind kind = Item::Literal;
        switch (c.unicode()) {
        case u'd': kind = count >= 3 ? Item::DayName : Item::Day; break;
        case u'M': kind = count >= 3 ? Item::MonthName : Item::Month; break;
        case u'y': kind = Item::Year; break;
        case u'h': kind = twelveHour ? Item::Hour12 : Item::Hour24; break;
        case u'H': kind = Item::Hour24; break;
        case u'm': kind = Item::Minute; break;
        case u's': kind = Item::Second; break;
        case u'z': kind = Item::Fraction; break;
        case u't': kind = Item::Zone; break;
        case u'A':
        case u'a':
            kind = Item::AmPm;
            count = i + 1 < format.size() && format.at(i + 1) == (c == u'A' ? u'P' : u'p') ? 2 : 1;
            break;
        default:
            break;
        }
        if (kind == Item::Literal)
            addLiteral(format.mid(i, count));
        else
            items.push_back({kind, count, {}});
        i += count;
    }
    return items;
}

QString icuPattern(const Items &items)
{
    QString pattern;
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::Day: pattern += u'd'; break;
        case Item::DayName: pattern += item.count == 3 ? QStringLiteral("EEE") : QStringLiteral("EEEE"); break;
        case Item::Month: pattern += u'M'; break;
        case Item::MonthName: pattern += item.count == 3 ? QStringLiteral("MMM") : QStringLiteral("MMMM"); break;
        case Item::Year: pattern += u'y'; break;
        case Item::Hour12: pattern += u'h'; break;
        case Item::Hour24: pattern += u'H'; break;
        case Item::Minute: pattern += u'm'; break;
        case Item::Second: pattern += u's'; break;
        case Item::Fraction: pattern += u'S'; break;
        case Item::AmPm: pattern += u'a'; break;
        case Item::Zone: pattern += u'z'; break;
        case Item::Literal:
            pattern += u'\'' + QString(item.literal).replace(u'\'', QStringLiteral("''")) + u'\'';
            break;
        }
    }
    return pattern;
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
}

// The text that joins the date and the time, as the date alone ends or begins with it.
QString trimmedGlue(QString text, bool atEnd)
{
    const auto isGlue = [](QChar c) { return c.isSpace() || c == u',' || c == u'،' || c.category() == QChar::Other_Format; };
    if (atEnd) {
        while (!text.isEmpty() && isGlue(text.back()))
            text.chop(1);
    } else {
        while (!text.isEmpty() && isGlue(text.front()))
            text.remove(0, 1);
    }
    return text;
}

// The same format with the other clock: 24 hours instead of 12 and AM/PM, or the other way round.
std::optional<Items> otherClock(Items items)
{
    const auto ampm = std::find_if(items.begin(), items.end(), [](const Item &item) { return item.kind == Item::AmPm; });
    if (ampm != items.end()) {
        std::size_t at = ampm - items.begin();
        items.erase(items.begin() + at);
        // With the space that kept it off the time.
        if (at > 0 && items[at - 1].kind == Item::Literal && isBlank(items[at - 1].literal))
            items.erase(items.begin() + at - 1);
        else if (at < items.size() && items[at].kind == Item::Literal && isBlank(items[at].literal))
            items.erase(items.begin() + at);
        for (Item &item : items) {
            if (item.kind == Item::Hour12)
                item.kind = Item::Hour24;
        }
        return items;
    }
    std::optional<std::size_t> lastTime;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == Item::Hour24)
            items[i].kind = Item::Hour12;
        if (items[i].isTime())
            lastTime = i;
    }
    if (!lastTime)
        return std::nullopt;
    items.insert(items.begin() + *lastTime + 1, {{Item::Literal, 0, QStringLiteral(" ")}, {Item::AmPm, 2, {}}});
    return items;
}

std::optional<Items> withoutSeconds(Items items)
{
    const auto second = std::find_if(items.begin(), items.end(), [](const Item &item) { return item.kind == Item::Second; });
    if (second == items.end())
        return std::nullopt;
    std::size_t at = second - items.begin();
    std::size_t from = at > 0 && items[at - 1].kind == Item::Literal ? at - 1 : at;
    std::size_t to = at + 1;
    // A fraction of the second goes with it.
    if (to + 1 < items.size() && items[to].kind == Item::Literal && items[to + 1].kind == Item::Fraction)
        to += 2;
    items.erase(items.begin() + from, items.begin() + to);
    return items;
}

std::optional<Items> dateOnly(const Items &items)
{
    std::optional<std::size_t> first, last;
    bool hasDate = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        hasDate = hasDate || items[i].isDate();
        if (items[i].isTime()) {
            first = first.value_or(i);
            last = i;
        }
    }
    if (!first || !hasDate)
        return std::nullopt;
    std::size_t end = *last + 1;
    // A literal that closes the time ("Uhr") goes with it.
    if (end + 1 == items.size() && items[end].kind == Item::Literal)
        ++end;
    Items date(items.begin(), items.begin() + *first);
    if (!date.empty() && date.back().kind == Item::Literal) {
        date.back().literal = trimmedGlue(date.back().literal, true);
        if (date.back().literal.isEmpty())
            date.pop_back();
    }
    Items after(items.begin() + end, items.end());
    if (!after.empty() && after.front().kind == Item::Literal) {
        after.front().literal = trimmedGlue(after.front().literal, false);
        if (after.front().literal.isEmpty())
            after.erase(after.begin());
    }
    date.insert(date.end(), after.begin(), after.end());
    return date;
}

icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale(locale.name().toStdString().c_str());
}

// The runs of digits in the text, of any script, by their lengths.
QList<int> digitRuns(const QString &text)
{
    QList<int> runs;
    int length = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            ++length;
        } else if (length > 0) {
            runs.append(length);
            length = 0;
        }
    }
    if (length > 0)
        runs.append(length);
    return runs;
}

} // namespace

struct DateTextReaderPatterns
{
    struct Pattern
    {
        std::unique_ptr<icu::SimpleDateFormat> format;
        bool hasTime = false;
        // Where the year stands among the numbers the pattern reads; -1: none.
        int yearNumber = -1;
        int numbers = 0;
    };
    std::vector<Pattern> patterns;
    // AM and PM as the locale writes them, and loosely (no case, no points, no spaces).
    QList<QPair<QString, QString>> dayPeriods;
};

namespace {

QString loose(const QString &text)
{
    QString result;
    for (const QChar c : text.toCaseFolded()) {
        if (c != u'.' && !c.isSpace())
            result += c;
    }
    return result;
}

} // namespace

DateTextReader::DateTextReader(const QLocale &locale, const QString &displayFormat)
    : m_patterns(std::make_unique<DateTextReaderPatterns>())
{
    const Items shown = itemsOf(displayFormat);
    m_showsTime = std::any_of(shown.cbegin(), shown.cend(), [](const Item &item) { return item.isTime(); });
    m_showsSeconds = std::any_of(shown.cbegin(), shown.cend(), [](const Item &item) { return item.kind == Item::Second; });

    std::vector<Items> variants{shown};
    if (std::optional<Items> other = otherClock(shown))
        variants.push_back(*other);
    const std::size_t withSeconds = variants.size();
    for (std::size_t i = 0; i < withSeconds; ++i) {
        if (std::optional<Items> shorter = withoutSeconds(variants[i]))
            variants.push_back(*shorter);
    }
    if (std::optional<Items> date = dateOnly(shown))
        variants.push_back(*date);

    const icu::Locale where = icuLocale(locale);
    for (const Items &items : variants) {
        UErrorCode status = U_ZERO_ERROR;
        const QString pattern = icuPattern(items);
        auto format = std::make_unique<icu::SimpleDateFormat>(IcuText::view(pattern), where, status);
        if (U_FAILURE(status))
            continue;
        // Strict about sections and their order; lenient only about spaces.
        format->setLenient(false);
        format->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, true, status);
        format->setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
        format->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
        format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, true, status);
        // Wall time as typed: a zone without transitions.
        auto *calendar = new icu::GregorianCalendar(icu::TimeZone::createTimeZone("Etc/UTC"), where, status);
        calendar->setLenient(false);
        format->adoptCalendar(calendar);
        if (U_FAILURE(status))
            continue;
        DateTextReaderPatterns::Pattern entry;
        entry.format = std::move(format);
        entry.hasTime = std::any_of(items.cbegin(), items.cend(), [](const Item &item) { return item.isTime(); });
        for (const Item &item : items) {
            if (item.kind == Item::Year)
                entry.yearNumber = entry.numbers;
            if (item.isNumber())
                ++entry.numbers;
        }
        m_patterns->patterns.push_back(std::move(entry));
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(where, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString *periods = symbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count; ++i) {
            const QString period = IcuText::toQString(periods[i]);
            m_patterns->dayPeriods.append({period, loose(period)});
        }
    }
}

DateTextReader::~DateTextReader() = default;
DateTextReader::DateTextReader(DateTextReader &&) noexcept = default;
DateTextReader &DateTextReader::operator=(DateTextReader &&) noexcept = default;

// AM and PM written as people write them ("am", "a.m.", "A. M.") become the
// locale's own, which ICU reads.
QString DateTextReader::normalized(const QString &text) const
{
    static const QRegularExpression words(QStringLiteral("\\p{L}[\\p{L}.]*(?:\\s+[\\p{L}.]+)*"));
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = words.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        QString word = match.captured();
        const QString key = loose(word);
        for (const auto &[period, periodKey] : std::as_const(m_patterns->dayPeriods)) {
            if (!key.isEmpty() && key == periodKey) {
                word = period;
                break;
            }
        }
        result += word;
        from = match.capturedEnd();
    }
    result += text.mid(from);
    return result;
}

DateTextReader::Result DateTextReader::read(const QString &typed, const QString &example, const QDate &today,
                                           const QDate &held) const
{
    const QString text = normalized(typed.trimmed());
    if (text.isEmpty())
        return {std::nullopt, tr("The field is empty. Type a date, such as %1.").arg(example)};
    const icu::UnicodeString icuText = IcuText::view(text);
    const UDate windowStart =
        double(QDateTime(today.addYears(-50), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    bool noSuchDay = false;
    for (const DateTextReaderPatterns::Pattern &pattern : m_patterns->patterns) {
        UErrorCode status = U_ZERO_ERROR;
        pattern.format->set2DigitYearStart(windowStart, status);
        std::unique_ptr<icu::Calendar> calendar(pattern.format->getCalendar()->clone());
        calendar->clear();
        icu::ParsePosition position(0);
        pattern.format->parse(icuText, *calendar, position);
        if (position.getErrorIndex() >= 0 || position.getIndex() != icuText.length())
            continue;
        const int era = calendar->get(UCAL_ERA, status);
        int year = calendar->get(UCAL_YEAR, status);
        const int month = calendar->get(UCAL_MONTH, status) + 1;
        const int day = calendar->get(UCAL_DATE, status);
        const int hour = calendar->get(UCAL_HOUR_OF_DAY, status);
        const int minute = calendar->get(UCAL_MINUTE, status);
        const int second = calendar->get(UCAL_SECOND, status);
        if (U_FAILURE(status) || era != 1) {
            noSuchDay = true;
            continue;
        }
        const QList<int> runs = digitRuns(text);
        if (pattern.yearNumber >= 0 && runs.size() == pattern.numbers) {
            const int digits = runs.at(pattern.yearNumber);
            if (digits != 2 && digits != 4)
                return {std::nullopt,
                        digits == 1
                            ? tr("The year in “%1” has one digit. Type it with two digits or four.").arg(typed.trimmed())
                            : tr("The year in “%1” has %2 digits. Type it with two digits or four.")
                                  .arg(typed.trimmed(), QString::number(digits))};
            // The two digits the field shows of the year it holds name that year, in its own century.
            if (digits == 2 && held.isValid() && held.year() > 0 && year % 100 == held.year() % 100
                && QDate::isValid(held.year(), month, day))
                year = held.year();
        }
        Reading reading{QDate(year, month, day), std::nullopt};
        if (pattern.hasTime)
            reading.time = QTime(hour, minute, m_showsSeconds ? second : 0);
        if (!reading.date.isValid() || (reading.time && !reading.time->isValid()))
            continue;
        return {reading, {}};
    }
    if (noSuchDay)
        return {std::nullopt, m_showsTime ? tr("There is no such date and time as “%1”.").arg(typed.trimmed())
                                          : tr("There is no such date as “%1”.").arg(typed.trimmed())};
    return {std::nullopt, m_showsTime
                              ? tr("“%1” is not a date and time this field can read. Type it as the field shows "
                                   "one, such as %2.")
                                    .arg(typed.trimmed(), example)
                              : tr("“%1” is not a date this field can read. Type it as the field shows one, such as %2.")
                                    .arg(typed.trimmed(), example)};
}
