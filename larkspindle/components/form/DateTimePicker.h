#pragma once

#include <QDateTimeEdit>

// A date and time picker that works in local wall time and keeps to the
// occurrence of a time the clock shows twice (the hour repeated when summer
// time ends): a step of the minute or hour, typing, or the picker reading its
// own text again when it takes the focus never moves the moment to the other
// occurrence. One minute later is one minute later, never 61.
class DateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit DateTimePicker(QWidget *parent = nullptr);
    // The picker as every form shows it: the locale's short date and time,
    // a calendar to pop up, its own size, its text typed and read whole (DateTyping).
    static DateTimePicker *forForm(const QString &objectName, QWidget *parent);
    // A form's date field (this picker, or a date alone) shows and reads the
    // user's dates: the locale of their formats, its short date, and with the
    // time its hours and minutes.
    static void useFieldFormat(QDateTimeEdit *field, bool withTime);

    void stepBy(int steps) override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
};
