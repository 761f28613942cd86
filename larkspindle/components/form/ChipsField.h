#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

// Chosen records of a form as coloured chips with a remove button, and a
// menu of the records that can still be added. It only shows; the form
// decides what adding and removing do.
class ChipsField : public QWidget
{
    Q_OBJECT
public:
    struct Texts {
        // Names the parts: "tag" gives tagChip, removeTagButton, addTagButton,
        // addTagMenu, addTagAction, noTagsLabel, tagChips and the property tagId.
        QString stem;
        QString emptyText; // "No tags selected"
        QString addLabel;  // "Add Tag"
        QColor colour;
        qreal fillOpacity = 0.15;
    };
    struct Chip {
        qint64 id = 0;
        QString text;
        QString detail; // shown smaller after the text, e.g. "(€6.50)"; empty: none
    };
    struct Entry {
        qint64 id = 0;
        QString text;
    };

    // `addable` gives the menu's entries when it opens.
    ChipsField(Texts texts, std::function<QList<Entry>()> addable, QWidget *parent = nullptr);

    // The chips in display order. While `loading` a spinner stands in for
    // them; `showEmptyText` shows the empty text when there are no chips;
    // `canAdd` enables the menu button and `showAdd` shows it.
    void setChips(const QList<Chip> &chips, bool loading, bool showEmptyText, bool canAdd, bool showAdd = true);
    // What stands in place of no chips; Texts::emptyText until changed.
    void setEmptyText(const QString &text);

signals:
    void added(qint64 id);
    void removed(qint64 id);

private:
    void fillMenu();

    Texts m_texts;
    std::function<QList<Entry>()> m_addable;
    QWidget *m_spinner;
    QWidget *m_chips;
    QLabel *m_empty;
    QToolButton *m_add;
    QMenu *m_menu;
    QList<Chip> m_shown;
    bool m_shownOnce = false;
};
