#include "models/DateTextReader.h"

#include "models/DateFormatting.h"
#include "models/IcuText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <unicode/datefmt.h>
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

// Literal text after `items`, joined to literal text that ends them.
void appendLiteral(Items &items, const QString &text)
{
    if (!items.empty() && items.back().kind == Item::Literal)
        items.back().literal += text;
    else
        items.push_back({Item::Literal, 0, text});
}

// The sections of a Qt display format, in order.
Items itemsOf(const QString &format)
{
    Items items;
    const auto addLiteral = [&items](const QString &text) { appendLiteral(items, text); };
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

// The sections of an ICU pattern, in order; none when it has a section a form's date does not write (an era, a week).
std::optional<Items> itemsOfIcu(const QString &pattern)
{
    Items items;
    const auto addLiteral = [&items](const QString &text) { appendLiteral(items, text); };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString quoted;
            qsizetype j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern.at(j) != u'\'')
                    quoted += pattern.at(j);
                else if (j + 1 < pattern.size() && pattern.at(j + 1) == u'\'')
                    quoted += pattern.at(j++);
                else
                    break;
            }
            addLiteral(quoted);
            i = j + 1;
            continue;
        }
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z')) {
            addLiteral(c);
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < pattern.size() && pattern.at(i + count) == c)
            ++count;
        Item::Kind kind;
        switch (c.unicode()) {
        case u'y': case u'u': kind = Item::Year; break;
        case u'M': case u'L': kind = count >= 3 ? Item::MonthName : Item::Month; break;
        case u'd': kind = Item::Day; break;
        case u'E': kind = Item::DayName; count = count >= 4 ? 4 : 3; break;
        case u'c': case u'e':
            if (count < 3)
                return std::nullopt;
            kind = Item::DayName;
            count = count >= 4 ? 4 : 3;
            break;
        case u'a': case u'b': case u'B': kind = Item::AmPm; break;
        case u'h': case u'K': kind = Item::Hour12; break;
        case u'H': case u'k': kind = Item::Hour24; break;
        case u'm': kind = Item::Minute; break;
        case u's': kind = Item::Second; break;
        default: return std::nullopt;
        }
        items.push_back({kind, count, {}});
        i += count;
    }
    return items;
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

// Items joined, with the literal text where two meet made one.
Items joined(std::initializer_list<const Items *> parts)
{
    Items result;
    for (const Items *part : parts) {
        for (const Item &item : *part) {
            if (item.kind == Item::Literal && !result.empty() && result.back().kind == Item::Literal)
                result.back().literal += item.literal;
            else
                result.push_back(item);
        }
    }
    return result;
}

// The order of the day, the month and the year ("dmy"); a month's name is its month.
QString orderOf(const Items &items)
{
    QString order;
    for (const Item &item : items) {
        if (item.kind == Item::Day)
            order += u'd';
        else if (item.kind == Item::Month || item.kind == Item::MonthName)
            order += u'm';
        else if (item.kind == Item::Year)
            order += u'y';
    }
    return order;
}

bool namesTheMonth(const Items &items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const Item &item) { return item.kind == Item::MonthName; });
}

// A format split where its time begins: the date, the text that joins them,
// and the time with what closes it. None when the time comes first.
struct DateAndTime
{
    Items date;
    QString glue;
    Items time;
};

std::optional<DateAndTime> split(const Items &items)
{
    const auto first = std::find_if(items.cbegin(), items.cend(), [](const Item &item) { return item.isTime(); });
    DateAndTime parts{Items(items.cbegin(), first), {}, Items(first, items.cend())};
    if (std::any_of(parts.time.cbegin(), parts.time.cend(), [](const Item &item) { return item.isDate(); })
        || orderOf(parts.date).size() != 3)
        return std::nullopt;
    if (!parts.time.empty() && !parts.date.empty() && parts.date.back().kind == Item::Literal) {
        const QString date = trimmedGlue(parts.date.back().literal, true);
        parts.glue = parts.date.back().literal.mid(date.size());
        if (date.isEmpty())
            parts.date.pop_back();
        else
            parts.date.back().literal = date;
    }
    return parts;
}

