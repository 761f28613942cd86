#include "components/form/DateTyping.h"

#include "platform/Theme.h"

#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

const char *const RefusalProperty = "dateTypingRefusal";

// The red frame around a field whose typed text was refused.
class Sign : public QWidget
{
public:
    explicit Sign(QWidget *field)
        : QWidget(field)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        field->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::destructive(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

} // namespace

bool DateTyping::Draft::valid() const
{
    return QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
}

QDateTime DateTyping::atOffsetOf(const QDateTime &moment, const QDateTime &reference)
{
    if (!moment.isValid() || !reference.isValid() || moment.offsetFromUtc() == reference.offsetFromUtc())
        return moment;
    const QDateTime same =
        QDateTime(moment.date(), moment.time(), Qt::OffsetFromUTC, reference.offsetFromUtc()).toLocalTime();
    return same.date() == moment.date() && same.time() == moment.time() ? same : moment;
}

void DateTyping::install(QDateTimeEdit *edit)
{
    if (edit->locale().zeroDigit() != QStringLiteral("0"))
        return; // digits of another script: the edit's own typing
    // The format read into sections: numbers, AM/PM and the literal text around them.
    const QString format = edit->displayFormat();
    QString lead;
    QList<Part> parts;
    const auto literal = [&]() -> QString & { return parts.isEmpty() ? lead : parts.last().literal; };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            if (end == i + 1)
                literal() += u'\'';
            else
                literal() += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype count = 1;
        while (i + count < format.size() && format.at(i + count) == c)
            ++count;
        Part part;
        switch (c.unicode()) {
        case u'd': part.kind = Kind::Day; break;
        case u'M': part.kind = Kind::Month; break;
        case u'y': part.kind = count == 2 ? Kind::Year2 : Kind::Year4; break;
        case u'h': part.kind = format.contains(u'A') || format.contains(u'a') ? Kind::Hour12 : Kind::Hour24; break;
        case u'H': part.kind = Kind::Hour24; break;
        case u'm': part.kind = Kind::Minute; break;
        case u's': part.kind = Kind::Second; break;
        case u'A':
        case u'a':
            part.kind = Kind::AmPm;
            part.lower = c == u'a';
            count = 1;
            if (i + 1 < format.size() && format.at(i + 1) == (part.lower ? u'p' : u'P'))
                count = 2;
            break;
        default:
            if (c.isLetter())
                return; // names of days or months, fractions, zones: the edit's own typing
            literal() += c;
            i += count;
            continue;
        }
        if (part.kind == Kind::AmPm)
            part.width = 0;
        else if (part.kind == Kind::Year4 && count != 4)
            return;
        else if (part.kind != Kind::Year4 && part.kind != Kind::Year2 && count > 2)
            return;
        else
            part.width = part.kind == Kind::Year4 ? 4 : static_cast<int>(count);
        parts.append(part);
        i += count;
    }
    if (parts.isEmpty())
        return;
    new DateTyping(edit, lead, parts);
}

QString DateTyping::refusal(const QDateTimeEdit *edit)
{
    return edit->property(RefusalProperty).toString();
}

DateTyping::DateTyping(QDateTimeEdit *edit, QString lead, QList<Part> parts)
    : QObject(edit)
    , m_edit(edit)
    , m_lead(std::move(lead))
    , m_parts(std::move(parts))
    , m_sign(new Sign(edit))
{
    edit->installEventFilter(this);
    // A date set otherwise (the wheel, an arrow key, the calendar, the form
    // showing another row) ends the typing and what was refused in it.
    // The edit tells its date again, unchanged, when Enter is pressed: that
    // is no new date, and what was refused stays refused.
    m_seen = edit->dateTime();
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &moment) {
        const bool same = moment == m_seen && moment.offsetFromUtc() == m_seen.offsetFromUtc();
        m_seen = moment;
        if (m_applying || same)
            return;
        m_active = false;
        setRefusal({});
    });
}

