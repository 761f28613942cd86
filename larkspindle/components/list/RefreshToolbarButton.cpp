/*
 * Runs the stored action through startAsyncAction on each click or Ctrl+R.
 */
#include "components/list/RefreshToolbarButton.h"

#include "platform/Symbols.h"

RefreshToolbarButton::RefreshToolbarButton(AsyncAction action, QWidget *parent)
    : QToolButton(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("refreshButton"));
    setIcon(Symbols::icon(QStringLiteral("arrow.clockwise")));
    setToolTip(tr("Refresh (Ctrl+R)"));
    setAccessibleName(tr("Refresh"));
    setAutoRaise(true);
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Reads m_action at click time instead of capturing a copy, so the next click runs whatever
    // setAction stored last.
    connect(this, &QToolButton::clicked, this, [this] { startAsyncAction(this, m_action); });
}

void RefreshToolbarButton::setAction(AsyncAction action)
{
    m_action = std::move(action);
}