// The date as people end it either way: without the separator it ends in
// ("2027. 02. 14" for "2027. 02. 14."), or with a full stop after it where
// its separator is one ("5. 1. 2027." for "5. 1. 2027").
std::optional<Items> otherEnding(Items date)
{
    if (date.size() < 2)
        return std::nullopt;
    if (date.back().kind == Item::Literal) {
        const QString &end = date.back().literal;
        if (!std::all_of(end.cbegin(), end.cend(), [](QChar c) { return c.isPunct() || c.isSpace(); }))
            return std::nullopt;
        date.pop_back();
        return date;
    }
    if (date[date.size() - 2].kind == Item::Literal && date[date.size() - 2].literal.trimmed() == u'.') {
        date.push_back({Item::Literal, 0, QStringLiteral(".")});
        return date;
    }
    return std::nullopt;
}

QString patternOf(const icu::DateFormat *format)
{
    const auto *simple = dynamic_cast<const icu::SimpleDateFormat *>(format);
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return IcuText::toQString(pattern);
}

// The locale's date in the style (medium: "Apr 12, 2027", long: "April 12,
// 2027"), and the text the locale joins a time to it with (", ", " at ").
struct NamedDate
{
    Items date;
    std::optional<QString> glue;
};

std::optional<NamedDate> namedDate(icu::DateFormat::EStyle style, const icu::Locale &where)
{
    const std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(style, where));
    const std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    const std::unique_ptr<icu::DateFormat> both(
        icu::DateFormat::createDateTimeInstance(style, icu::DateFormat::kShort, where));
    std::optional<Items> items = itemsOfIcu(patternOf(date.get()));
    if (!items || orderOf(*items).size() != 3)
        return std::nullopt;
    NamedDate result{*items, std::nullopt};
    const QString datePattern = patternOf(date.get()), timePattern = patternOf(time.get()),
                  bothPattern = patternOf(both.get());
    if (!datePattern.isEmpty() && !timePattern.isEmpty() && bothPattern.startsWith(datePattern)
        && bothPattern.endsWith(timePattern) && bothPattern.size() > datePattern.size() + timePattern.size()) {
        const std::optional<Items> glue = itemsOfIcu(
            bothPattern.mid(datePattern.size(), bothPattern.size() - datePattern.size() - timePattern.size()));
        if (glue && glue->size() == 1 && glue->front().kind == Item::Literal)
            result.glue = glue->front().literal;
    }
    return result;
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
        // The sections the pattern reads as numbers, in order.
        std::vector<Item::Kind> numbers;
        // The field's own order: a year of other than two digits or four is told as such.
        bool ownOrder = false;
        // A year that tells the order by its four digits (ISO 8601).
        bool fourDigitYear = false;
    };
    std::vector<Pattern> patterns;
    // AM and PM as the locale writes them, and loosely (no case, no points, no spaces).
    QList<QPair<QString, QString>> dayPeriods;
};

namespace {

// What was typed, as a refusal quotes it: on one line, and no longer than a line of dates.
QString quoted(const QString &typed)
{
    constexpr qsizetype Longest = 40;
    QString text = typed.simplified();
    if (text.size() > Longest) {
        qsizetype cut = Longest - 1;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + u'…';
    }
    return text;
}

// A sentence that ends in an example ending in its own full stop ("2027. 01. 05.") ends with that one.
QString sentence(QString text)
{
    if (text.endsWith(QLatin1String("..")))
        text.chop(1);
    return text;
}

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

