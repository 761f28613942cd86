#include "components/form/DateTyping.h"

#include "models/DateFormatting.h"
#include "platform/Theme.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>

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

namespace {

// Calls a widget's own focusNextPrevChild, which Tab and Shift+Tab run.
struct FocusChain : QWidget
{
    static bool move(QWidget *from, bool next) { return (from->*(&FocusChain::focusNextPrevChild))(next); }
};

// Whether a key starts typing. Undo and Redo do not: the field's text is set
// anew with every date, so before the typing there is nothing of it to undo.
bool editsText(const QKeyEvent *key)
{
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::DeleteStartOfWord,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (key->matches(edit))
            return true;
    }
    return false;
}

// Redo as the user's platform names it, and Ctrl+Y wherever it is not
// (an X11 desktop names only Ctrl+Shift+Z), as every text field takes it.
bool isRedo(const QKeyEvent *key)
{
    return key->matches(QKeySequence::Redo)
           || (key->key() == Qt::Key_Y && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

} // namespace

QDateTime DateTyping::atOffsetOf(const QDateTime &moment, const QDateTime &reference)
{
    if (!moment.isValid() || !reference.isValid() || moment.offsetFromUtc() == reference.offsetFromUtc())
        return moment;
    const QDateTime same =
        QDateTime(moment.date(), moment.time(), Qt::OffsetFromUTC, reference.offsetFromUtc()).toLocalTime();
    return same.date() == moment.date() && same.time() == moment.time() ? same : moment;
}

QDateTime DateTyping::shownPart(const QDateTime &moment, const QString &format)
{
    QString bare = format;
    bare.remove(QRegularExpression(QStringLiteral("'[^']*'")));
    const QTime time = moment.time();
    const QTime shown(time.hour(), time.minute(), bare.contains(u's') ? time.second() : 0,
                      bare.contains(u'z') ? time.msec() : 0);
    if (!moment.isValid() || shown == time)
        return moment;
    QDateTime result = moment;
    result.setTime(shown);
    return atOffsetOf(result, moment);
}

void DateTyping::install(QDateTimeEdit *edit)
{
    if (!of(edit))
        new DateTyping(edit);
}

DateTyping *DateTyping::of(const QDateTimeEdit *edit)
{
    return edit ? edit->findChild<DateTyping *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString DateTyping::refusal(const QDateTimeEdit *edit)
{
    return edit->property(RefusalProperty).toString();
}

bool DateTyping::read(QDateTimeEdit *edit)
{
    DateTyping *typing = of(edit);
    return !typing || typing->finish(Reading::ForTheForm);
}

bool DateTyping::isTyping(const QDateTimeEdit *edit)
{
    const DateTyping *typing = of(edit);
    return typing && typing->m_typing;
}

void DateTyping::settle(QDateTimeEdit *edit)
{
    DateTyping *typing = of(edit);
    if (typing && !typing->m_typing)
        typing->setRefusal({});
}

void DateTyping::drop(QDateTimeEdit *edit)
{
    DateTyping *typing = of(edit);
    if (!typing)
        return;
    if (typing->m_typing) {
        typing->stopTyping();
        typing->setDate(edit->dateTime());
    }
    typing->setRefusal({});
    // Nor does a date of theirs come back by undo or redo, where the date shown stayed the same;
    // a visit to the calendar still open counts from the date the field shows now.
    typing->forgetDates();
    if (typing->m_calendarFrom)
        typing->m_calendarFrom = edit->dateTime();
}

DateTyping::DateTyping(QDateTimeEdit *edit)
    : QObject(edit)
    , m_edit(edit)
    , m_sign(new Sign(edit))
{
    edit->installEventFilter(this);
    m_held = edit->dateTime();
    m_given = m_held;
    // The calendar, once the field has made it.
    for (QObject *child : edit->children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    // A date set otherwise (the wheel, an arrow key, the calendar, the form
    // showing another row) ends the typing and what was refused in it.
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &moment) {
        if (m_applying)
            return;
        stopTyping();
        setRefusal({});
        // A step (an arrow key, the wheel) is one more whole date to undo;
        // so is a visit to the calendar, whole as it closes.
        if (m_stepping) {
            remember(m_stepFrom, moment);
            m_stepFrom = moment;
            m_set = moment;
            return;
        }
        if (m_calendarFrom)
            return;
        // Undo never goes across a date set otherwise (another row shown);
        // the edit telling again of the date just read (Enter) sets none.
        if (moment != m_set || moment.offsetFromUtc() != m_set.offsetFromUtc()) {
            forgetDates();
            m_given = moment;
        }
    });
}

QDateTime DateTyping::asGiven(const QDateTimeEdit *edit, const QDateTime &moment)
{
    const DateTyping *typing = of(edit);
    if (!typing || !moment.isValid() || moment == typing->m_given)
        return moment;
    return moment == shownPart(typing->m_given, edit->displayFormat()) ? typing->m_given : moment;
}

QLineEdit *DateTyping::line() const
{
    return m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

bool DateTyping::eventFilter(QObject *watched, QEvent *event)
{
    // The calendar the field makes the first time it pops up.
    if (watched == m_edit && event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    if (watched != m_edit && watched->parent() == m_edit && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()) {
        if (event->type() == QEvent::Show && !m_calendarFrom) {
            m_calendarFrom = m_edit->dateTime();
        } else if (event->type() == QEvent::Hide && m_calendarFrom) {
            // As it hides, the calendar gives back the date it was opened on when no day was picked.
            const QPointer<DateTyping> self(this);
            static_cast<QObject *>(watched)->event(event);
            if (!self || !m_calendarFrom)
                return true;
            const QDateTime from = *m_calendarFrom;
            m_calendarFrom.reset();
            remember(from, m_edit->dateTime());
            m_set = m_edit->dateTime();
            return true;
        }
        return false;
    }
    // The field's menu on its way: its Undo and Redo take back whole dates.
    if (m_menuOpening && event->type() == QEvent::ChildAdded && watched == line()) {
        watchMenu(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    if (watched == m_menu && event->type() == QEvent::Show) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            // Named as the line edit names them, in its words.
            const QString undoText = QCoreApplication::translate("QLineEdit", "&Undo");
            const QString redoText = QCoreApplication::translate("QLineEdit", "&Redo");
            for (QAction *action : menu->actions()) {
                const bool undo = action->objectName() == QLatin1String("edit-undo")
                                  || action->text().section(u'\t', 0, 0) == undoText;
                const bool redo = action->objectName() == QLatin1String("edit-redo")
                                  || action->text().section(u'\t', 0, 0) == redoText;
                if (!undo && !redo)
                    continue;
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                action->setEnabled(!(undo ? m_done : m_undone).isEmpty());
                connect(action, &QAction::triggered, this, [this, undo] { takeBack(undo); });
            }
        }
        return false;
    }
    // A field on its way out (its own part already gone) hears nothing of its focus going.
    if (watched != m_edit || !qobject_cast<QDateTimeEdit *>(watched))
        return false;
    const bool editable = !m_edit->isReadOnly() && m_edit->isEnabled();
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Back from the calendar, a menu or another window, the keyboard never left the field.
        if (!m_typing && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_held = m_edit->dateTime();
        // Given back by the application (after a save, by the busy form that
        // held it meanwhile): the text as it stands, typed or not, and the
        // caret where the user left it, not the first section selected.
        if (QLineEdit *edit = line(); edit && reason == Qt::OtherFocusReason && m_caretLeft) {
            QCoreApplication::sendEvent(edit, event);
            m_edit->update();
            const int size = static_cast<int>(edit->text().size());
            const int position = std::min(m_caretLeft->position, size);
            const int anchor = std::min(m_caretLeft->anchor, size);
            if (anchor == position)
                edit->setCursorPosition(position);
            else
                edit->setSelection(anchor, position - anchor);
            return true;
        }
        // Given by a button that showed the field ("Add End Date"): the keyboard
        // comes in as by Tab. A field that was typed into and left keeps its typing as it stands.
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason || (reason == Qt::OtherFocusReason && !m_caretLeft);
        if (QLineEdit *edit = line(); edit && m_typing) {
            // The edit would show its date again as it takes the keyboard: the text stays as typed.
            QCoreApplication::sendEvent(edit, event);
            m_edit->update();
            if (byKeyboard)
                edit->selectAll();
            return true;
        }
        if (!byKeyboard)
            return false;
        // Come in by the keyboard, the whole text is selected, as in any
        // text field: a date typed next replaces it, not its first section.
        static_cast<QObject *>(m_edit)->event(event);
        // The caret at its start: arrows and the wheel step the first section, as before.
        if (QLineEdit *edit = line(); edit && !m_typing)
            edit->setSelection(static_cast<int>(edit->text().size()), -static_cast<int>(edit->text().size()));
        return true;
    }
    case QEvent::Show: {
        // Shown again (its window or section back), the edit would show its
        // date over what is still typed: the typing stays as it was.
        QLineEdit *edit = line();
        if (!m_typing || !edit)
            return false;
        const QString typed = edit->text();
        const int position = edit->cursorPosition();
        static_cast<QObject *>(m_edit)->event(event);
        if (edit->text() != typed) {
            edit->setText(typed);
            edit->setCursorPosition(position);
        }
        return true;
    }
    case QEvent::HideToParent:
        // Taken off its form (a date removed): what was typed into it goes
        // with it, and cannot stop a save from where nobody sees it.
        if (m_typing || !m_refusal.isEmpty()) {
            stopTyping();
            setDate(m_edit->dateTime());
            setRefusal({});
        }
        [[fallthrough]];
    case QEvent::Hide:
        // Shown again ("Add End Date" after the date was removed), the field has no caret of the user's to give back.
        m_caretLeft.reset();
        return false;
    case QEvent::FocusOut: {
        if (const QLineEdit *edit = line()) {
            const int position = edit->cursorPosition();
            const int start = edit->selectionStart();
            m_caretLeft = Caret{position, start < 0 ? position : start == position ? start + edit->selectionLength() : start};
        }
        if (!m_typing)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
            // A menu, or another window for a moment: the typing waits for the user's return.
            if (QLineEdit *edit = line())
                QCoreApplication::sendEvent(edit, event);
            return true;
        }
        if (finish(Reading::Leave))
            return false;
        // Refused, it stays as typed, to be put right: the edit would show its date again as the keyboard goes.
        if (QLineEdit *edit = line())
            QCoreApplication::sendEvent(edit, event);
        m_edit->update();
        return true;
    }
    case QEvent::InputMethod: {
        // An input method's text is typed as keys are.
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (!editable || (input->commitString().isEmpty() && input->preeditString().isEmpty() && !m_typing))
            return false;
        startTyping();
        if (QLineEdit *edit = line())
            QCoreApplication::sendEvent(edit, event);
        return true;
    }
    case QEvent::ContextMenu: {
        // The field's menu edits its text as text too (Paste, Cut, Delete):
        // typed while it is open, and nothing typed when it took nothing.
        QLineEdit *edit = line();
        if (!editable || m_typing || !edit)
            return false;
        const QString before = edit->text();
        startTyping();
        const QPointer<DateTyping> self(this);
        m_menuOpening = true;
        edit->installEventFilter(this);
        static_cast<QObject *>(m_edit)->event(event);
        if (!self)
            return true;
        m_menuOpening = false;
        edit->removeEventFilter(this);
        if (m_typing && edit->text() == before)
            stopTyping();
        return true;
    }
    case QEvent::Wheel:
        if (!editable)
            return false;
        // A step over what was typed: it is read first, as before an arrow's step; refused, nothing steps.
        if (m_edit->hasFocus() && m_typing && !finish(Reading::Stay))
            return true;
        return step(event);
    case QEvent::KeyPress:
        // A key the text took no notice of comes back up from it: it ends here.
        if (m_forwarding) {
            m_forwardIgnored = true;
            event->accept();
            return true;
        }
        return handleKey(static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

bool DateTyping::handleKey(QKeyEvent *key)
{
    const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Tab and Shift+Tab go on to the next control, never from section to section.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !shortcut)
        return leave(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    if (m_edit->isReadOnly() || !m_edit->isEnabled())
        return false;
    // Outside a typing, undo and redo take back and give again a whole date,
    // never one keystroke of a text read before.
    if (!m_typing && (key->matches(QKeySequence::Undo) || isRedo(key))) {
        takeBack(key->matches(QKeySequence::Undo));
        return true;
    }
    // Within one, Ctrl+Y gives again what undo took of it, where the platform has it not.
    if (m_typing && isRedo(key) && !key->matches(QKeySequence::Redo)) {
        if (QLineEdit *edit = line())
            edit->redo();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Escape:
        // The date the field held when the keyboard came in.
        if (!m_typing && m_refusal.isEmpty() && m_edit->dateTime() == m_held)
            return false;
        stopTyping();
        setDate(m_held);
        setRefusal({});
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // What was typed is read first; refused, it stays to be put right.
        return m_typing && !finish(Reading::Stay);
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // So before a step.
        if (m_typing && !finish(Reading::Stay))
            return true;
        return step(key);
    default:
        break;
    }
    QLineEdit *edit = line();
    if (!edit)
        return false;
    if (!m_typing && !editsText(key))
        return false;
    startTyping();
    // The text's own editing: the caret moves over every character, and
    // nothing the edit would read section by section gets in the way.
    const QScopedValueRollback<bool> forwarding(m_forwarding, true);
    m_forwardIgnored = false;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(edit, &copy);
    // One the text has no use for (a function key) goes on as keys do.
    return !m_forwardIgnored;
}

void DateTyping::startTyping()
{
    QLineEdit *edit = line();
    if (m_typing || !edit)
        return;
    m_typing = true;
    // The edit reads its text section by section as it changes: it hears
    // nothing of it until the text is read whole.
    m_validator = const_cast<QValidator *>(edit->validator());
    edit->setValidator(nullptr);
    edit->blockSignals(true);
    emit typingChanged();
}

void DateTyping::stopTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    if (QLineEdit *edit = line()) {
        forgetKeystrokes();
        edit->blockSignals(false);
        edit->setValidator(m_validator);
    }
    emit typingChanged();
}

bool DateTyping::finish(Reading reading)
{
    QLineEdit *edit = line();
    if (!m_typing || !edit)
        return true;
    const QString text = edit->text().trimmed();
    const QDateTime held = m_edit->dateTime();
    const QString example = m_edit->locale().toString(held, m_edit->displayFormat());
    // Made when first needed: a form opens without loading the locale's patterns for each of its dates.
    if (!m_reader)
        m_reader.emplace(m_edit->locale(), m_edit->displayFormat());
    const DateTextReader::Result result = m_reader->read(text, example);
    QString refusal = result.refusal;
    if (result.reading) {
        const QTime time = result.reading->time.value_or(held.time());
        QDateTime moment(result.reading->date, time, m_edit->timeSpec());
        // A field that shows the day alone keeps a time of day nobody typed:
        // where the clocks skip it that day, it is the time they show after the change.
        if (!moment.isValid() && (!m_reader->showsTime() || !result.reading->time) && m_edit->timeSpec() == Qt::LocalTime) {
            const QDateTime before(result.reading->date.addDays(-1), time, Qt::LocalTime);
            if (before.isValid())
                moment = QDateTime(result.reading->date, time, Qt::OffsetFromUTC, before.offsetFromUtc()).toLocalTime();
        }
        const QDateTime earliest = m_edit->minimumDateTime(), latest = m_edit->maximumDateTime();
        if (!moment.isValid() || moment.date() != result.reading->date
            || (moment.time() != time && result.reading->time)) {
            refusal = tr("“%1” is a time the clocks skip here when they go forward. Type a time after the change.")
                          .arg(DateTextReader::quoted(text));
        } else if (moment < earliest || moment > latest) {
            const QLocale locale = m_edit->locale();
            const auto shown = [&locale](const QDate &date) {
                return locale.toString(date, DateFormatting::formatShowing(locale.dateFormat(QLocale::ShortFormat), date));
            };
            refusal = tr("“%1” is outside the dates this field takes, %2 to %3.")
                          .arg(DateTextReader::quoted(text), shown(earliest.date()), shown(latest.date()));
        } else {
            // Read where it stands (Enter, an arrow, a save), the caret keeps
            // its place from the text's end, which the date shown anew keeps
            // better than its start: at the end it stays at the end.
            const auto fromEnd = edit->text().size() - edit->cursorPosition();
            stopTyping();
            QDateTime read = atOffsetOf(moment, held);
            // The date the field shows, typed again (a character typed and
            // erased, a typing undone): the date held, with the seconds the
            // field hides; so the date the form gave it, typed back.
            if (read == shownPart(held, m_edit->displayFormat()))
                read = held;
            else
                read = asGiven(m_edit, read);
            setDate(read);
            setRefusal({});
            remember(held, read);
            if (reading != Reading::Leave && m_edit->hasFocus()) {
                // Moved there from elsewhere, so the edit hears of it: an arrow or the wheel
                // next steps the section at the caret, not the one it stepped before the typing.
                const int caret = static_cast<int>(std::max<qsizetype>(edit->text().size() - fromEnd, 0));
                {
                    const QSignalBlocker quiet(edit);
                    edit->setCursorPosition(caret == 0 ? 1 : 0);
                }
                edit->setCursorPosition(caret);
            }
            return true;
        }
    }
    setRefusal(refusal);
    // Told beside the field where the keyboard stays; a form tells it in its
    // error row, which moves the field as it shows, and the tip would stay
    // behind over it. Left, the typing stays as typed and the form is told.
    if (m_edit->isVisible() && reading == Reading::Stay)
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), refusal, m_edit);
    if (reading == Reading::Leave)
        emit leftRefused();
    return false;
}

// Shown anew even when the date is the one held, over whatever text was typed.
void DateTyping::setDate(const QDateTime &moment)
{
    m_applying = true;
    m_edit->setDateTime(moment);
    m_applying = false;
    m_set = m_edit->dateTime();
}

bool DateTyping::leave(bool next)
{
    QWidget *parent = m_edit->parentWidget();
    if (!parent)
        return false;
    FocusChain::move(parent, next);
    return true;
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
    emit refusalChanged();
}

// The line's own undo steps are keystrokes of a typing that is over: none is
// left to undo into a half-typed date.
void DateTyping::forgetKeystrokes()
{
    QLineEdit *edit = line();
    if (!edit || (!edit->isUndoAvailable() && !edit->isRedoAvailable()))
        return;
    const int position = edit->cursorPosition();
    const int start = edit->selectionStart();
    const int length = static_cast<int>(edit->selectedText().size());
    const QSignalBlocker quiet(edit);
    edit->setText(edit->text());
    if (start < 0 || length == 0)
        edit->setCursorPosition(position);
    else if (position == start)
        edit->setSelection(start + length, -length);
    else
        edit->setSelection(start, length);
}

void DateTyping::remember(const QDateTime &before, const QDateTime &after)
{
    if (after == before && after.offsetFromUtc() == before.offsetFromUtc())
        return;
    m_done.append({before, after});
    m_undone.clear();
}

bool DateTyping::step(QEvent *event)
{
    const QPointer<DateTyping> self(this);
    m_stepping = true;
    m_stepFrom = m_edit->dateTime();
    static_cast<QObject *>(m_edit)->event(event);
    if (self)
        m_stepping = false;
    return true;
}

void DateTyping::forgetDates()
{
    m_done.clear();
    m_undone.clear();
}

// Undo gives back the date from before the last typing read; redo the date it read.
void DateTyping::takeBack(bool undo)
{
    QList<ReadDate> &from = undo ? m_done : m_undone;
    if (from.isEmpty())
        return;
    const ReadDate step = from.takeLast();
    (undo ? m_undone : m_done).append(step);
    stopTyping();
    setDate(undo ? step.before : step.after);
    setRefusal({});
}

void DateTyping::watchMenu(QObject *menu)
{
    m_menu = menu;
    menu->installEventFilter(this);
}
