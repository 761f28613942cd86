#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class BusySpinner;
class QPushButton;
class QScrollArea;
class QLabel;
class QVBoxLayout;

// The frame of a picker-style sheet: a title bar with up to three buttons
// (cancel at the leading end, an icon action and confirm at the trailing end)
// over a scrolling body. Buttons only run the caller's actions; an action
// closes the sheet with dismiss(). While loading, the confirm caption becomes
// a spinner and the whole sheet takes no input.
class DialogSheet : public QDialog
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    DialogSheet(const QString &title, QWidget *content, QWidget *parent = nullptr);

    // A cancel button appears only with both a label and an action.
    void setCancel(std::optional<QString> label, Action action);
    // A confirm button appears only with an action.
    void setConfirm(const QString &label, Action action);
    void setPrimaryAction(const QString &icon, Action action);

    void setConfirmDisabled(bool disabled);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QWidget *content() const { return m_content; }
    // For content that scrolls on its own, such as a grid: it takes the whole
    // height of the body, and the body itself no longer scrolls.
    void setContentScrollsItself(bool scrolls);

    // Closes the sheet without running the cancel action.
    void dismiss();

    // Escape and the window's close button act like the cancel button when
    // there is one, and do nothing while loading.
    void reject() override;
    // Escape and the window's close button pass their way out to `check`,
    // which runs it now or after asking (the explicit cancel button does not).
    void setLeaveCheck(std::function<void(Action leave)> check) { m_leaveCheck = std::move(check); }
    // A way out the content takes itself (a save that closes the sheet):
    // passed to the leave check as Escape's is, or run at once without one.
    void leaveThroughCheck(Action leave)
    {
        if (m_leaveCheck)
            m_leaveCheck(std::move(leave));
        else if (leave)
            leave();
    }

private:
    void refresh();

    QWidget *m_content;
    QLabel *m_title;
    QWidget *m_bar;
    QScrollArea *m_scroll;
    QVBoxLayout *m_bodyLayout;
    QPushButton *m_cancelButton;
    QPushButton *m_primaryButton;
    QPushButton *m_confirmButton;
    BusySpinner *m_spinner;
    std::optional<QString> m_cancelLabel;
    Action m_cancelAction;
    Action m_confirmAction;
    Action m_primaryAction;
    std::function<void(Action)> m_leaveCheck;
    QString m_confirmLabel;
    bool m_confirmDisabled = false;
    bool m_loading = false;
};
