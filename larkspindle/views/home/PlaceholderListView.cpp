/*
 * Shows a section's title above a notice within the list column's width limits, and holds the
 * section's state pointer without reading it or taking ownership.
 */
#include "views/home/PlaceholderListView.h"

#include "components/widgets/EmptyStateView.h"
#include "platform/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderListView::PlaceholderListView(const QString &title, SectionStateBase *state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("placeholderListView"));
    setMinimumWidth(Theme::listColumnMinimumWidth);
    setMaximumWidth(Theme::listColumnMaximumWidth);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("listTitle"));
    // Plain text keeps a title containing markup characters from being rendered as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    // Scales relative to the inherited font, so a 10 point font gives a 12 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleLabel->setFont(titleFont);

    auto *notice = new EmptyStateView(tr("Not Available Yet"), QStringLiteral("questionmark.folder"),
                                      tr("This section cannot be shown in this version."), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(titleLabel);
    layout->addWidget(notice, 1);
}
