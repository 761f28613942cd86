#pragma once

#include "models/AppUser.h"
#include "views/home/HomeSection.h"

// The plug-in point of the home window: one entry per sidebar section, saying
// how its selection state, list and form are built.
namespace HomeSections {

const HomeSection &section(SidebarItem item);

// The content of the profile sheet for the signed-in user.
QWidget *makeProfileView(const AppUser &user, const Website &website, bool isAdmin,
                         const ViewEnvironment &environment, QWidget *parent);

} // namespace HomeSections
