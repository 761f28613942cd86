#pragma once

#include "app/ViewEnvironment.h"
#include "models/ItemWindowData.h"

#include <QWidget>

class UnsavedChangesManager;

// The content of one pop-out editor window: the item named by its window
// value. It keeps its own unsaved-changes guard and tells the tracker the
// item is open for as long as it exists. The form itself comes with the
// pop-out editor windows; for now it names the item.
class ItemEditorWindow : public QWidget
{
    Q_OBJECT
public:
    ItemEditorWindow(const ViewEnvironment &environment, const ItemWindowData &windowData,
                     QWidget *parent = nullptr);
    ~ItemEditorWindow() override;

    const ItemWindowData &windowData() const { return m_windowData; }
    UnsavedChangesManager *unsavedChangesManager() const { return m_unsavedChangesManager; }

private:
    ViewEnvironment m_environment;
    ItemWindowData m_windowData;
    UnsavedChangesManager *m_unsavedChangesManager = nullptr;
};
