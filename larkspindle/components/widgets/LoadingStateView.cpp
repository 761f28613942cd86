/*
 * Stacks an activity indicator over a label between two equal stretches, which share the spare
 * height and so keep the pair in the vertical middle.
 */
#include "components/widgets/LoadingStateView.h"

#include "platform/ActivityIndicator.h"

#include <QLabel>
#include <QVBoxLayout>

LoadingStateView::LoadingStateView(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingState"));
    auto *indicator = new ActivityIndicator(this);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("loadingLabel"));
    label->setAlignment(Qt::AlignCenter);
    // A palette role instead of a fixed colour, so the text follows a palette change.
    label->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(indicator, 0, Qt::AlignHCenter);
    layout->addWidget(label);
    layout->addStretch(1);
}