    const icu::Locale where = IcuText::locale(locale);
    // The ways of writing a date this field reads, in order: the first that reads the text whole is taken.
    struct Way
    {
        Items items;
        bool ownOrder = false;
        bool fourDigitYear = false;
    };
    std::vector<Way> ways;
    if (const std::optional<DateAndTime> parts = split(shown)) {
        // The time as shown, on the other clock, and each without its seconds.
        std::vector<Items> times;
        if (!parts->time.empty()) {
            times.push_back(parts->time);
            if (std::optional<Items> other = otherClock(parts->time))
                times.push_back(*other);
            const std::size_t withSeconds = times.size();
            for (std::size_t i = 0; i < withSeconds; ++i) {
                if (std::optional<Items> shorter = withoutSeconds(times[i]))
                    times.push_back(*shorter);
            }
        }
        struct Date
        {
            Items items;
            QStringList glues;
            bool ownOrder = false;
            bool fourDigitYear = false;
        };
        const QString glue = parts->glue.isEmpty() ? QStringLiteral(" ") : parts->glue;
        std::vector<Date> dates{{parts->date, {glue}, true}};
        if (std::optional<Items> ending = otherEnding(parts->date))
            dates.push_back({*ending, {glue}, true});
        // ISO 8601 in every locale: its four-digit year first tells it from the locale's own order.
        dates.push_back({itemsOf(QStringLiteral("yyyy-MM-dd")), {QStringLiteral(" "), QStringLiteral("T")}, false, true});
        // A year first is read with slashes too: no locale writes the day before the month after it.
        if (orderOf(parts->date) == QLatin1String("ymd") && !namesTheMonth(parts->date))
            dates.push_back({itemsOf(QStringLiteral("yyyy/MM/dd")), {glue}, false, true});
        // The locale's medium and long dates (month names, or numbers in the field's own order).
        for (const icu::DateFormat::EStyle style : {icu::DateFormat::kMedium, icu::DateFormat::kLong}) {
            const std::optional<NamedDate> named = namedDate(style, where);
            if (!named || (!namesTheMonth(named->date) && orderOf(named->date) != orderOf(parts->date)))
                continue;
            QStringList glues{glue};
            if (named->glue && !glues.contains(*named->glue))
                glues.append(*named->glue);
            dates.push_back({named->date, glues});
            if (std::optional<Items> ending = otherEnding(named->date))
                dates.push_back({*ending, glues});
        }
        for (const Date &date : dates) {
            for (const Items &time : times) {
                for (const QString &between : date.glues) {
                    const Items glueItems{{Item::Literal, 0, between}};
                    ways.push_back({joined({&date.items, &glueItems, &time}), date.ownOrder, date.fourDigitYear});
                }
            }
            ways.push_back({date.items, date.ownOrder, date.fourDigitYear});
        }
        // ISO 8601 with its own time (19:30), also where the locale writes times otherwise (19.30).
        if (!parts->time.empty()) {
            const Items isoDate = itemsOf(QStringLiteral("yyyy-MM-dd")), isoTime = itemsOf(QStringLiteral("HH:mm"));
            for (const QString &between : {QStringLiteral(" "), QStringLiteral("T")}) {
                const Items glueItems{{Item::Literal, 0, between}};
                ways.push_back({joined({&isoDate, &glueItems, &isoTime}), false, true});
            }
        }
    } else {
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
        for (Items &items : variants)
            ways.push_back({std::move(items), true, false});
    }

    QStringList made;
    for (const Way &way : ways) {
        const QString pattern = icuPattern(way.items);
        if (made.contains(pattern))
            continue;
        made.append(pattern);
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(IcuText::view(pattern), where, status);
        if (U_FAILURE(status))
            continue;
        // Lenient only about spaces. The strict calendar below keeps the rest
        // strict: ICU takes a format as lenient only with a lenient calendar,
        // so no day that does not exist, no number where a month's name
        // stands and no word half typed is read; a number past its last
        // (day 32, minute 61) is read, to be refused as no such date.
        format->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, true, status);
        format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, true, status);
        // Wall time as typed: a zone without transitions.
        auto *calendar = new icu::GregorianCalendar(icu::TimeZone::createTimeZone("Etc/UTC"), where, status);
        calendar->setLenient(false);
        format->adoptCalendar(calendar);
        if (U_FAILURE(status))
            continue;
        DateTextReaderPatterns::Pattern entry;
        entry.format = std::move(format);
        entry.hasTime = std::any_of(way.items.cbegin(), way.items.cend(), [](const Item &item) { return item.isTime(); });
        for (const Item &item : way.items) {
            if (item.isNumber())
                entry.numbers.push_back(item.kind);
        }
        entry.ownOrder = way.ownOrder;
        entry.fourDigitYear = way.fourDigitYear;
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

