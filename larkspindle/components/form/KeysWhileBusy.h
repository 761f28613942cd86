#pragma once

#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

// Where a form's keyboard rests while the form takes no input (it saves,
// reads or hands over): what is typed meanwhile (keys, Tab among them, and
// an input method's text) is kept in order and typed into the form's field
// once the form takes input again. Never in the Tab chain, never disabled
// with the form, taking no room on screen.
class KeysWhileBusy : public QWidget
{
    Q_OBJECT
public:
    explicit KeysWhileBusy(QWidget *form);

    // Takes the keyboard from the form, whose widget that has it stops taking input.
    void take();
    // Whether the keyboard still rests here (the user may have put it elsewhere meanwhile).
    bool hasKeyboard() const { return window()->focusWidget() == this; }
    // Whether anything was typed meanwhile that may change a text.
    bool holdsTyping() const;
    // Whether what was typed meanwhile changes a text: letters, an input
    // method's text, Backspace, Delete, a paste or cut, undo or redo, and
    // Return where `returnTypes` (a field of several lines). Tab, arrows,
    // Page Down or Escape change none.
    bool holdsTextChange(bool returnTypes) const;
    bool isEmpty() const { return m_kept.empty(); }
    // Types what was kept into `owner`, the widget that had the keyboard (or
    // took it back in its place), and forgets it. Where the keyboard is in
    // that widget again, the keys follow it as real ones would (a Tab moves
    // on, and what follows lands in the next field); where the user put it
    // elsewhere meanwhile, they all go to `owner`, and the keyboard stays
    // where the user put it.
    void giveTo(QWidget *owner);
    // Forgets what was kept: typed against values that are gone, or for a form that goes.
    void drop();

    // Whether `widget` takes typed text (a field, a date, a rich editor's page, whose
    // own input method may be off while its page has no caret), not a button.
    static bool takesText(QWidget *widget);

    // The most kept at once: a few pages of typing.
    static constexpr std::size_t keptLimit = 4096;

protected:
    bool event(QEvent *event) override;

private:
    void keep(const QEvent *event);

    std::vector<std::unique_ptr<QEvent>> m_kept;
    // Keys pressed here, so that a release whose press went elsewhere (the
    // Enter that pressed Save) is not typed into the field.
    QSet<int> m_pressed;
};