QLineEdit *DateTyping::line() const
{
    return m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

bool DateTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return false;
    if (event->type() == QEvent::FocusOut) {
        finish();
        return false;
    }
    if (event->type() == QEvent::InputMethod && !m_edit->isReadOnly() && m_edit->isEnabled()) {
        // An input method's text is typed as its keys would be; what it is
        // still composing is not the field's until it is committed.
        const QString text = static_cast<QInputMethodEvent *>(event)->commitString();
        for (const QChar c : text) {
            if (c.isPrint())
                handleChar(c);
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress || m_edit->isReadOnly() || !m_edit->isEnabled())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Copy, paste, select all and the like: the edit's own.
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Tab:
        return handleTab(!(key->modifiers() & Qt::ShiftModifier));
    case Qt::Key_Backtab:
        return handleTab(false);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        handleErase();
        return true;
    case Qt::Key_Escape:
        // Leaves the typing: the field holds the date it held before it.
        if (!m_active)
            return false;
        m_entry.reset();
        m_broken = false;
        m_movedOn = false;
        m_draft = {m_started.date().year(), m_started.date().month(), m_started.date().day(),
                   m_started.time().hour(), m_started.time().minute(), m_started.time().second()};
        apply();
        setRefusal({});
        return true;
    default:
        break;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        handleChar(text.at(0));
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Steps, moves and Enter: what was typed is taken first.
        finish();
        break;
    default:
        // Shift before a capital and other keys that type nothing.
        break;
    }
    return false;
}

