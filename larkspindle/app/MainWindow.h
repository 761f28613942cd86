#pragma once

#include "components/ViewEnvironment.h"

#include <QMainWindow>

class ContentView;
class LarkspindleApp;
class UnsavedChangesManager;

// A main window: the root view of the shared session, with the application
// menu. Every main window shows the same session, each with an unsaved-changes
// guard of its own. Closing it with unsaved edits asks "Discard Changes?" first.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(LarkspindleApp &app, QWidget *parent = nullptr);

    ContentView *contentView() const { return m_contentView; }
    UnsavedChangesManager *unsavedChangesManager() const { return m_guard; }

signals:
    // The window closes (its close was not held for unsaved edits).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus(LarkspindleApp &app);

    ContentView *m_contentView = nullptr;
    UnsavedChangesManager *m_guard = nullptr;
};
