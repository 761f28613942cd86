#pragma once

#include "components/ViewEnvironment.h"
#include "components/form/FormCallbacks.h"
#include "components/list/SectionContext.h"
#include "components/widgets/EmptyStateView.h"
#include "components/list/SectionState.h"
#include "models/Website.h"
#include "views/home/SidebarItem.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// How one section plugs into the home window: its selection state, its list
// (middle column) and its form (detail column). A section that lands replaces its
// entry in HomeSections; the home window itself never changes for it.
struct HomeSection {
    SidebarItem item = SidebarItem::Users;
    // Raw item type of the pop-out windows that edit this section's items
    // ("post", "podcastEpisode", ...); empty: no pop-out window edits them.
    QString popoutItemType;
    // The item type under which the section's edit forms are registered, so an
    // item has one form across the main windows: the pop-out item type, and
    // "user" for users; empty: any window may show the item (orders only show).
    QString formItemType;
    // Whether the section has a create flag (the eight content sections).
    bool canCreate = false;
    // False for media: its library is the last column, no detail column exists.
    bool hasDetailColumn = true;
    EmptyStateText emptyState;

    std::function<std::unique_ptr<SectionStateBase>()> makeState;
    std::function<QWidget *(const SectionContext &, QWidget *parent)> makeList;
    // The form for the state's selected item, or the create form when `creating`.
    std::function<QWidget *(const SectionContext &, bool creating, const FormCallbacks &, QWidget *parent)> makeForm;
};

// Builds the entry of a section whose rows are Item records. ListView and
// FormView are given typed state and the item.
template<class Item>
struct TypedSection {
    using ListFactory =
        std::function<QWidget *(const Website &, SectionState<Item> &, const ViewEnvironment &, QWidget *parent)>;
    using FormFactory = std::function<QWidget *(const Website &, const std::optional<Item> &, const FormCallbacks &,
                                                const ViewEnvironment &, QWidget *parent)>;

    static HomeSection make(HomeSection section, ListFactory list, FormFactory form,
                            std::function<qint64(const Item &)> idOf = {})
    {
        section.makeState = [idOf]() -> std::unique_ptr<SectionStateBase> {
            if (idOf)
                return std::make_unique<SectionState<Item>>(idOf);
            return std::make_unique<SectionState<Item>>();
        };
        section.makeList = [list](const SectionContext &context, QWidget *parent) {
            return list(context.website, static_cast<SectionState<Item> &>(*context.state), context.environment, parent);
        };
        section.makeForm = [form](const SectionContext &context, bool creating, const FormCallbacks &callbacks,
                                  QWidget *parent) {
            const auto &state = static_cast<const SectionState<Item> &>(*context.state);
            return form(context.website, creating ? std::nullopt : state.selected(), callbacks, context.environment,
                        parent);
        };
        return section;
    }
};
