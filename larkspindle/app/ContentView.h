#pragma once

#include "components/ViewEnvironment.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;
class SessionEndedSheet;
class QStackedLayout;

// The content of every main window: exactly one screen chosen by the session
// state (splash, sign-in, website selector, home), and the session manager's
// error message in an "Error" alert over whichever screen is showing.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(const ViewEnvironment &environment, QWidget *parent = nullptr);

    QWidget *currentScreen() const { return m_screen; }
    SessionEndedSheet *sessionEndedSheet() const;

signals:
    // Each time the content is shown, as a window's content appearing.
    void appeared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showScreenForState();
    void showErrorAlert();

    ViewEnvironment m_environment;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QMessageBox> m_alert;
    // The sign-in sheet over the screen while the server has ended the session.
    QPointer<SessionEndedSheet> m_sessionSheet;
};
