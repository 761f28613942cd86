#include "components/form/DateTimePicker.h"

#include "components/form/DateTyping.h"
#include "models/DateFormatting.h"

#include <QCoreApplication>
#include <QEvent>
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

namespace {

const char *const FieldFormatProperty = "fieldFormat";

// The field's format as it shows the date it holds: a year its two digits
// would not name is shown whole. The value stays as it is, time of day and
// all, and nobody hears of it: only the text changes.
void fitFormat(QDateTimeEdit *field)
{
    const QString format = DateFormatting::formatShowing(field->property(FieldFormatProperty).toString(), field->date());
    if (format.isEmpty() || format == field->displayFormat())
        return;
    const QDateTime held = field->dateTime();
    const QDateTimeEdit::Section section = field->currentSection();
    const QSignalBlocker quiet(field);
    field->setDisplayFormat(format);
    // A format without a time would set the time of day to midnight.
    if (field->dateTime() != held || field->dateTime().offsetFromUtc() != held.offsetFromUtc())
        field->setDateTime(held);
    // The field keeps the size it had for the format before, where the
    // whole year would not fit: it measures itself anew as after a change of
    // its font, to the widest text the format writes.
    QEvent measure(QEvent::FontChange);
    QCoreApplication::sendEvent(field, &measure);
    // The section an arrow or the wheel steps stays the one it stepped.
    if (field->currentSection() != section && (field->displayedSections() & section))
        field->setCurrentSection(section);
}

} // namespace

void DateTimePicker::useFieldFormat(QDateTimeEdit *field, bool withTime)
{
    const QLocale locale = DateFormatting::fieldLocale();
    // The field's words (AM/PM, month names) are the ones its reader reads.
    field->setLocale(locale);
    const QString format = withTime ? DateFormatting::fieldDateTimeFormat(locale) : locale.dateFormat(QLocale::ShortFormat);
    const bool first = !field->property(FieldFormatProperty).isValid();
    field->setProperty(FieldFormatProperty, format);
    field->setDisplayFormat(format);
    fitFormat(field);
    if (first)
        connect(field, &QDateTimeEdit::dateTimeChanged, field, [field] { fitFormat(field); });
}

void DateTimePicker::stepBy(int steps)
{
    const QDateTime before = dateTime();
    {
        // The step lands on a wall time, which the picker may place in the
        // other occurrence; nobody hears of it until it is settled.
        const QSignalBlocker quiet(this);
        QDateTimeEdit::stepBy(steps);
        // A step is the user's choice of time: no seconds the field does not
        // show come with it, unless it steps back to the date the field was given.
        setDateTime(DateTyping::asGiven(
            this, DateTyping::shownPart(DateTyping::atOffsetOf(dateTime(), before), displayFormat())));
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
