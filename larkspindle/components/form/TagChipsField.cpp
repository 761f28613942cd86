/*
 * Maps tags to the id-and-name entries and chips of the base field, and forwards its add and
 * remove signals as tag signals.
 */
#include "components/form/TagChipsField.h"

#include "platform/Theme.h"

TagChipsField::TagChipsField(std::function<QList<Tag>()> addable, QWidget *parent)
    : ChipsField({QStringLiteral("tag"), tr("No tags selected"), tr("Add Tag"), Theme::blue()},
                 [addable = std::move(addable)] {
                     QList<Entry> entries;
                     for (const Tag &tag : addable())
                         entries.append({tag.id, tag.tagName});
                     return entries;
                 },
                 parent)
{
    connect(this, &ChipsField::added, this, &TagChipsField::tagAdded);
    connect(this, &ChipsField::removed, this, &TagChipsField::tagRemoved);
}

void TagChipsField::setTags(const QList<Tag> &chips, bool loading, bool canAdd, bool unread, bool noneChosen)
{
    // Set on every call, so the failure text goes away once a later read succeeds.
    setEmptyText(unread ? tr("The tags could not be read") : tr("No tags selected"));
    QList<Chip> items;
    for (const Tag &tag : chips)
        items.append({tag.id, tag.tagName, {}});
    // noneChosen goes before canAdd here, unlike in this method's parameters; both are bool, so a
    // swap would still compile.
    setChips(items, loading, noneChosen, canAdd);
}
