/*
 * Plugs a user list and a user form into the generic split view. The base class receives one
 * factory for the list, one for the form and the texts shown when nothing is selected. The
 * constructor body then adjusts the list and supplies callbacks through which a finished form
 * closes itself and, after a save, has the list read again.
 */
#include "views/users/UsersView.h"

#include "views/users/UserFormView.h"
#include "views/users/UserListView.h"

#include <QPointer>

UsersView::UsersView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                     QWidget *parent)
    : SectionSplitView<WebsiteUser>(
          QStringLiteral("usersView"),
          [website, client](SectionState<WebsiteUser> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<WebsiteUser> *&column) -> QWidget * {
              column = new UserListView(website, state, guard, client, host);
              return column;
          },
          {QObject::tr("No User Selected"), QStringLiteral("person"),
           QObject::tr("Select a user from the list to edit their profile")},
          [website, environment = unguarded(environment)](const std::optional<WebsiteUser> &user,
                                                            const FormCallbacks &callbacks,
                                                            QWidget *host) -> QWidget * {
              // There is no create mode: a form is only built for a chosen user.
              return new UserFormView(website, *user, callbacks, environment, host);
          },
          parent)
{
    column()->setRefreshButtonShown(true);
    column()->setReloadsWhenCleared(false);
    // The callbacks are held by the form, so they check a QPointer, which turns null once the view
    // is destroyed, instead of trusting a captured this.
    QPointer<UsersView> self(this);
    setFormCallbacks([self](bool) {
        FormCallbacks callbacks;
        callbacks.onSave = [self] {
            if (!self)
                return;
            self->closeForm();
            self->column()->reload();
        };
        callbacks.onCancel = [self] {
            if (self)
                self->closeForm();
        };
        return callbacks;
    });
}
