#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Website.h"
#include "models/WebsiteUser.h"

class BackendClient;

// A users screen on its own: the website's users (searched, with a refresh
// button) beside the user form, with a selection of its own and no
// unsaved-changes guard. Users are only edited. A click on empty space keeps
// the form; "Close" closes it without reading the users again; a save closes
// it and reloads every user.
class UsersView : public SectionSplitView<WebsiteUser>
{
public:
    UsersView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
              QWidget *parent = nullptr);
};
