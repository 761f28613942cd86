#pragma once

#include "app/ViewEnvironment.h"
#include "models/ItemWindowData.h"

#include <QWidget>

class ItemEditorWindow;

// A top-level window presenting one item's editor, identified by its
// ItemWindowData value. Opens at 900 × 700.
class PopoutWindow : public QWidget
{
    Q_OBJECT
public:
    PopoutWindow(const ViewEnvironment &environment, const ItemWindowData &windowData, QWidget *parent = nullptr);

    const ItemWindowData &windowData() const { return m_windowData; }
    ItemEditorWindow *editor() const { return m_editor; }

private:
    ItemWindowData m_windowData;
    ItemEditorWindow *m_editor = nullptr;
};
