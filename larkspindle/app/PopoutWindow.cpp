/*
 * Wraps an ItemEditorWindow in a window of its own and guards its closing with the editor's
 * unsaved-changes manager. While the window lives, it passes each change of the session-ended
 * state to SessionEndedSheet::follow, along with its own sheet pointer.
 */
#include "app/PopoutWindow.h"

#include "components/form/DiscardChangesDialog.h"
#include "services/UnsavedChangesManager.h"
#include "services/AuthManager.h"
#include "views/itemwindow/ItemEditorWindow.h"
#include "views/login/SessionEndedSheet.h"

#include <QCloseEvent>
#include <QVBoxLayout>

// Qt::Window keeps this a top-level window even when a parent is given.
PopoutWindow::PopoutWindow(const ViewEnvironment &environment, const ItemWindowData &windowData, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_windowData(windowData)
{
    setObjectName(QStringLiteral("popoutWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Larkspindle"));

    // The pop-out keeps its own unsaved-changes guard (the editor makes it).
    ViewEnvironment popoutEnvironment = environment;
    popoutEnvironment.unsavedChangesManager = nullptr;
    popoutEnvironment.isInPopoutWindow = true;
    m_editor = new ItemEditorWindow(popoutEnvironment, windowData);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The editor was made without a parent; adding it to the layout makes it a child that this
    // window deletes.
    layout->addWidget(m_editor);
    // The window keeps its form under the sign-in sheet while the session has ended.
    connect(environment.authManager, &AuthManager::sessionEndedChanged, this,
            [this, environment] { SessionEndedSheet::follow(environment, this, m_sessionSheet); });
}

UnsavedChangesManager *PopoutWindow::unsavedChangesManager() const
{
    return m_editor->unsavedChangesManager();
}

void PopoutWindow::closeWithoutAsking()
{
    // Must come before close(), which runs closeEvent() and would consult the guard about the
    // edits.
    unsavedChangesManager()->reset();
    close();
}

void PopoutWindow::closeEvent(QCloseEvent *event)
{
    if (DiscardChangesDialog::holdClose(unsavedChangesManager(), this, event))
        return;
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

// Null when no sheet exists, as the QPointer clears itself when the sheet is destroyed.
SessionEndedSheet *PopoutWindow::sessionEndedSheet() const
{
    return m_sessionSheet;
}
