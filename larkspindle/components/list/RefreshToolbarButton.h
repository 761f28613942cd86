#pragma once

#include "components/AsyncAction.h"

#include <QToolButton>

// The reload button of a list's toolbar, also bound to Ctrl+R. Each press
// starts a reload of its own; the button has no busy state.
class RefreshToolbarButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RefreshToolbarButton(AsyncAction action, QWidget *parent = nullptr);

    void setAction(AsyncAction action);

private:
    AsyncAction m_action;
};
