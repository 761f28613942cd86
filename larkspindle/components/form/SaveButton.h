#pragma once

#include "components/AsyncAction.h"

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

class BusySpinner;
class SaveState;

// The form's save button. It reads the form's save flags and never writes
// them: a check mark while `saveSucceeded`, a spinner while `isSaving`,
// otherwise the save symbol; the icon slot keeps one size so the button does
// not change width between these looks, and one look cross-fades into the
// next over 0.2 seconds, easing in and out.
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

    // The cross-fade from the icon shown before the last change of the flags.
    QVariantAnimation *iconSwap() { return &m_iconSwap; }

private:
    enum class IconLook { Save, Spinner, Check };
    IconLook iconLook() const;
    void startIconSwap();
    void refresh();

    QPointer<SaveState> m_state;
    BusySpinner *m_spinner;
    IconLook m_iconLook = IconLook::Save;
    QVariantAnimation m_iconSwap;
    // The icon as it was shown when the swap began.
    QPixmap m_swappedOut;
    AsyncAction m_action;
    bool m_saveDisabled = false;
};
