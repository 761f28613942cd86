#include "models/DateFormatting.h"
#include "models/DateTextReader.h"
#include "support/LocaleEnvironment.h"

#include <QtTest>

// What a date typed as text reads as, in the field's own format, or that it
// is refused. Wall time only: the zone is the field's business.
class TestDateTextReader : public QObject
{
    Q_OBJECT

private slots:
    void readsTheDateAsWritten_data();
    void readsTheDateAsWritten();
    void refusalsQuoteWhatWasTyped();
    void refusalsEndTheirSentenceOnce_data();
    void refusalsEndTheirSentenceOnce();
    void theFieldReadsItsOwnTextWhereFormatsAndLanguageDiffer_data();
    void theFieldReadsItsOwnTextWhereFormatsAndLanguageDiffer();
    void twoDigitsReadIntoTheirWindow_data();
    void twoDigitsReadIntoTheirWindow();
    void whatAFieldShowsReadsBackAsTheDateItHolds_data();
    void whatAFieldShowsReadsBackAsTheDateItHolds();
};

namespace {

const QDate Today(2026, 12, 17);

// The format of a form's field: "date", "datetime" (as a form shows it: no
// seconds), or "seconds" (the locale's short date and time as it stands).
QString formatOf(const QLocale &locale, const QString &kind)
{
    if (kind == QLatin1String("date"))
        return locale.dateFormat(QLocale::ShortFormat);
    if (kind == QLatin1String("seconds"))
        return locale.dateTimeFormat(QLocale::ShortFormat);
    return DateFormatting::fieldDateTimeFormat(locale);
}

} // namespace

