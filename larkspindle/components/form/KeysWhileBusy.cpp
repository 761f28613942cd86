#include "components/form/KeysWhileBusy.h"

#include "components/editor/MarkdownEditorField.h"
#include "components/widgets/ModifierKeys.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

template<std::size_t N>
bool matchesAny(const QKeyEvent *key, const QKeySequence::StandardKey (&standards)[N])
{
    return std::any_of(std::begin(standards), std::end(standards),
                       [key](QKeySequence::StandardKey standard) { return key->matches(standard); });
}

// Pressed alone or with Shift: no shortcut of the window's.
bool typedPlainly(const QKeyEvent *key)
{
    return (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier))
           == Qt::NoModifier;
}

// Whether a text field takes the key itself rather than let a shortcut have
// it: what types, erases, moves the caret or edits (paste, undo). The window's
// own shortcuts (Ctrl+W, Ctrl+Q) still act while the form is busy, as they
// would from the field.
bool typesIntoAField(const QKeyEvent *key)
{
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::SelectAll,
        QKeySequence::Deselect,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::Backspace,
        QKeySequence::InsertParagraphSeparator,
        QKeySequence::InsertLineSeparator,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextLine,
        QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToNextPage,
        QKeySequence::MoveToPreviousPage,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine,
        QKeySequence::SelectPreviousLine,
        QKeySequence::SelectNextPage,
        QKeySequence::SelectPreviousPage,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    if (matchesAny(key, editing))
        return true;
    if (!typedPlainly(key))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return !key->text().isEmpty();
    }
}

// Whether `key`, pressed in a text field, changes its text.
bool changesText(const QKeyEvent *key, bool returnTypes)
{
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::Backspace,
    };
    // Ctrl+Y redoes in the fields on every desktop, also where the platform names only Ctrl+Shift+Z.
    if (matchesAny(key, editing) || (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier))
        return true;
    if (!typedPlainly(key))
        return false;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return returnTypes;
    default:
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
}

// Whether `event` is a step of a key that moves between controls.
bool movesOn(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
        && event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// The rich editor whose page takes the keys `widget` is given, if any.
RichTextEditor *richEditorOf(QWidget *widget)
{
    for (QWidget *parent = widget; parent; parent = parent->parentWidget()) {
        if (auto *field = qobject_cast<MarkdownEditorField *>(parent)) {
            RichTextEditor *editor = field->webView();
            QWidget *view = editor ? editor->widget() : nullptr;
            return view && (view == widget || view->isAncestorOf(widget)) ? editor : nullptr;
        }
    }
    return nullptr;
}

} // namespace

KeysWhileBusy::KeysWhileBusy(QWidget *form)
    : QWidget(form)
{
    setObjectName(QStringLiteral("keysWhileBusy"));
    // Given the keyboard only by the form, never by Tab or a click.
    setFocusPolicy(Qt::NoFocus);
    // An input method's text reaches only a widget that takes it.
    setAttribute(Qt::WA_InputMethodEnabled);
    // On screen, so it can have the keyboard, but without a point of its own.
    setGeometry(0, 0, 0, 0);
}

bool KeysWhileBusy::takesText(QWidget *widget)
{
    return widget->testAttribute(Qt::WA_InputMethodEnabled) || richEditorOf(widget);
}

void KeysWhileBusy::take()
{
    drop();
    // As a popup takes it: the field keeps its selection and caret for the keys that follow.
    setFocus(Qt::PopupFocusReason);
}

bool KeysWhileBusy::holdsTyping() const
{
    return std::any_of(m_kept.cbegin(), m_kept.cend(), [](const std::unique_ptr<QEvent> &event) {
        return event->type() == QEvent::InputMethod
               || (event->type() == QEvent::KeyPress && !isModifierKey(static_cast<const QKeyEvent *>(event.get())->key()));
    });
}

bool KeysWhileBusy::holdsTextChange(bool returnTypes) const
{
    return std::any_of(m_kept.cbegin(), m_kept.cend(), [returnTypes](const std::unique_ptr<QEvent> &event) {
        if (event->type() == QEvent::InputMethod)
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        return changesText(static_cast<const QKeyEvent *>(event.get()), returnTypes);
    });
}

void KeysWhileBusy::drop()
{
    m_kept.clear();
    m_pressed.clear();
}

bool KeysWhileBusy::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Kept with its key: the rich editor's page takes an editing shortcut (paste) from it.
        auto *key = static_cast<QKeyEvent *>(event);
        if (typesIntoAField(key)) {
            key->accept();
            keep(event);
        }
        return true;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        keep(event);
        m_pressed.insert(key->key());
        return true;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // A release without a key code may carry an input method's text.
        if (key->key() == 0 ? !key->text().isEmpty() : m_pressed.contains(key->key())) {
            keep(event);
            if (!key->isAutoRepeat())
                m_pressed.remove(key->key());
        }
        return true;
    }
    case QEvent::InputMethod: {
        // Only what the input method commits is text; what it still composes is shown by it.
        const auto *input = static_cast<const QInputMethodEvent *>(event);
        if (!input->commitString().isEmpty()) {
            QInputMethodEvent committed;
            committed.setCommitString(input->commitString());
            keep(&committed);
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void KeysWhileBusy::keep(const QEvent *event)
{
    // Past the limit the user hears that a key went nowhere.
    if (m_kept.size() >= keptLimit) {
        if (event->type() == QEvent::KeyPress)
            QApplication::beep();
        return;
    }
    m_kept.emplace_back(event->clone());
}

void KeysWhileBusy::giveTo(QWidget *owner)
{
    std::vector<std::unique_ptr<QEvent>> kept = std::exchange(m_kept, {});
    m_pressed.clear();
    if (!owner || kept.empty())
        return;
    const QPointer<KeysWhileBusy> self(this);
    const QPointer<QWidget> into(owner);
    const QPointer<QWidget> userPut = window()->focusWidget();
    const bool following = userPut == owner;
    for (auto next = kept.begin(); next != kept.end(); ++next) {
        QWidget *receiver = following ? window()->focusWidget() : into.data();
        if (!receiver)
            return;
        // A rich editor's page takes them once its editor has the keyboard,
        // behind what it holds already: it gets them all.
        if (RichTextEditor *editor = richEditorOf(receiver)) {
            std::vector<std::unique_ptr<QEvent>> rest(std::make_move_iterator(next), std::make_move_iterator(kept.end()));
            editor->holdInput(receiver, std::move(rest));
            break;
        }
        // Past a Tab that moved on to a button, only keys that move on again are
        // given: a kept key never presses a button.
        if (!takesText(receiver) && !movesOn(next->get()))
            continue;
        QCoreApplication::sendEvent(receiver, next->get());
        if (!self)
            return;
    }
    // A Tab given to the field moved the keyboard on, away from where the user had put it.
    if (!following && userPut && window()->focusWidget() != userPut)
        userPut->setFocus(Qt::OtherFocusReason);
}
