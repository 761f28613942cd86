#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class FormHeaderBar;
class QVariantAnimation;
class QVBoxLayout;
class SaveState;
class ToastView;

// Puts the form header bar on top of a form's content and owns the
// "Saved successfully" toast: when the form's `saveSucceeded` turns true the
// toast slides in, and 2 seconds later it leaves and the flag is cleared.
// The header keeps its height; the content takes the rest.
class FormHeaderBarModifier : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showToast READ showToast NOTIFY showToastChanged)

public:
    static constexpr int toastDurationMs = 2000;

    explicit FormHeaderBarModifier(SaveState *state, QWidget *parent = nullptr);
    ~FormHeaderBarModifier() override;

    FormHeaderBar *headerBar() const { return m_headerBar; }

    // Takes ownership; replaces any earlier content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool showToast() const { return m_showToast; }
    ToastView *toast() const { return m_toast; }

signals:
    void showToastChanged(bool showToast);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSaveSucceededChanged(bool succeeded);
    void finishToast();
    void setShowToast(bool show);
    void placeToast();

    QPointer<SaveState> m_state;
    FormHeaderBar *m_headerBar;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    ToastView *m_toast;
    QVariantAnimation *m_toastAnimation;
    QTimer m_toastTimer;
    bool m_showToast = false;
};
