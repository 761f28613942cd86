#pragma once

#include "components/form/ContentFormView.h"
#include "models/AppUser.h"
#include "models/WebsiteUser.h"
#include "views/users/UserFormState.h"

// The user form's work with the backend: the user's own `app_users` row (read
// afresh each time the form opens), the picture's media row, and the save that
// writes the row and then, only when it changed, the user's permission on the
// website.
class UserFormController : public ContentFormController<AppUser, UserFormState>
{
public:
    UserFormController(const Website &website, const WebsiteUser &user, const FormCallbacks &callbacks,
                       const ViewEnvironment &environment, QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }
    const WebsiteUser &user() const { return m_user; }

protected:
    UserFormValues valuesFrom(const AppUser &row, UserFormValues base) const override
    {
        return UserFormState::valuesFrom(row, base);
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage(std::optional<qint64> mediaId);

    WebsiteUser m_user;
};

// The administrator's editor of one website user: names, Markdown bio,
// picture, permission level and system information. Users are never created
// or deleted here.
class UserFormView : public ContentFormView
{
    Q_OBJECT
public:
    UserFormView(const Website &website, const WebsiteUser &user, const FormCallbacks &callbacks,
                 const ViewEnvironment &environment, QWidget *parent = nullptr);

    UserFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    UserFormController *m_controller;
};
