#pragma once

#include "components/AsyncAction.h"

#include <QPointer>
#include <QPushButton>

class BusySpinner;
class SaveState;

// The form's save button. It reads the form's save flags and never writes
// them: a check mark while `saveSucceeded`, a spinner while `isSaving`,
// otherwise the save symbol; the icon slot keeps one size so the button does
// not change width between these looks.
class SaveButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool prominent READ isProminent)
    Q_PROPERTY(QColor tint READ tint)

public:
    explicit SaveButton(SaveState *state, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }

    // The form's own reason to refuse saving (an invalid slug, say).
    void setSaveDisabled(bool disabled);
    bool isSaveDisabled() const { return m_saveDisabled; }

    void setAction(AsyncAction action);

    // Filled look (every case but a plain refusal) and its colour.
    bool isProminent() const;
    QColor tint() const;

private:
    void refresh();

    QPointer<SaveState> m_state;
    BusySpinner *m_spinner;
    AsyncAction m_action;
    bool m_saveDisabled = false;
};
