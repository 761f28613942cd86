#pragma once

#include "components/ViewEnvironment.h"

#include <QDialog>
#include <QPointer>

class LoginView;

// The sign-in step in a sheet over a window whose session the server ended:
// the window and its forms stay behind it with their edits, and the line at
// the top says why. It cannot be dismissed; it goes when the session manager
// leaves the ended session (the same user resumed, or another user's sign-in
// was accepted).
class SessionEndedSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SessionEndedSheet(const ViewEnvironment &environment, QWidget *parent);

    LoginView *loginView() const { return m_loginView; }

    // Shows the sheet over `window` while its session has ended, and closes it
    // when that is over; `sheet` holds the one shown there.
    static void follow(const ViewEnvironment &environment, QWidget *window, QPointer<SessionEndedSheet> &sheet);

    // Escape and the window's close button leave it open.
    void reject() override {}

private:
    LoginView *m_loginView;
};
