#include "views/itemwindow/ItemEditorWindow.h"

#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString rawValue(ItemType type)
{
    return QString::fromLatin1(JsonFields::Codec<ItemType>::rawValue(type));
}

} // namespace

ItemEditorWindow::ItemEditorWindow(const ViewEnvironment &environment, const ItemWindowData &windowData,
                                   QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_windowData(windowData)
    , m_unsavedChangesManager(new UnsavedChangesManager(this))
{
    setObjectName(QStringLiteral("itemEditorWindow"));
    m_environment.unsavedChangesManager = m_unsavedChangesManager;
    m_environment.isInPopoutWindow = true;
    if (m_environment.popoutWindowTracker)
        m_environment.popoutWindowTracker->markOpen(rawValue(windowData.itemType), windowData.itemId);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("%1 %2 of website %3")
                                 .arg(rawValue(windowData.itemType))
                                 .arg(windowData.itemId)
                                 .arg(windowData.websiteId));
    label->setObjectName(QStringLiteral("itemEditorPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

ItemEditorWindow::~ItemEditorWindow()
{
    if (m_environment.popoutWindowTracker)
        m_environment.popoutWindowTracker->markClosed(rawValue(m_windowData.itemType), m_windowData.itemId);
}
