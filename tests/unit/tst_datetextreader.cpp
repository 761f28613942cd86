#include "models/DateTextReader.h"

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
    void aTwoDigitYearOfTheDateHeldKeepsItsCentury();
};

namespace {

const QDate Today(2026, 12, 17);

QString formatOf(const QLocale &locale, const QString &kind)
{
    return kind == QLatin1String("date") ? locale.dateFormat(QLocale::ShortFormat)
                                         : locale.dateTimeFormat(QLocale::ShortFormat);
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
    // A two-digit year is the one nearest today.
    row("en_US", "date", QStringLiteral("3/1/76"), "2076-03-01");
    row("en_US", "date", QStringLiteral("3/1/77"), "1977-03-01");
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
    row("en_US", "date", QStringLiteral("2027-01-05"), "refused");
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
    row("C", "datetime", QStringLiteral("5 Jan 2027 09:00:00"), "2027-01-05 09:00:00");
    row("C", "datetime", QStringLiteral("5 Jan 2027 09:00:17"), "2027-01-05 09:00:17");
    row("C", "datetime", QStringLiteral("5 jan 27 9:00"), "2027-01-05 09:00:00");
    row("C", "datetime", QStringLiteral("5 Jan 2027"), "2027-01-05");
    row("C", "datetime", QStringLiteral("5 Foo 2027"), "refused");
    row("en_CA", "datetime", QStringLiteral("2027-01-05 9:00 am"), "2027-01-05 09:00");
    row("en_CA", "datetime", QStringLiteral("2027-01-05 9:00 A.M."), "2027-01-05 09:00");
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
}

// The field shows two digits of the year it holds: typed again, they name that
// year, however far from today; other digits are the year nearest today.
void TestDateTextReader::aTwoDigitYearOfTheDateHeldKeepsItsCentury()
{
    const QLocale where(QStringLiteral("en_US"));
    const DateTextReader reader(where, where.dateFormat(QLocale::ShortFormat));
    const auto read = [&reader](const QString &text, const QDate &held) {
        const DateTextReader::Result result = reader.read(text, QStringLiteral("1/5/27"), Today, held);
        return result.reading ? result.reading->date : QDate();
    };
    QCOMPARE(read(QStringLiteral("3/2/56"), QDate(1956, 3, 1)), QDate(1956, 3, 2));
    QCOMPARE(read(QStringLiteral("3/2/90"), QDate(2090, 3, 1)), QDate(2090, 3, 2));
    QCOMPARE(read(QStringLiteral("3/2/27"), QDate(1956, 3, 1)), QDate(2027, 3, 2));
    QCOMPARE(read(QStringLiteral("3/2/2056"), QDate(1956, 3, 1)), QDate(2056, 3, 2));
    // A day the held year has not: the year nearest today has it.
    QCOMPARE(read(QStringLiteral("2/29/00"), QDate(1900, 3, 1)), QDate(2000, 2, 29));
}

QTEST_GUILESS_MAIN(TestDateTextReader)
#include "tst_datetextreader.moc"
