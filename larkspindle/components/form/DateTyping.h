#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

class QDateTimeEdit;
class QLineEdit;
class QWidget;

// Typing into a date or date-and-time field, in the format the field shows.
// Each section takes its digits (or the first letters of AM/PM): one that can
// take no further digit is full and moves on to the next by itself; a
// separator or Tab moves on from one that is not. After a section moved on by
// itself, the separator or Tab the user types next is the move already made,
// never a second one. A selection over more than one section (the whole field
// selected) is typed over from its first section. What cannot be read (a 13th
// month, a day April lacks, a year short of its digits) is refused at the
// field: the typing stops there and a red frame and a tooltip say why; once
// the user leaves, the field holds the date it held before the typing, and the
// sign stays until the user types what can be read or the date changes
// otherwise.
class DateTyping : public QObject
{
    Q_OBJECT

public:
    // Takes over typing in `edit`; its format must be made of numbers and
    // AM/PM alone (as short formats are), otherwise the edit keeps its own.
    static void install(QDateTimeEdit *edit);
    // Why the last typed text was refused; empty while nothing is.
    static QString refusal(const QDateTimeEdit *edit);

    // `moment` at the UTC offset of `reference` when the clock shows that same
    // date and time there too (the hour repeated when summer time ends);
    // `moment` itself otherwise.
    static QDateTime atOffsetOf(const QDateTime &moment, const QDateTime &reference);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Day, Month, Year2, Year4, Hour12, Hour24, Minute, Second, AmPm };
    struct Part
    {
        Kind kind;
        int width = 0; // digits shown at least (1 or 2; 4 for a four-digit year)
        bool lower = false; // am/pm in lower case
        QString literal; // the text that follows the section
    };
    struct Draft
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        bool valid() const;
    };

    DateTyping(QDateTimeEdit *edit, QString lead, QList<Part> parts);

    QLineEdit *line() const;
    bool begin();
    void handleChar(QChar c);
    bool handleTab(bool next);
    void handleErase();
    void finish();
    bool commit();
    void moveTo(int index, bool byItself);
    bool accepts(const QString &entry) const;
    bool readable(const QString &entry) const;
    bool full(const QString &entry) const;
    int value(int index) const;
    void setValue(int index, int value);
    void take(const QString &entry);
    void apply();
    void show();
    QString render(bool withEntry, QList<QPair<int, int>> *spans = nullptr) const;
    QString partName(Kind kind) const;
    void refuse(const QString &message);
    void setRefusal(const QString &message);

    QDateTimeEdit *m_edit;
    QString m_lead;
    QList<Part> m_parts;
    QWidget *m_sign;

    bool m_active = false;
    int m_index = 0;
    std::optional<QString> m_entry; // what was typed in the section; none: its value shows
    bool m_broken = false; // the entry cannot be read; only erasing it goes on
    bool m_movedOn = false; // the section was reached by the one before filling up
    int m_before = 0; // the section's value before its entry
    Draft m_draft;
    QDateTime m_started; // the date the field held when the typing began
    QDateTime m_seen; // the date the edit told of last
    int m_selStart = -1, m_selLength = 0;
    bool m_applying = false;
    QString m_refusal;
};
