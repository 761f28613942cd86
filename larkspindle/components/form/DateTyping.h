#pragma once

#include "models/DateTextReader.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

class QDateTimeEdit;
class QKeyEvent;
class QLineEdit;
class QValidator;
class QWidget;

// Typing into a date or date-and-time field. Its text is edited as text (the
// caret, a selection typed over where it lies, Backspace and Delete of one
// character, paste, undo) and read whole, in the locale's own ways of writing
// a date (DateTextReader), when the user leaves the field, presses Enter, an
// arrow key steps it, or the form saves. Tab and Shift+Tab leave the field,
// as from any other control. What cannot be read is refused at the field: a
// red frame and a tooltip quote it and say why, and the field keeps the date
// it held; the typing stays in place as typed, the keyboard gone or not, and
// counts as typed until it is put right or taken back. The sign stays
// until the field holds a date the user accepted: one read, Escape (which
// gives back the date the field held when the keyboard came in), undo, or
// another date set (a step, the calendar, the form reloaded or saved:
// settle()). Undo and redo take back and give again one whole date: a
// reading, a step of an arrow key or the wheel, or a visit to the calendar.
class DateTyping : public QObject
{
    Q_OBJECT

public:
    static void install(QDateTimeEdit *edit);
    // Why the last typed text was refused; empty while nothing is.
    static QString refusal(const QDateTimeEdit *edit);
    // Reads what is being typed into `edit`, if anything: false when it was
    // refused (the text stays, the sign says why), true otherwise.
    static bool read(QDateTimeEdit *edit);
    // The form's values were saved or set anew: signs of earlier refusals go.
    static void settle(QDateTimeEdit *edit);
    // The form's edits were dropped (Discard, Load Stored Version): what is
    // still typed goes with them, the field shows the date it holds, and
    // no refusal's sign nor undo step of theirs stays.
    static void drop(QDateTimeEdit *edit);
    // Text typed into `edit` waits to be read (or was refused and stays to be put right).
    static bool isTyping(const QDateTimeEdit *edit);
    static DateTyping *of(const QDateTimeEdit *edit);

    // `moment` at the UTC offset of `reference` when the clock shows that same
    // date and time there too (the hour repeated when summer time ends);
    // `moment` itself otherwise.
    static QDateTime atOffsetOf(const QDateTime &moment, const QDateTime &reference);
    // `moment` without the seconds and milliseconds a field of `format` does not show.
    static QDateTime shownPart(const QDateTime &moment, const QString &format);
    // The date the field was last given (a row shown) where `moment` is what
    // the field shows of it, seconds it hides and all: a date put back is
    // the date it was. `moment` otherwise.
    static QDateTime asGiven(const QDateTimeEdit *edit, const QDateTime &moment);

signals:
    // Typing began, or its text was read or dropped.
    void typingChanged();
    // A refusal was shown, or its sign went.
    void refusalChanged();
    // The keyboard left a typing that was refused: it stays, to be put right.
    void leftRefused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Stay: read where the keyboard stays (Enter, an arrow, the wheel);
    // ForTheForm: the same, asked by the form (a save, a way out), which
    // says a refusal where it says its other errors; Leave: the keyboard left.
    enum class Reading { Stay, ForTheForm, Leave };

    explicit DateTyping(QDateTimeEdit *edit);

    QLineEdit *line() const;
    bool handleKey(QKeyEvent *key);
    void startTyping();
    void stopTyping();
    bool finish(Reading reading);
    void setDate(const QDateTime &moment);
    bool leave(bool next);
    void setRefusal(const QString &message);
    void forgetKeystrokes();
    // One more whole date to undo, unless it is the same.
    void remember(const QDateTime &before, const QDateTime &after);
    // An arrow key or the wheel: the edit steps the date, one more whole date to undo.
    bool step(QEvent *event);
    // No whole date is left to undo or redo.
    void forgetDates();
    void takeBack(bool undo);
    void watchMenu(QObject *menu);

    QDateTimeEdit *m_edit;
    std::optional<DateTextReader> m_reader;
    QWidget *m_sign;

    bool m_typing = false;
    QPointer<QValidator> m_validator; // the edit's own, set aside while the text is typed
    QDateTime m_held; // the date the field held when the keyboard came in
    bool m_applying = false;
    bool m_forwarding = false;
    bool m_forwardIgnored = false;
    QString m_refusal;
    // Where the caret stood, and the other end of the selection, as the
    // keyboard last left the field: the keyboard given back finds it there.
    struct Caret
    {
        int position;
        int anchor;
    };
    std::optional<Caret> m_caretLeft;
    // Dates read from typings, to undo and redo whole: the date before each and the one read.
    struct ReadDate
    {
        QDateTime before;
        QDateTime after;
    };
    QList<ReadDate> m_done;
    QList<ReadDate> m_undone;
    QDateTime m_set; // the date the field was last given here
    QDateTime m_given; // the date set from outside (the row shown), not by the user
    bool m_stepping = false;
    QDateTime m_stepFrom;
    // The date the field held as its calendar opened, while it is open.
    std::optional<QDateTime> m_calendarFrom;
    // The field's menu, while it opens over a field with no typing of its own.
    bool m_menuOpening = false;
    QPointer<QObject> m_menu;
};