void TestDateTextReader::readsTheDateAsWritten_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // "yyyy-MM-dd HH:mm[:ss]", "yyyy-MM-dd" when the time is left out, or "refused".
    QTest::addColumn<QString>("read");

    const auto row = [](const char *locale, const char *kind, const QString &text, const char *read) {
        QTest::addRow("%s %s \"%s\"", locale, kind, qPrintable(text))
            << QString::fromLatin1(locale) << QString::fromLatin1(kind) << text << QString::fromLatin1(read);
    };
    // As the field shows it, and its variants.
    row("en_US", "datetime", QStringLiteral("1/5/27 9:00 AM"), "2027-01-05 09:00");
    row("en_US", "datetime", QStringLiteral("1/5/2027 9:00 AM"), "2027-01-05 09:00");
    row("en_US", "datetime", QStringLiteral("01/05/2027 09:00 PM"), "2027-01-05 21:00");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:00 am"), "2027-01-05 09:00");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:00 a.m."), "2027-01-05 09:00");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:00 P.M."), "2027-01-05 21:00");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:00pm"), "2027-01-05 21:00");
    row("en_US", "datetime", QStringLiteral("1/5/27 21:30"), "2027-01-05 21:30");
    row("en_US", "datetime", QStringLiteral("1/5/27"), "2027-01-05");
    row("en_US", "datetime", QStringLiteral("  1/5/2027  "), "2027-01-05");
    row("en_US", "date", QStringLiteral("3/1/2027"), "2027-03-01");
    row("en_US", "date", QStringLiteral("3/1/27"), "2027-03-01");
    // A two-digit year is read from 80 years before today to 20 after (twoDigitsReadIntoTheirWindow).
    row("en_US", "date", QStringLiteral("3/1/76"), "1976-03-01");
    row("en_US", "date", QStringLiteral("3/1/99"), "1999-03-01");
    // What cannot be read, or names no day.
    row("en_US", "datetime", QStringLiteral("13/5/27 9:00 AM"), "refused");
    row("en_US", "date", QStringLiteral("4/31/27"), "refused");
    row("en_US", "date", QStringLiteral("2/29/27"), "refused");
    row("en_US", "date", QStringLiteral("2/29/28"), "2028-02-29");
    row("en_US", "datetime", QStringLiteral("1/5/27 13:00 PM"), "refused");
    row("en_US", "datetime", QStringLiteral("1/5/27 25:00"), "refused");
    row("en_US", "date", QStringLiteral("1/5/202"), "refused");
    row("en_US", "date", QStringLiteral("1/5/20277"), "refused");
    row("en_US", "date", QStringLiteral("1/5/7"), "refused");
    row("en_US", "date", QStringLiteral("1/5/27x"), "refused");
    row("en_US", "date", QStringLiteral(""), "refused");
    row("en_US", "date", QStringLiteral("soon"), "refused");
    // Day first.
    row("en_GB", "datetime", QStringLiteral("05/01/27 09:00"), "2027-01-05 09:00");
    row("en_GB", "datetime", QStringLiteral("5/1/2027 9:00"), "2027-01-05 09:00");
    row("en_GB", "datetime", QStringLiteral("14/2/27 19:30"), "2027-02-14 19:30");
    row("en_GB", "datetime", QStringLiteral("14/2/27 7:30 pm"), "2027-02-14 19:30");
    row("en_GB", "datetime", QStringLiteral("2027. 01. 05. 9:00"), "refused");
    row("en_GB", "date", QStringLiteral("31/4/2027"), "refused");
    row("de_DE", "datetime", QStringLiteral("05.01.27 09:00"), "2027-01-05 09:00");
    row("de_DE", "datetime", QStringLiteral("5.1.2027 9:00"), "2027-01-05 09:00");
    row("de_DE", "datetime", QStringLiteral("5. 1. 2027 9:00"), "2027-01-05 09:00");
    row("de_DE", "date", QStringLiteral("5.1.27"), "2027-01-05");
    row("de_DE", "date", QStringLiteral("1/5/2027"), "refused");
    // Separators of two characters, with or without their space.
    row("hu_HU", "datetime", QStringLiteral("2027. 01. 05. 9:00"), "2027-01-05 09:00");
    row("hu_HU", "datetime", QStringLiteral("2027.01.05. 9:00"), "2027-01-05 09:00");
    row("hu_HU", "datetime", QStringLiteral("2027. 1. 5. 9:00"), "2027-01-05 09:00");
    row("hu_HU", "date", QStringLiteral("2027. 01. 05."), "2027-01-05");
    row("hu_HU", "date", QStringLiteral("1/5/2027"), "refused");
    row("sk_SK", "datetime", QStringLiteral("5. 1. 2027 9:00"), "2027-01-05 09:00");
    row("hr_HR", "datetime", QStringLiteral("05. 01. 2027. 09:00"), "2027-01-05 09:00");
    row("ko_KR", "datetime", QStringLiteral("27. 1. 5. 오전 9:00"), "2027-01-05 09:00");
    // Digits of another script, and the field's own text.
    row("ar_EG", "datetime", QStringLiteral("٥‏/١‏/٢٠٢٧ ٩:٠٠ ص"), "2027-01-05 09:00");
    row("ar_EG", "datetime", QStringLiteral("5/1/2027 9:00 م"), "2027-01-05 21:00");
    row("ar_EG", "date", QStringLiteral("٥/١/٢٧"), "2027-01-05");
    row("ar_EG", "date", QStringLiteral("٣١/٤/٢٠٢٧"), "refused");
    // Month names, and seconds shown or left out.
    row("C", "seconds", QStringLiteral("5 Jan 2027 09:00:00"), "2027-01-05 09:00:00");
    row("C", "seconds", QStringLiteral("5 Jan 2027 09:00:17"), "2027-01-05 09:00:17");
    row("C", "seconds", QStringLiteral("5 jan 27 9:00"), "2027-01-05 09:00:00");
    row("C", "seconds", QStringLiteral("5 Jan 2027"), "2027-01-05");
    row("C", "seconds", QStringLiteral("5 Foo 2027"), "refused");
    // A form shows hours and minutes: seconds typed are not a time it shows.
    row("C", "datetime", QStringLiteral("5 Jan 2027 09:00"), "2027-01-05 09:00");
    row("C", "datetime", QStringLiteral("5 Jan 2027 9:00 PM"), "2027-01-05 21:00");
    row("C", "datetime", QStringLiteral("5 Jan 2027 09:00:17"), "refused");
    // Numbers where the month's name stands, in the order of the field's own, or of another.
    row("C", "datetime", QStringLiteral("5 1 2027 09:00"), "refused");
    row("en_US", "date", QStringLiteral("4 12, 2027"), "refused");
    row("en_CA", "datetime", QStringLiteral("2027-01-05 9:00 am"), "2027-01-05 09:00");
    row("en_CA", "datetime", QStringLiteral("2027-01-05 9:00 A.M."), "2027-01-05 09:00");
    // Hungarian dates as people write them: the day without its dot before the
    // time or at the end, ISO, slashes, month names.
    row("hu_HU", "datetime", QStringLiteral("2027.02.14 19:30"), "2027-02-14 19:30");
    row("hu_HU", "datetime", QStringLiteral("2027. 02. 14 19:30"), "2027-02-14 19:30");
    row("hu_HU", "datetime", QStringLiteral("2027. 02. 14. 19:30"), "2027-02-14 19:30");
    row("hu_HU", "datetime", QStringLiteral("2027. 02. 14"), "2027-02-14");
    row("hu_HU", "datetime", QStringLiteral("2027. február 14. 19:30"), "2027-02-14 19:30");
    row("hu_HU", "date", QStringLiteral("2027.04.12"), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("2027-04-12"), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("2027/04/12"), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("2027. április 12."), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("2027. április 12"), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("2027. ápr. 12."), "2027-04-12");
    row("hu_HU", "date", QStringLiteral("12/04/2027"), "refused");
    row("hu_HU", "date", QStringLiteral("27/04/12"), "refused");
    // ISO 8601 in every locale, with a space or a T before the time; its year has four digits.
    row("en_US", "date", QStringLiteral("2027-01-05"), "2027-01-05");
    row("en_US", "datetime", QStringLiteral("2027-04-12 19:30"), "2027-04-12 19:30");
    row("en_US", "datetime", QStringLiteral("2027-04-12T19:30"), "2027-04-12 19:30");
    row("en_US", "datetime", QStringLiteral("2027-04-12 7:30 PM"), "2027-04-12 19:30");
    row("de_DE", "datetime", QStringLiteral("2027-04-12 19:30"), "2027-04-12 19:30");
    row("ko_KR", "date", QStringLiteral("2027-04-12"), "2027-04-12");
    row("ar_EG", "datetime", QStringLiteral("2027-04-12 19:30"), "2027-04-12 19:30");
    row("C", "datetime", QStringLiteral("2027-04-12 19:30"), "2027-04-12 19:30");
    // Its time with a colon also where the locale writes times with a point (19.30).
    row("fi_FI", "datetime", QStringLiteral("2027-04-12 19:30"), "2027-04-12 19:30");
    row("da_DK", "datetime", QStringLiteral("2027-04-12T19:30"), "2027-04-12 19:30");
    row("fi_FI", "datetime", QStringLiteral("2027-04-12 19.30"), "2027-04-12 19:30");
    row("fi_FI", "datetime", QStringLiteral("12.4.2027 19.30"), "2027-04-12 19:30");
    row("en_US", "date", QStringLiteral("27-04-12"), "refused");
    row("en_US", "date", QStringLiteral("2027-13-12"), "refused");
    // Another order than the field's, even with a four-digit year first.
    row("en_US", "date", QStringLiteral("2027/04/12"), "refused");
    row("de_DE", "date", QStringLiteral("2027.04.12"), "refused");
    // The locale's medium and long dates, their month names long or short,
    // joined to the time as the field joins it or as the locale does.
    row("en_US", "date", QStringLiteral("Apr 12, 2027"), "2027-04-12");
    row("en_US", "date", QStringLiteral("april 12, 2027"), "2027-04-12");
    row("en_US", "datetime", QStringLiteral("April 12, 2027 7:30 PM"), "2027-04-12 19:30");
    row("en_US", "datetime", QStringLiteral("Apr 12, 2027, 7:30 PM"), "2027-04-12 19:30");
    row("en_US", "datetime", QStringLiteral("April 12, 2027 at 7:30 PM"), "2027-04-12 19:30");
    row("en_US", "datetime", QStringLiteral("April 12, 27 19:30"), "2027-04-12 19:30");
    row("en_GB", "datetime", QStringLiteral("12 Apr 2027 19:30"), "2027-04-12 19:30");
    row("de_DE", "datetime", QStringLiteral("12. April 2027 um 19:30"), "2027-04-12 19:30");
    row("de_DE", "date", QStringLiteral("12. Apr. 2027"), "2027-04-12");
    row("fr_FR", "datetime", QStringLiteral("12 avril 2027 à 19:30"), "2027-04-12 19:30");
    row("ko_KR", "date", QStringLiteral("2027년 4월 12일"), "2027-04-12");
    row("en_US", "date", QStringLiteral("Foo 12, 2027"), "refused");
    row("en_US", "date", QStringLiteral("12 April 2027"), "refused");
    // The word that joins the time, half typed.
    row("de_DE", "datetime", QStringLiteral("12. April 2027 u 19:30"), "refused");
    // The field's date with its last separator left out, or a full stop added.
    row("hr_HR", "datetime", QStringLiteral("05. 01. 2027 09:00"), "2027-01-05 09:00");
    row("ko_KR", "datetime", QStringLiteral("27. 1. 5 오전 9:00"), "2027-01-05 09:00");
    row("sk_SK", "date", QStringLiteral("5. 1. 2027."), "2027-01-05");
    row("sk_SK", "datetime", QStringLiteral("5. 1. 2027. 9:00"), "2027-01-05 09:00");
    row("de_DE", "datetime", QStringLiteral("5.1.27. 9:00"), "2027-01-05 09:00");
    row("en_US", "date", QStringLiteral("1/5/27/"), "refused");
    // A day, a month, an hour or a minute has two digits at most.
    row("en_US", "date", QStringLiteral("1/005/27"), "refused");
    row("en_US", "date", QStringLiteral("001/5/27"), "refused");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:005 AM"), "refused");
    row("en_US", "datetime", QStringLiteral("1/5/27 009:05 AM"), "refused");
    row("de_DE", "datetime", QStringLiteral("05.01.27 09:000"), "refused");
    row("en_US", "datetime", QStringLiteral("2027-04-012 19:30"), "refused");
    // A minute has two: one is a minute half typed.
    row("en_US", "datetime", QStringLiteral("1/5/27 9:5 AM"), "refused");
    row("en_US", "datetime", QStringLiteral("1/5/27 9:0"), "refused");
    row("de_DE", "datetime", QStringLiteral("05.01.27 19:3"), "refused");
    row("en_US", "datetime", QStringLiteral("2027-01-05 19:3"), "refused");
    row("hu_HU", "date", QStringLiteral("2027. április 012."), "refused");
}

