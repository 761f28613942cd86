#pragma once

#include "models/Tag.h"

#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

// Tags of a form as chips with a remove button, and an "Add Tag" menu of the
// tags not chosen yet. It only shows; the form decides what adding and
// removing do.
class TagChipsField : public QWidget
{
    Q_OBJECT
public:
    // `addable` gives the menu's tags when it opens.
    explicit TagChipsField(std::function<QList<Tag>()> addable, QWidget *parent = nullptr);

    // The chosen tags in display order; while `loading` a spinner stands in for them.
    void setTags(const QList<Tag> &chips, bool loading, bool canAdd);

signals:
    void tagAdded(qint64 tagId);
    void tagRemoved(qint64 tagId);

private:
    void fillMenu();

    std::function<QList<Tag>()> m_addable;
    QWidget *m_spinner;
    QWidget *m_chips;
    QLabel *m_noTags;
    QToolButton *m_add;
    QMenu *m_menu;
    QList<qint64> m_shownIds;
};
