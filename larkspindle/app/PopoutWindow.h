#pragma once

#include "components/ViewEnvironment.h"
#include "models/ItemWindowData.h"

#include <QPointer>
#include <QWidget>

class ItemEditorWindow;
class SessionEndedSheet;
class UnsavedChangesManager;

// A top-level window presenting one item's editor, identified by its
// ItemWindowData value. Opens where it was left, or at 900 × 700. Closing it with unsaved edits asks
// its own "Discard Changes?" dialog first.
class PopoutWindow : public QWidget
{
    Q_OBJECT
public:
    PopoutWindow(const ViewEnvironment &environment, const ItemWindowData &windowData, QWidget *parent = nullptr);

    const ItemWindowData &windowData() const { return m_windowData; }
    ItemEditorWindow *editor() const { return m_editor; }
    UnsavedChangesManager *unsavedChangesManager() const;
    SessionEndedSheet *sessionEndedSheet() const;

    // Closes the window whatever its form holds (the session it edited for has ended).
    void closeWithoutAsking();

signals:
    // The window closes (its close was not held for unsaved edits).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ItemWindowData m_windowData;
    ItemEditorWindow *m_editor = nullptr;
    QPointer<SessionEndedSheet> m_sessionSheet;
};
