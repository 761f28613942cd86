#include "components/form/DateTimePicker.h"

#include <QTest>

// The tests run in America/Los_Angeles: summer time ends on 2026-11-01 at
// 02:00, when the clock goes back to 01:00 and shows 01:00 to 01:59 twice.
class TestDateTimePicker : public QObject
{
    Q_OBJECT

    static QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

private slots:
    void stepsMoveTheMomentByTheStep_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTimeEdit::Section>("section");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QDateTime>("expected");
        // 01:30 in summer time, then in winter time, the same wall time.
        QTest::newRow("minute up, first 01:30") << utc("2026-11-01T08:30:00Z") << QDateTimeEdit::MinuteSection
                                                << Qt::Key_Up << utc("2026-11-01T08:31:00Z");
        QTest::newRow("minute down, first 01:30") << utc("2026-11-01T08:30:00Z") << QDateTimeEdit::MinuteSection
                                                  << Qt::Key_Down << utc("2026-11-01T08:29:00Z");
        QTest::newRow("minute up, second 01:30") << utc("2026-11-01T09:30:00Z") << QDateTimeEdit::MinuteSection
                                                 << Qt::Key_Up << utc("2026-11-01T09:31:00Z");
        QTest::newRow("minute down, second 01:30") << utc("2026-11-01T09:30:00Z") << QDateTimeEdit::MinuteSection
                                                   << Qt::Key_Down << utc("2026-11-01T09:29:00Z");
        QTest::newRow("hour up into the first 01:00") << utc("2026-11-01T07:30:00Z") << QDateTimeEdit::HourSection
                                                      << Qt::Key_Up << utc("2026-11-01T08:30:00Z");
        QTest::newRow("hour down, second 01:30") << utc("2026-11-01T09:30:00Z") << QDateTimeEdit::HourSection
                                                 << Qt::Key_Down << utc("2026-11-01T07:30:00Z");
        // Summer time starts on 2026-03-08: the time of day stays.
        QTest::newRow("day up keeps the time of day") << utc("2026-03-07T18:00:00Z") << QDateTimeEdit::DaySection
                                                      << Qt::Key_Up << utc("2026-03-08T17:00:00Z");
        QTest::newRow("an ordinary minute") << utc("2026-06-01T17:00:00Z") << QDateTimeEdit::MinuteSection
                                            << Qt::Key_Up << utc("2026-06-01T17:01:00Z");
    }

    void stepsMoveTheMomentByTheStep()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTimeEdit::Section, section);
        QFETCH(Qt::Key, key);
        DateTimePicker picker;
        picker.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        picker.setDateTime(start.toLocalTime());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setFocus();
        picker.setCurrentSection(section);
        // Taking the focus reads the picker's text again: still the same moment.
        QCOMPARE(picker.dateTime().toUTC(), start);
        QList<QDateTime> heard;
        connect(&picker, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        QTest::keyClick(&picker, key);
        QTEST(picker.dateTime().toUTC(), "expected");
        // What the form hears is the moment stepped to, once.
        QCOMPARE(heard.size(), 1);
        QTEST(heard.first().toUTC(), "expected");
        picker.clearFocus();
        QTEST(picker.dateTime().toUTC(), "expected");
    }
};

QTEST_MAIN(TestDateTimePicker)
#include "tst_datetimepicker.moc"