bool DateTyping::begin()
{
    QLineEdit *edit = line();
    if (!edit)
        return false;
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int length = static_cast<int>(edit->selectedText().size());
    if (m_active && start == m_selStart && length == m_selLength)
        return true;
    // A new start, or the user moved the caret: the date as it stands.
    finish();
    const QDateTime now = m_edit->dateTime();
    m_draft = {now.date().year(), now.date().month(), now.date().day(),
               now.time().hour(), now.time().minute(), now.time().second()};
    QList<QPair<int, int>> spans;
    render(false, &spans);
    int index = -1;
    for (int i = 0; i < spans.size(); ++i) {
        const int from = spans[i].first, to = spans[i].first + spans[i].second;
        if (length > 0 ? (start >= from && start + length <= to) : (start >= from && start <= to)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        index = length > 0 ? 0 : qBound(0, m_edit->currentSectionIndex(), static_cast<int>(m_parts.size()) - 1);
    m_active = true;
    m_started = now;
    m_index = index;
    m_entry.reset();
    m_broken = false;
    m_movedOn = false;
    m_before = value(index);
    return true;
}

void DateTyping::handleChar(QChar c)
{
    if (!begin())
        return;
    if (m_broken) {
        refuse(m_refusal);
        return;
    }
    const QString entry = m_entry.value_or(QString()) + c;
    if (m_parts[m_index].kind == Kind::AmPm && accepts(entry) && !(m_movedOn && !c.isLetterOrNumber())) {
        // AM/PM texts may hold points ("a.m."): all of it is the section's.
        m_movedOn = false;
        setRefusal({});
        take(entry);
        if (full(entry) && m_index + 1 < m_parts.size())
            moveTo(m_index + 1, true);
        return;
    }
    if (!c.isLetterOrNumber()) {
        // A separator: on to the next section, unless this one was reached by itself.
        if (!m_entry || m_entry->isEmpty()) {
            if (m_movedOn)
                m_movedOn = false;
            else if (m_index + 1 < m_parts.size())
                moveTo(m_index + 1, false);
            return;
        }
        if (commit() && m_index + 1 < m_parts.size())
            moveTo(m_index + 1, false);
        return;
    }
    m_movedOn = false;
    if (!accepts(entry)) {
        m_broken = true;
        m_entry = entry;
        setValue(m_index, m_before);
        apply();
        refuse(tr("“%1” is not a %2.").arg(entry, partName(m_parts[m_index].kind)));
        return;
    }
    setRefusal({});
    take(entry);
    if (full(entry) && m_index + 1 < m_parts.size())
        moveTo(m_index + 1, true);
}

bool DateTyping::handleTab(bool next)
{
    if (!m_active || !begin())
        return false;
    if (m_broken) {
        refuse(m_refusal);
        return true;
    }
    if (next && m_movedOn && !m_entry) {
        m_movedOn = false;
        return true;
    }
    if (!commit())
        return true;
    const int target = m_index + (next ? 1 : -1);
    if (target >= 0 && target < m_parts.size()) {
        moveTo(target, false);
        return true;
    }
    if (!m_draft.valid()) {
        refuse(tr("There is no such date as %1.").arg(render(false)));
        return true;
    }
    // Out of the field, as Tab goes on from its last section.
    finish();
    return false;
}

void DateTyping::handleErase()
{
    if (!begin())
        return;
    QString entry = m_entry.value_or(QString());
    entry.chop(1);
    m_movedOn = false;
    m_broken = !entry.isEmpty() && !accepts(entry);
    if (!m_broken)
        setRefusal({});
    take(entry);
}

void DateTyping::finish()
{
    if (!m_active)
        return;
    if (m_entry && !m_entry->isEmpty() && !readable(*m_entry) && !m_broken)
        setRefusal(tr("“%1” is not a %2.").arg(*m_entry, partName(m_parts[m_index].kind)));
    bool refused = m_broken || (m_entry && !m_entry->isEmpty() && !readable(*m_entry));
    if (!m_draft.valid()) {
        setRefusal(tr("There is no such date as %1.").arg(render(false)));
        refused = true;
    }
    // Nothing of a date that cannot be read is kept: the field holds the
    // date it held before the typing, and the sign says why. Set either way:
    // the edit forgets what it read from the typed text, which its Enter
    // would otherwise take (a typed day 30 over a held 20th).
    m_applying = true;
    m_edit->setDateTime(refused ? m_started : m_edit->dateTime());
    m_applying = false;
    m_entry.reset();
    m_broken = false;
    m_movedOn = false;
    // The field shows the date it holds again.
    const QDateTime now = m_edit->dateTime();
    m_draft = {now.date().year(), now.date().month(), now.date().day(),
               now.time().hour(), now.time().minute(), now.time().second()};
    show();
    m_active = false;
}

bool DateTyping::commit()
{
    if (!m_entry || m_entry->isEmpty()) {
        m_entry.reset();
        return true;
    }
    if (!readable(*m_entry)) {
        m_broken = true;
        QString message = tr("“%1” is not a %2.").arg(*m_entry, partName(m_parts[m_index].kind));
        if (m_parts[m_index].kind == Kind::Year4)
            message += QLatin1Char(' ') + tr("Type the year with all four digits.");
        refuse(message);
        return false;
    }
    m_entry.reset();
    return true;
}

void DateTyping::moveTo(int index, bool byItself)
{
    m_index = index;
    m_entry.reset();
    m_broken = false;
    m_movedOn = byItself;
    m_before = value(index);
    show();
}

namespace {

int maxDigits(int width) { return width == 4 ? 4 : 2; }

} // namespace

bool DateTyping::accepts(const QString &entry) const
{
    const Part &part = m_parts[m_index];
    if (part.kind == Kind::AmPm) {
        const QLocale locale = m_edit->locale();
        return locale.amText().startsWith(entry, Qt::CaseInsensitive)
            || locale.pmText().startsWith(entry, Qt::CaseInsensitive);
    }
    for (QChar c : entry) {
        if (c < u'0' || c > u'9')
            return false;
    }
    if (entry.size() > maxDigits(part.width))
        return false;
    const int number = entry.toInt();
    int low = 0, high = 0;
    switch (part.kind) {
    case Kind::Day: low = 1, high = 31; break;
    case Kind::Month: low = 1, high = 12; break;
    case Kind::Year2: low = 0, high = 99; break;
    case Kind::Year4:
        return entry.size() < 4
            || (number >= m_edit->minimumDate().year() && number <= m_edit->maximumDate().year());
    case Kind::Hour12: low = 1, high = 12; break;
    case Kind::Hour24: low = 0, high = 23; break;
    case Kind::Minute:
    case Kind::Second: low = 0, high = 59; break;
    case Kind::AmPm: break;
    }
    return number <= high && (entry.size() < 2 || number >= low);
}

bool DateTyping::readable(const QString &entry) const
{
    if (entry.isEmpty() || !accepts(entry))
        return false;
    const Part &part = m_parts[m_index];
    if (part.kind == Kind::AmPm) {
        const QLocale locale = m_edit->locale();
        return locale.amText().startsWith(entry, Qt::CaseInsensitive)
            != locale.pmText().startsWith(entry, Qt::CaseInsensitive);
    }
    if (part.kind == Kind::Year4)
        return entry.size() == 4;
    const int number = entry.toInt();
    return !((part.kind == Kind::Day || part.kind == Kind::Month || part.kind == Kind::Hour12) && number == 0);
}

bool DateTyping::full(const QString &entry) const
{
    const Part &part = m_parts[m_index];
    if (part.kind == Kind::AmPm) {
        const QLocale locale = m_edit->locale();
        return entry.compare(locale.amText(), Qt::CaseInsensitive) == 0
            || entry.compare(locale.pmText(), Qt::CaseInsensitive) == 0;
    }
    if (entry.size() >= maxDigits(part.width))
        return true;
    if (part.kind == Kind::Year4)
        return false;
    const int high = part.kind == Kind::Day       ? 31
                   : part.kind == Kind::Month     ? 12
                   : part.kind == Kind::Year2     ? 99
                   : part.kind == Kind::Hour12    ? 12
                   : part.kind == Kind::Hour24    ? 23
                                                  : 59;
    return entry.toInt() * 10 > high;
}

int DateTyping::value(int index) const
{
    switch (m_parts[index].kind) {
    case Kind::Day: return m_draft.day;
    case Kind::Month: return m_draft.month;
    case Kind::Year2: return m_draft.year % 100;
    case Kind::Year4: return m_draft.year;
    case Kind::Hour12: return m_draft.hour % 12 == 0 ? 12 : m_draft.hour % 12;
    case Kind::Hour24: return m_draft.hour;
    case Kind::Minute: return m_draft.minute;
    case Kind::Second: return m_draft.second;
    case Kind::AmPm: return m_draft.hour >= 12 ? 1 : 0;
    }
    return 0;
}

void DateTyping::setValue(int index, int value)
{
    switch (m_parts[index].kind) {
    case Kind::Day: m_draft.day = value; break;
    case Kind::Month: m_draft.month = value; break;
    // Two digits keep the century of the date the field holds.
    case Kind::Year2: m_draft.year = m_draft.year - m_draft.year % 100 + value; break;
    case Kind::Year4: m_draft.year = value; break;
    case Kind::Hour12: m_draft.hour = value % 12 + (m_draft.hour >= 12 ? 12 : 0); break;
    case Kind::Hour24: m_draft.hour = value; break;
    case Kind::Minute: m_draft.minute = value; break;
    case Kind::Second: m_draft.second = value; break;
    case Kind::AmPm: m_draft.hour = m_draft.hour % 12 + (value ? 12 : 0); break;
    }
}

// The section holds `entry`: the date takes it as soon as it can be read.
void DateTyping::take(const QString &entry)
{
    m_entry = entry;
    if (readable(entry)) {
        int number = 0;
        if (m_parts[m_index].kind == Kind::AmPm)
            number = m_edit->locale().pmText().startsWith(entry, Qt::CaseInsensitive) ? 1 : 0;
        else
            number = entry.toInt();
        setValue(m_index, number);
    } else {
        setValue(m_index, m_before);
    }
    apply();
}

// The field holds the date typed so far, or, while what is typed cannot be
// read, the date it held before the typing: never a mix of the two.
void DateTyping::apply()
{
    const QDateTime before = m_edit->dateTime();
    QDateTime next = m_started;
    if (m_draft.valid() && !m_broken) {
        next = before;
        next.setDate(QDate(m_draft.year, m_draft.month, m_draft.day));
        next.setTime(QTime(m_draft.hour, m_draft.minute, m_draft.second, before.time().msec()));
        next = atOffsetOf(next, before);
    }
    if (next.isValid() && (next != before || next.offsetFromUtc() != before.offsetFromUtc())) {
        m_applying = true;
        m_edit->setDateTime(next);
        m_applying = false;
    }
    show();
}

void DateTyping::show()
{
    QLineEdit *edit = line();
    if (!edit)
        return;
    QList<QPair<int, int>> spans;
    const QString text = render(true, &spans);
    if (edit->text() != text) {
        // Shown as typed: the edit's own check would read a part-typed section into a date.
        const QValidator *validator = edit->validator();
        const QSignalBlocker quiet(edit);
        edit->setValidator(nullptr);
        edit->setText(text);
        edit->setValidator(validator);
    }
    const auto [start, length] = spans.value(m_index);
    if (length > 0)
        edit->setSelection(start + length, -length);
    else
        edit->setCursorPosition(start);
    m_selStart = length > 0 ? edit->selectionStart() : edit->cursorPosition();
    m_selLength = static_cast<int>(edit->selectedText().size());
}

QString DateTyping::render(bool withEntry, QList<QPair<int, int>> *spans) const
{
    QString text = m_lead;
    const QLocale locale = m_edit->locale();
    for (int i = 0; i < m_parts.size(); ++i) {
        const Part &part = m_parts[i];
        QString piece;
        if (withEntry && i == m_index && m_entry) {
            piece = *m_entry;
        } else if (part.kind == Kind::AmPm) {
            piece = m_draft.hour >= 12 ? locale.pmText() : locale.amText();
            piece = part.lower ? piece.toLower() : piece.toUpper();
        } else {
            piece = QStringLiteral("%1").arg(value(i), part.kind == Kind::Year2 ? 2 : part.width, 10, QLatin1Char('0'));
        }
        if (spans)
            spans->append({static_cast<int>(text.size()), static_cast<int>(piece.size())});
        text += piece + part.literal;
    }
    return text;
}

QString DateTyping::partName(Kind kind) const
{
    switch (kind) {
    case Kind::Day: return tr("day");
    case Kind::Month: return tr("month");
    case Kind::Year2:
    case Kind::Year4: return tr("year");
    case Kind::Hour12:
    case Kind::Hour24: return tr("hour");
    case Kind::Minute: return tr("minute");
    case Kind::Second: return tr("second");
    case Kind::AmPm: return tr("time of day (AM or PM)");
    }
    return {};
}

void DateTyping::refuse(const QString &message)
{
    setRefusal(message);
    if (m_active && m_edit->dateTime() != m_started) {
        m_applying = true;
        m_edit->setDateTime(m_started);
        m_applying = false;
    }
    if (m_edit->isVisible())
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), message, m_edit);
    show();
}

void DateTyping::setRefusal(const QString &message)
{
    if (message == m_refusal)
        return;
    const bool wasRefused = !m_refusal.isEmpty();
    m_refusal = message;
    m_edit->setProperty(RefusalProperty, message);
    m_edit->setToolTip(message);
    m_sign->setGeometry(m_edit->rect());
    m_sign->raise();
    m_sign->setVisible(!message.isEmpty());
    if (wasRefused && message.isEmpty())
        QToolTip::hideText();
}
