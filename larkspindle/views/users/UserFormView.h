#pragma once

#include "components/form/ContentFormView.h"
#include "models/AppUser.h"
#include "models/WebsiteUser.h"
#include "views/users/UserFormState.h"

class LinksAndTagsEditor;

// A form over one person's own `app_users` row (read afresh each time the
// form opens): names, bio and picture, the picture's media row loaded after
// the row, and a save that writes the row.
class PersonFormController : public ContentFormController<AppUser, UserFormState>
{
public:
    PersonFormController(Kind kind, UserFormState state, const Website &website, qint64 userId,
                         const FormCallbacks &callbacks, const ViewEnvironment &environment, QObject *parent)
        : ContentFormController(std::move(kind), std::move(state), website, userId, callbacks, environment, parent)
    {
    }

    bool isValid() const override { return state().isValid(); }

protected:
    UserFormValues valuesFrom(const AppUser &row, UserFormValues base) const override
    {
        return UserFormState::valuesFrom(row, base);
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage();
};

// The user form's work with the backend: the person's row, and after it,
// only when it changed, the user's permission on the website.
class UserFormController : public PersonFormController
{
public:
    UserFormController(const Website &website, const WebsiteUser &user, const FormCallbacks &callbacks,
                       const ViewEnvironment &environment, QObject *parent = nullptr);

    const WebsiteUser &user() const { return m_user; }

protected:
    SaveJob prepareSave(const QDateTime &now) override;

private:
    WebsiteUser m_user;
};

// A form over a person's row: it lays out the names, the bio and the picture.
class PersonFormView : public ContentFormView
{
    Q_OBJECT
protected:
    PersonFormView(PersonFormController *controller, Texts texts, QWidget *parent);

    // "First Name" and "Last Name", the Markdown "Bio" and the "Photo" section.
    void addPersonSections(const QString &bioDescription);

private:
    PersonFormController *m_person;
};

// The administrator's editor of one website user: names, Markdown bio,
// picture, permission level, social links, tags and system information.
// Users are never created or deleted here.
class UserFormView : public PersonFormView
{
    Q_OBJECT
public:
    UserFormView(const Website &website, const WebsiteUser &user, const FormCallbacks &callbacks,
                 const ViewEnvironment &environment, QWidget *parent = nullptr);

    UserFormController *controller() const { return m_controller; }
    LinksAndTagsEditor *linksAndTags() const { return m_linksAndTags; }

protected:
    QString subtitle() const override;

private:
    UserFormController *m_controller;
    LinksAndTagsEditor *m_linksAndTags = nullptr;
};
