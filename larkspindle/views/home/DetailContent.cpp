/*
 * Chooses the detail column's content through a chain of checks in which the first match returns,
 * so their order is the priority.
 */
#include "views/home/DetailContent.h"

#include "services/PopoutWindowTracker.h"
#include "views/home/HomeSection.h"

DetailContent DetailContent::decide(const HomeSection *section, bool isCreating, std::optional<qint64> selectedId,
                                    const QSet<QString> &openPopoutItems, const QSet<QString> &otherWindowItems)
{
    if (!section || !section->hasDetailColumn)
        return {Kind::Nothing, std::nullopt};
    if (section->canCreate && isCreating)
        return {Kind::CreateForm, std::nullopt};
    if (!selectedId)
        return {Kind::EmptyState, std::nullopt};
    // From here on selectedId holds a value, so it may be dereferenced. An empty item type skips
    // its check, and a pop-out window is reported before another main window.
    if (!section->popoutItemType.isEmpty()
        && openPopoutItems.contains(PopoutWindowTracker::popoutKey(section->popoutItemType, *selectedId)))
        return {Kind::PopoutNotice, selectedId};
    if (!section->formItemType.isEmpty()
        && otherWindowItems.contains(PopoutWindowTracker::popoutKey(section->formItemType, *selectedId)))
        return {Kind::OtherWindowNotice, selectedId};
    return {Kind::EditForm, selectedId};
}
