#pragma once

#include "models/AppUser.h"
#include "views/home/HomeSection.h"
#include "views/home/PlaceholderFormView.h"
#include "views/home/PlaceholderListView.h"
#include "views/home/SidebarItem.h"

#include <functional>

class QDialog;

// The plug-in point of the home window: one entry per sidebar section, saying
// how its selection state, list and form are built.
namespace HomeSections {

const HomeSection &section(SidebarItem item);

// Swaps a section's list and form for placeholders that take the same values
// and report through the same callbacks, so the home window can be exercised
// without a backend or a web engine (tests).
void replace(HomeSection section);

template<class Item>
HomeSection placeholder(HomeSection section)
{
    const SidebarItem item = section.item;
    return TypedSection<Item>::make(
        std::move(section),
        [item](const Website &, SectionState<Item> &state, const ViewEnvironment &, QWidget *parent) -> QWidget * {
            return new PlaceholderListView(SidebarItems::title(item), &state, parent);
        },
        [item](const Website &, const std::optional<Item> &selected, const FormCallbacks &callbacks,
               const ViewEnvironment &, QWidget *parent) -> QWidget * {
            const std::optional<qint64> id = selected ? std::optional<qint64>(selected->id) : std::nullopt;
            return new PlaceholderFormView(SidebarItems::title(item), id, callbacks, parent);
        });
}

// The profile sheet of the signed-in user over `parent`, opened; it deletes itself when closed.
QDialog *openProfileSheet(const AppUser &user, const Website &website, bool isAdmin,
                          const ViewEnvironment &environment, QWidget *parent);

// Swaps the profile sheet for another that opens the same way, so the home
// window can be exercised without a backend or a web engine (tests).
using ProfileSheetFactory = std::function<QDialog *(const AppUser &, const Website &, bool isAdmin,
                                                    const ViewEnvironment &, QWidget *parent)>;
void replaceProfileSheet(ProfileSheetFactory factory);

} // namespace HomeSections