void TestDateTextReader::readsTheDateAsWritten()
{
    QFETCH(QString, locale);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, read);

    const QLocale where(locale);
    const DateTextReader reader(where, formatOf(where, kind));
    const DateTextReader::Result result = reader.read(text, QStringLiteral("(example)"), Today);
    if (read == QLatin1String("refused")) {
        QVERIFY2(!result.reading, qPrintable(QStringLiteral("read as %1").arg(result.reading->date.toString(Qt::ISODate))));
        QVERIFY(!result.refusal.isEmpty());
        return;
    }
    QVERIFY2(result.reading, qPrintable(result.refusal));
    QString got = result.reading->date.toString(QStringLiteral("yyyy-MM-dd"));
    if (result.reading->time)
        got += u' ' + result.reading->time->toString(read.size() > 16 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    QCOMPARE(got, read);
    if (result.reading->time && !reader.showsSeconds())
        QCOMPARE(result.reading->time->second(), 0);
}

void TestDateTextReader::refusalsQuoteWhatWasTyped()
{
    const QLocale where(QStringLiteral("en_US"));
    const DateTextReader reader(where, where.dateTimeFormat(QLocale::ShortFormat));
    const auto refusal = [&reader](const QString &text) {
        return reader.read(text, QStringLiteral("1/5/27 9:00 AM"), Today).refusal;
    };
    QCOMPARE(refusal(QStringLiteral("1/5/2o27")),
             QStringLiteral("“1/5/2o27” is not a date and time this field can read. Type it as the field shows one, "
                            "such as 1/5/27 9:00 AM."));
    QCOMPARE(refusal(QStringLiteral("4/31/27 9:00 AM")), QStringLiteral("There is no such date and time as “4/31/27 9:00 AM”."));
    QCOMPARE(refusal(QStringLiteral("1/5/202 9:00 AM")),
             QStringLiteral("The year in “1/5/202 9:00 AM” has 3 digits. Type it with two digits or four."));
    QCOMPARE(refusal(QString()), QStringLiteral("The field is empty. Type a date, such as 1/5/27 9:00 AM."));
    // A number past the last of its kind names no such date, as a day past the month's end does.
    QCOMPARE(refusal(QStringLiteral("4/32/27 9:00 AM")), QStringLiteral("There is no such date and time as “4/32/27 9:00 AM”."));
    QCOMPARE(refusal(QStringLiteral("4/3/27 9:61 AM")), QStringLiteral("There is no such date and time as “4/3/27 9:61 AM”."));
    // A paste of a page is quoted by its start, on one line.
    const QString page = QStringLiteral("Dear all,\n\nthe market opens at nine. ").repeated(300);
    QCOMPARE(refusal(page),
             QStringLiteral("“Dear all, the market opens at nine. Dea…” is not a date and time this field can read. "
                            "Type it as the field shows one, such as 1/5/27 9:00 AM."));
}

