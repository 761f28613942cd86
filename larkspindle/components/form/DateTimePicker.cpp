#include "components/form/DateTimePicker.h"

#include "components/form/DateTyping.h"
#include "models/DateFormatting.h"

#include <QLocale>
#include <QSignalBlocker>

DateTimePicker::DateTimePicker(QWidget *parent)
    : QDateTimeEdit(parent)
{
    setTimeSpec(Qt::LocalTime);
}

DateTimePicker *DateTimePicker::forForm(const QString &objectName, QWidget *parent)
{
    auto *picker = new DateTimePicker(parent);
    picker->setObjectName(objectName);
    picker->setCalendarPopup(true);
    useFieldFormat(picker, true);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    DateTyping::install(picker);
    return picker;
}

void DateTimePicker::useFieldFormat(QDateTimeEdit *field, bool withTime)
{
    const QLocale locale = DateFormatting::fieldLocale();
    // The field's words (AM/PM, month names) are the ones its reader reads.
    field->setLocale(locale);
    field->setDisplayFormat(withTime ? DateFormatting::fieldDateTimeFormat(locale)
                                     : locale.dateFormat(QLocale::ShortFormat));
}

void DateTimePicker::stepBy(int steps)
{
    const QDateTime before = dateTime();
    {
        // The step lands on a wall time, which the picker may place in the
        // other occurrence; nobody hears of it until it is settled.
        const QSignalBlocker quiet(this);
        QDateTimeEdit::stepBy(steps);
        // A step is the user's choice of time: no seconds the field does not show come with it.
        setDateTime(DateTyping::shownPart(DateTyping::atOffsetOf(dateTime(), before), displayFormat()));
    }
    const QDateTime after = dateTime();
    if (after == before && after.offsetFromUtc() == before.offsetFromUtc())
        return;
    emit dateTimeChanged(after);
    if (after.date() != before.date())
        emit dateChanged(after.date());
    if (after.time() != before.time())
        emit timeChanged(after.time());
}

QDateTime DateTimePicker::dateTimeFromText(const QString &text) const
{
    return DateTyping::atOffsetOf(QDateTimeEdit::dateTimeFromText(text), dateTime());
}
