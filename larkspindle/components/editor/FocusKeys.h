#pragma once

#include <QKeyEvent>

#include <optional>

// Ctrl+Tab and Ctrl+Shift+Tab move the keyboard out of a Markdown editor, on
// and back, from anywhere in its text, as they do from the desktop's text
// views: Tab alone may type a tab, indent a list item or go to a table's next
// cell there. Inline, for the rich editor's library too.
namespace FocusKeys {

// Whether `key` moves the keyboard on (true) or back (false); none for any other key.
inline std::optional<bool> step(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!modifiers.testFlag(Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    if (key->key() == Qt::Key_Backtab)
        return false;
    if (key->key() == Qt::Key_Tab)
        return !modifiers.testFlag(Qt::ShiftModifier);
    return std::nullopt;
}

} // namespace FocusKeys
