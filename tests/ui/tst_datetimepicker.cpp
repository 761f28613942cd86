#include "components/form/DateTimePicker.h"
#include "components/form/DateTyping.h"
#include "support/TypedKeys.h"

#include <QApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// The tests run in America/Los_Angeles: summer time ends on 2026-11-01 at
// 02:00, when the clock goes back to 01:00 and shows 01:00 to 01:59 twice.
class TestDateTimePicker : public QObject
{
    Q_OBJECT

    static QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }
    static QDateTime local(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    }

    // A field between two others, as a form has it, under `locale`: the
    // date-and-time picker every form shows, or a date field as the
    // testimonial and product forms make theirs.
    struct Row
    {
        QWidget window;
        QLineEdit *before = nullptr;
        QDateTimeEdit *field = nullptr;
        QLineEdit *after = nullptr;
    };
    static std::unique_ptr<Row> fieldBetween(const QString &locale, bool withTime, const QDateTime &start)
    {
        QLocale::setDefault(QLocale(locale));
        auto row = std::make_unique<Row>();
        auto *layout = new QVBoxLayout(&row->window);
        row->before = new QLineEdit(&row->window);
        if (withTime) {
            row->field = DateTimePicker::forForm(QStringLiteral("picker"), &row->window);
        } else {
            auto *date = new QDateEdit(&row->window);
            date->setTimeSpec(Qt::LocalTime);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
            DateTyping::install(date);
            row->field = date;
        }
        row->after = new QLineEdit(&row->window);
        layout->addWidget(row->before);
        layout->addWidget(row->field);
        layout->addWidget(row->after);
        row->field->setDateTime(start);
        return row;
    }

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void typedDateIsTheDateHeld_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("expected");
        // en_US: M/d/yy h:mm AP and M/d/yy; the field holds 3/20/25 7:00 AM.
        // "Whole": the field's text selected and the whole value typed over it;
        // "separators": typed from the first section, which Tab selected;
        // "Tab": Tab between the sections, also after one that moved on by itself.
        const QString us = QStringLiteral("en_US"), gb = QStringLiteral("en_GB");
        QTest::newRow("en_US date and time, whole") << us << true << true << "1/5/27 9:00 AM" << local("2027-01-05 09:00");
        QTest::newRow("en_US date and time, whole, two-digit month") << us << true << true << "1/10/27 6:30 AM" << local("2027-01-10 06:30");
        QTest::newRow("en_US date and time, whole, PM") << us << true << true << "12/31/26 11:45 PM" << local("2026-12-31 23:45");
        QTest::newRow("en_US date and time, whole, padded") << us << true << true << "01/05/27 09:05 pm" << local("2027-01-05 21:05");
        QTest::newRow("en_US date and time, separators") << us << true << false << "1/5/27 9:00 AM" << local("2027-01-05 09:00");
        QTest::newRow("en_US date and time, Tab") << us << true << false << "1\t10\t27\t8\t00\tA" << local("2027-01-10 08:00");
        QTest::newRow("en_US date and time, Tab after full sections") << us << true << false << "11\t5\t26\t3\t07\tP" << local("2026-11-05 15:07");
        QTest::newRow("en_US date and time, Tab after short sections") << us << true << false << "1\t1\t27\t1\t5\tP" << local("2027-01-01 13:05");
        QTest::newRow("en_US date, whole") << us << false << true << "1/5/27" << local("2027-01-05 07:00");
        QTest::newRow("en_US date, separators") << us << false << false << "10/14/26" << local("2026-10-14 07:00");
        QTest::newRow("en_US date, Tab") << us << false << false << "1\t14\t26" << local("2026-01-14 07:00");
        // en_GB: dd/MM/yyyy HH:mm and dd/MM/yyyy, the day first.
        QTest::newRow("en_GB date and time, whole") << gb << true << true << "05/01/2027 09:00" << local("2027-01-05 09:00");
        QTest::newRow("en_GB date and time, whole, short sections") << gb << true << true << "5/1/2027 9:00" << local("2027-01-05 09:00");
        QTest::newRow("en_GB date and time, separators") << gb << true << false << "31/12/2026 23:59" << local("2026-12-31 23:59");
        QTest::newRow("en_GB date and time, Tab") << gb << true << false << "14\t12\t2026\t18\t30" << local("2026-12-14 18:30");
        QTest::newRow("en_GB date and time, Tab after short sections") << gb << true << false << "3\t1\t2027\t1\t5" << local("2027-01-03 01:05");
        QTest::newRow("en_GB date, whole") << gb << false << true << "14/12/2026" << local("2026-12-14 07:00");
        QTest::newRow("en_GB date, Tab") << gb << false << false << "14\t12\t2026" << local("2026-12-14 07:00");
        QTest::newRow("en_GB date, Tab after a short day") << gb << false << false << "3\t4\t2027" << local("2027-04-03 07:00");
        // A day the held month lacks, typed before its month.
        QTest::newRow("en_GB date, 31 before its month") << gb << false << true << "31/01/2027" << local("2027-01-31 07:00");
    }

    void typedDateIsTheDateHeld()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(bool, selectAll);
        QFETCH(QString, keys);
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, start);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QVERIFY(row->field->hasFocus());
        if (selectAll)
            QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        QList<QDateTime> heard;
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        typeKeys(keys);
        QTEST(row->field->dateTime(), "expected");
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        // The Tab after the value leaves the field, and nothing typed next lands in it.
        typeKeys(QStringLiteral("\t"));
        QVERIFY(row->after->hasFocus());
        typeKeys(QStringLiteral("x"));
        QCOMPARE(row->after->text(), QStringLiteral("x"));
        QTEST(row->field->dateTime(), "expected");
        QVERIFY(!heard.isEmpty());
        QTEST(heard.last(), "expected");
        // Shown in the field's own format.
        QCOMPARE(row->field->text(), row->field->locale().toString(row->field->dateTime(), row->field->displayFormat()));
    }

    // Escape leaves the typing, read or not, for the date held before it.
    void escapeGivesBackTheDateHeldBeforeTheTyping()
    {
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_GB"), true, start);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("31/04/2027 10:00\t"));
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        QTest::keyClick(row->field, Qt::Key_Escape);
        QCOMPARE(row->field->dateTime(), start);
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        typeKeys(QStringLiteral("\t"));
        QVERIFY(row->after->hasFocus());
        QCOMPARE(row->field->dateTime(), start);
    }

    void unreadableDateIsRefusedAtTheField_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("keys");
        const QString us = QStringLiteral("en_US"), gb = QStringLiteral("en_GB");
        QTest::newRow("en_US, a 13th month") << us << true << "13/5/27 9:00 AM";
        QTest::newRow("en_US, no 30 February") << us << false << "2/30/27";
        QTest::newRow("en_US, a letter for the day") << us << false << "1/x/27";
        QTest::newRow("en_US, minute 61") << us << true << "1/5/27 9:61 AM";
        QTest::newRow("en_GB, no 31 April") << gb << true << "31/04/2027 10:00";
        QTest::newRow("en_GB, month 00") << gb << false << "10/00/2027";
        QTest::newRow("en_GB, a year short of digits") << gb << false << "10/10/27";
    }

    void unreadableDateIsRefusedAtTheField()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(QString, keys);
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus();
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
        // Refused where the user looks: a sign at the field, and Tab does not
        // carry the unread date on.
        typeKeys(QStringLiteral("\t"));
        QVERIFY(row->field->hasFocus());
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        QVERIFY(!row->field->toolTip().isEmpty());
        // Meanwhile the field holds the date it held, whatever saves it.
        QCOMPARE(row->field->dateTime(), start);
        // Leaving by a click elsewhere: the date held before, never another month.
        row->after->setFocus(Qt::MouseFocusReason);
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), shown);
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        // Typing again what can be read takes the sign away.
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("4"));
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        QCOMPARE(locale == QStringLiteral("en_US") ? row->field->date().month() : row->field->date().day(), 4);
    }

    // Enter ends the typing as leaving does: what cannot be read is refused,
    // the sign stays although the edit tells its date again, and the edit's
    // own reading of Enter takes nothing of the refused text (a day 30 typed
    // over February is no 30 March).
    void enterAfterUnreadableTypingKeepsTheSign_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key");
        QTest::newRow("en_GB, a year short of digits, Return") << "en_GB" << "05/01/20" << int(Qt::Key_Return);
        QTest::newRow("en_GB, a year short of digits, Enter") << "en_GB" << "05/01/20" << int(Qt::Key_Enter);
        QTest::newRow("en_US, no 30 February, Return") << "en_US" << "2/30/27 9:00 AM" << int(Qt::Key_Return);
        QTest::newRow("en_US, day 30 over February, Return") << "en_US" << "2/30" << int(Qt::Key_Return);
    }

    void enterAfterUnreadableTypingKeepsTheSign()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(int, key);
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(locale, true, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
        QTest::keyClick(row->field, Qt::Key(key));
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), shown);
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        row->after->setFocus(Qt::MouseFocusReason);
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        QCOMPARE(row->field->dateTime(), start);
    }

    // An input method's committed text types the date as keys do: one
    // character at a time, or a whole value at once.
    void inputMethodTextTypesTheDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QStringList>("commits");
        QTest::addColumn<QDateTime>("expected");
        const QString us = QStringLiteral("en_US"), gb = QStringLiteral("en_GB");
        const auto each = [](const QString &text) {
            QStringList list;
            for (const QChar c : text)
                list.append(QString(c));
            return list;
        };
        QTest::newRow("en_US date and time, one at a time")
            << us << true << each(QStringLiteral("1/5/27 9:00 AM")) << local("2027-01-05 09:00");
        QTest::newRow("en_US date and time, at once")
            << us << true << QStringList{QStringLiteral("1/5/27 9:00 PM")} << local("2027-01-05 21:00");
        QTest::newRow("en_GB date, one at a time")
            << gb << false << each(QStringLiteral("14/12/2026")) << local("2026-12-14 07:00");
        QTest::newRow("en_GB date, in pieces")
            << gb << false << QStringList{QStringLiteral("14"), QStringLiteral("/12/"), QStringLiteral("2026")}
            << local("2026-12-14 07:00");
    }

    void inputMethodTextTypesTheDate()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(QStringList, commits);
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        for (const QString &commit : commits) {
            // What the input method composes first shows nowhere in the date.
            QInputMethodEvent composing(commit, {});
            QApplication::sendEvent(QApplication::focusWidget(), &composing);
            QInputMethodEvent done;
            done.setCommitString(commit);
            QApplication::sendEvent(QApplication::focusWidget(), &done);
        }
        QTEST(row->field->dateTime(), "expected");
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY(row->after->hasFocus());
        QTEST(row->field->dateTime(), "expected");
        QCOMPARE(row->field->text(), row->field->locale().toString(row->field->dateTime(), row->field->displayFormat()));
    }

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
