#pragma once

#include "components/form/ContentFormView.h"
#include "models/AppUser.h"
#include "views/users/UserFormView.h"

#include <functional>

class DialogSheet;
class LinksAndTagsEditor;

// The signed-in user's own row: it is read when the sheet opens, so a later
// opening in the same session starts from what was saved last. The sheet has
// no change test: "Save" writes what it shows.
class ProfileController : public PersonFormController
{
public:
    ProfileController(const AppUser &user, const Website &website, const FormCallbacks &callbacks,
                      const ViewEnvironment &environment, QObject *parent = nullptr);

    bool hasChanges() const override { return true; }
    // Whether what the sheet shows differs from what was read: leaving asks then.
    bool hasEdits() const { return state().hasChanges(); }
    const AppUser &user() const { return m_user; }

private:
    AppUser m_user;
};

// The content of the "Edit Profile" sheet: names, Markdown bio, picture, the
// user's social links and, for an administrator of a website with tags, the
// user's tags on it.
class ProfileView : public PersonFormView
{
    Q_OBJECT
public:
    ProfileView(const AppUser &user, const Website &website, bool isAdmin, const FormCallbacks &callbacks,
                const ViewEnvironment &environment, QWidget *parent = nullptr);

    ProfileController *controller() const { return m_controller; }
    LinksAndTagsEditor *linksAndTags() const { return m_linksAndTags; }

    // The sheet over `over` with "Cancel" and "Save"; a save runs `onSave`
    // and closes it. Opened already; deletes itself when closed.
    static DialogSheet *present(QWidget *over, const AppUser &user, const Website &website, bool isAdmin,
                                const ViewEnvironment &environment, std::function<void()> onSave = {});

protected:
    QString subtitle() const override;

private:
    ProfileController *m_controller;
    LinksAndTagsEditor *m_linksAndTags = nullptr;
};
