#include "components/form/SegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedControl::SegmentedControl(const QList<QPair<QString, QString>> &options, QWidget *parent)
    : QWidget(parent), m_options(options), m_group(new QButtonGroup(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int index = 0; index < options.size(); ++index) {
        auto *button = new QPushButton(options.at(index).first, this);
        button->setObjectName(QStringLiteral("segment_") + options.at(index).second);
        button->setCheckable(true);
        m_group->addButton(button, index);
        row->addWidget(button);
    }
    row->addStretch();
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) { emit valueChosen(m_options.at(index).second); });
}

QString SegmentedControl::value() const
{
    const int index = m_group->checkedId();
    return index >= 0 ? m_options.at(index).second : QString();
}

void SegmentedControl::setValue(const QString &value)
{
    for (int index = 0; index < m_options.size(); ++index) {
        if (m_options.at(index).second == value) {
            m_group->button(index)->setChecked(true);
            return;
        }
    }
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}