// An example that ends in the locale's own full stop ends the sentence with it.
void TestDateTextReader::refusalsEndTheirSentenceOnce_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("hu_HU") << QStringLiteral("hu_HU") << QStringLiteral("2027. 01. 05.")
                           << QStringLiteral("“soon” is not a date this field can read. Type it as the field shows "
                                             "one, such as 2027. 01. 05.");
    QTest::newRow("ko_KR") << QStringLiteral("ko_KR") << QStringLiteral("27. 1. 5.")
                           << QStringLiteral("“soon” is not a date this field can read. Type it as the field shows "
                                             "one, such as 27. 1. 5.");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("1/5/27")
                           << QStringLiteral("“soon” is not a date this field can read. Type it as the field shows "
                                             "one, such as 1/5/27.");
}

void TestDateTextReader::refusalsEndTheirSentenceOnce()
{
    QFETCH(QString, locale);
    QFETCH(QString, example);
    QFETCH(QString, refusal);
    const QLocale where(locale);
    const DateTextReader reader(where, where.dateFormat(QLocale::ShortFormat));
    QCOMPARE(reader.read(QStringLiteral("soon"), example, Today).refusal, refusal);
    const QString empty = reader.read(QString(), example, Today).refusal;
    QVERIFY2(empty.contains(example) && !empty.endsWith(QLatin1String("..")), qPrintable(empty));
}

