#pragma once

#include "components/form/ChipsField.h"
#include "models/Tag.h"

#include <functional>

// Tags of a form as chips with a remove button, and an "Add Tag" menu of the
// tags not chosen yet. It only shows; the form decides what adding and
// removing do.
class TagChipsField : public ChipsField
{
    Q_OBJECT
public:
    // `addable` gives the menu's tags when it opens.
    explicit TagChipsField(std::function<QList<Tag>()> addable, QWidget *parent = nullptr);

    // The chosen tags in display order; while `loading` a spinner stands in for
    // them. `unread`: the tags could not be read, so having none shown says so
    // rather than "No tags selected". `noneChosen` false: tags are chosen that
    // have no chip (not among the loaded ones), so no empty text shows.
    void setTags(const QList<Tag> &chips, bool loading, bool canAdd, bool unread = false, bool noneChosen = true);

signals:
    void tagAdded(qint64 tagId);
    void tagRemoved(qint64 tagId);
};