DateTextReader::Result DateTextReader::read(const QString &typed, const QString &example, const QDate &today) const
{
    const QString text = normalized(typed.trimmed());
    if (text.isEmpty())
        return {std::nullopt, sentence(tr("The field is empty. Type a date, such as %1.").arg(example))};
    const icu::UnicodeString icuText = IcuText::view(text);
    // Wall time, as the patterns' calendar reads it: the window starts as its first day does.
    const UDate windowStart =
        double(QDateTime(DateFormatting::twoDigitYearStart(today), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    const QList<int> runs = digitRuns(text);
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
        const int year = calendar->get(UCAL_YEAR, status);
        const int month = calendar->get(UCAL_MONTH, status) + 1;
        const int day = calendar->get(UCAL_DATE, status);
        const int hour = calendar->get(UCAL_HOUR_OF_DAY, status);
        const int minute = calendar->get(UCAL_MINUTE, status);
        const int second = calendar->get(UCAL_SECOND, status);
        if (U_FAILURE(status) || era != 1) {
            noSuchDay = true;
            continue;
        }
        // The digits of each number, where the text's runs of digits are the pattern's numbers.
        std::optional<int> yearDigits;
        if (runs.size() == qsizetype(pattern.numbers.size())) {
            bool fits = true;
            for (std::size_t i = 0; i < pattern.numbers.size(); ++i) {
                if (pattern.numbers[i] == Item::Year)
                    yearDigits = runs.at(qsizetype(i));
                // A day, a month, an hour, a minute or a second has two digits at most ("9:005" is not 9:05).
                else if (pattern.numbers[i] != Item::Fraction && runs.at(qsizetype(i)) > 2)
                    fits = false;
                // A minute or a second has two ("9:5" is a half-typed 9:50 as much as 9:05).
                else if ((pattern.numbers[i] == Item::Minute || pattern.numbers[i] == Item::Second)
                         && runs.at(qsizetype(i)) != 2)
                    fits = false;
            }
            if (!fits || (pattern.fourDigitYear && yearDigits != 4))
                continue;
        }
        if (yearDigits && *yearDigits != 2 && *yearDigits != 4) {
            if (!pattern.ownOrder)
                continue;
            return {std::nullopt,
                    *yearDigits == 1
                        ? tr("The year in “%1” has one digit. Type it with two digits or four.").arg(quoted(typed))
                        : tr("The year in “%1” has %2 digits. Type it with two digits or four.")
                              .arg(quoted(typed), QString::number(*yearDigits))};
        }
        Reading reading{QDate(year, month, day), std::nullopt};
        if (pattern.hasTime)
            reading.time = QTime(hour, minute, m_showsSeconds ? second : 0);
        if (!reading.date.isValid() || (reading.time && !reading.time->isValid()))
            continue;
        return {reading, {}};
    }
    if (noSuchDay)
        return {std::nullopt, m_showsTime ? tr("There is no such date and time as “%1”.").arg(quoted(typed))
                                          : tr("There is no such date as “%1”.").arg(quoted(typed))};
    return {std::nullopt,
            sentence(m_showsTime
                         ? tr("“%1” is not a date and time this field can read. Type it as the field shows "
                              "one, such as %2.")
                               .arg(quoted(typed), example)
                         : tr("“%1” is not a date this field can read. Type it as the field shows one, such as %2.")
                               .arg(quoted(typed), example))};
}

QString DateTextReader::quoted(const QString &typed)
{
    return ::quoted(typed);
}