// Language and formats set apart, as desktop settings set them: the field
// shows the date in the formats' locale (LC_TIME), with its words, and reads
// what it shows, whatever the language (LANG).
void TestDateTextReader::theFieldReadsItsOwnTextWhereFormatsAndLanguageDiffer_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("time");
    // What Qt's system locale shows there, and a date typed as the field shows it.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("read");

    const QDateTime read(QDate(2025, 3, 5), QTime(9, 0));
    QTest::newRow("hu_HU, en_US") << QByteArray("hu_HU.UTF-8") << QByteArray("en_US.UTF-8")
                                  << QStringLiteral("3/1/25 9:00 AM") << QStringLiteral("3/5/25 9:00 AM") << read;
    QTest::newRow("en_US, ko_KR") << QByteArray("en_US.UTF-8") << QByteArray("ko_KR.UTF-8")
                                  << QStringLiteral("25. 3. 1. 오전 9:00") << QStringLiteral("25. 3. 5. 오전 9:00") << read;
    QTest::newRow("en_US, ar_EG") << QByteArray("en_US.UTF-8") << QByteArray("ar_EG.UTF-8")
                                  << QStringLiteral("1‏/3‏/2025 9:00 ص") << QStringLiteral("5‏/3‏/2025 9:00 ص") << read;
    QTest::newRow("de_DE, C") << QByteArray("de_DE.UTF-8") << QByteArray("C")
                              << QStringLiteral("1 Mar 2025 09:00:00") << QStringLiteral("5 Mar 2025 09:00") << read;
    QTest::newRow("hu_HU, de_DE") << QByteArray("hu_HU.UTF-8") << QByteArray("de_DE.UTF-8")
                                  << QStringLiteral("01.03.25 09:00") << QStringLiteral("5. März 2025 um 9:00") << read;
}

void TestDateTextReader::theFieldReadsItsOwnTextWhereFormatsAndLanguageDiffer()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, time);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QDateTime, read);

    const LocaleEnvironment session({{"LANG", lang}, {"LC_TIME", time}});
    const QDateTime held(QDate(2025, 3, 1), QTime(9, 0));
    // The system locale as Qt reads it there: the field's text before this change.
    QCOMPARE(QLocale::system().toString(held, QLocale::system().dateTimeFormat(QLocale::ShortFormat)), shown);

    // The field as forms make it.
    const QLocale field = DateFormatting::fieldLocale();
    const QString format = DateFormatting::fieldDateTimeFormat(field);
    const DateTextReader reader(field, format);
    const QString example = field.toString(held, format);
    for (const QString &text : {example, typed}) {
        const DateTextReader::Result result = reader.read(text, example, Today);
        QVERIFY2(result.reading, qPrintable(result.refusal));
        QCOMPARE(QDateTime(result.reading->date, result.reading->time.value_or(QTime())),
                 text == example ? held : read);
    }
}

