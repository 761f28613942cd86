#include "components/form/DateTimePicker.h"

#include <QLocale>
#include <QSignalBlocker>

namespace {

// `moment` at the UTC offset of `reference` when the clock shows that same
// date and time there too; `moment` itself otherwise.
QDateTime atOffsetOf(const QDateTime &moment, const QDateTime &reference)
{
    if (!moment.isValid() || !reference.isValid() || moment.offsetFromUtc() == reference.offsetFromUtc())
        return moment;
    const QDateTime same =
        QDateTime(moment.date(), moment.time(), Qt::OffsetFromUTC, reference.offsetFromUtc()).toLocalTime();
    return same.date() == moment.date() && same.time() == moment.time() ? same : moment;
}

} // namespace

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
    picker->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

void DateTimePicker::stepBy(int steps)
{
    const QDateTime before = dateTime();
    {
        // The step lands on a wall time, which the picker may place in the
        // other occurrence; nobody hears of it until it is settled.
        const QSignalBlocker quiet(this);
        QDateTimeEdit::stepBy(steps);
        setDateTime(atOffsetOf(dateTime(), before));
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
    return atOffsetOf(QDateTimeEdit::dateTimeFromText(text), dateTime());
}