// Two digits of a year name the year from 80 years before today to 20 after,
// to the day, as ICU reads them; whatever date the field held before.
void TestDateTextReader::twoDigitsReadIntoTheirWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("read");
    // Today is 17 December 2026: the window runs from 17 December 1946 to 16 December 2046.
    QTest::newRow("the window's first day") << "12/17/46" << QDate(1946, 12, 17);
    QTest::newRow("the day before it") << "12/16/46" << QDate(2046, 12, 16);
    QTest::newRow("in its first year") << "12/31/46" << QDate(1946, 12, 31);
    QTest::newRow("the year after its first") << "3/1/47" << QDate(1947, 3, 1);
    QTest::newRow("this year's") << "1/5/26" << QDate(2026, 1, 5);
    QTest::newRow("next year's") << "1/5/27" << QDate(2027, 1, 5);
    QTest::newRow("its last twenty years") << "3/1/45" << QDate(2045, 3, 1);
    QTest::newRow("a leap day") << "2/29/00" << QDate(2000, 2, 29);
    QTest::newRow("four digits are the year typed") << "1/5/2927" << QDate(2927, 1, 5);
    QTest::newRow("four digits, the window's years") << "12/16/1946" << QDate(1946, 12, 16);
}

void TestDateTextReader::twoDigitsReadIntoTheirWindow()
{
    QFETCH(QString, text);
    const QLocale where(QStringLiteral("en_US"));
    const DateTextReader reader(where, where.dateFormat(QLocale::ShortFormat));
    const DateTextReader::Result result = reader.read(text, QStringLiteral("1/5/27"), Today);
    QVERIFY2(result.reading, qPrintable(result.refusal));
    QTEST(result.reading->date, "read");
}

// A field shows a year whole where its two digits would name another (a
// year outside their window): what it shows of any date, read back, is that
// date. Inside the window it keeps the locale's two digits.
void TestDateTextReader::whatAFieldShowsReadsBackAsTheDateItHolds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char *locale, const char *kind, const QDate &date, const QString &shown) {
        QTest::addRow("%s %s %s", locale, kind, qPrintable(date.toString(Qt::ISODate)))
            << QString::fromLatin1(locale) << QString::fromLatin1(kind) << date << shown;
    };
    row("en_US", "datetime", QDate(2927, 1, 5), QStringLiteral("1/5/2927 9:00 AM"));
    row("en_US", "datetime", QDate(2027, 1, 5), QStringLiteral("1/5/27 9:00 AM"));
    row("en_US", "date", QDate(1946, 12, 16), QStringLiteral("12/16/1946"));
    row("en_US", "date", QDate(1946, 12, 17), QStringLiteral("12/17/46"));
    row("en_US", "date", QDate(2046, 12, 16), QStringLiteral("12/16/46"));
    row("en_US", "date", QDate(2046, 12, 17), QStringLiteral("12/17/2046"));
    row("en_US", "date", QDate(1900, 3, 1), QStringLiteral("3/1/1900"));
    row("en_US", "date", QDate(2100, 3, 1), QStringLiteral("3/1/2100"));
    row("en_US", "date", QDate(9999, 12, 31), QStringLiteral("12/31/9999"));
    row("de_DE", "date", QDate(2927, 1, 5), QStringLiteral("05.01.2927"));
    row("de_DE", "datetime", QDate(1927, 1, 5), QStringLiteral("05.01.1927 09:00"));
    // The year first: its two digits, and the whole of it.
    row("ko_KR", "datetime", QDate(2027, 1, 5), QStringLiteral("27. 1. 5. 오전 9:00"));
    row("ko_KR", "datetime", QDate(2927, 1, 5), QStringLiteral("2927. 1. 5. 오전 9:00"));
    // A locale that shows four digits already shows them.
    row("en_GB", "date", QDate(2927, 1, 5), QStringLiteral("05/01/2927"));
    row("en_GB", "date", QDate(2027, 1, 5), QStringLiteral("05/01/2027"));
}

void TestDateTextReader::whatAFieldShowsReadsBackAsTheDateItHolds()
{
    QFETCH(QString, locale);
    QFETCH(QString, kind);
    QFETCH(QDate, date);
    const QLocale where(locale);
    const QString format = formatOf(where, kind);
    const DateTextReader reader(where, format);
    const QDateTime held(date, QTime(9, 0));
    const QString shown = where.toString(held, DateFormatting::formatShowing(format, date, Today));
    QTEST(shown, "shown");
    const DateTextReader::Result result = reader.read(shown, shown, Today);
    QVERIFY2(result.reading, qPrintable(result.refusal));
    QCOMPARE(result.reading->date, date);
}

QTEST_GUILESS_MAIN(TestDateTextReader)
#include "tst_datetextreader.moc"
