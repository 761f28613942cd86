/*
 * Builds one checkable button for each option and translates between the checked button and the
 * option's value. A button's id in the group is its option's index, and value(), setValue() and
 * the click handler all rely on that. A click emits valueChosen, while setValue() changes the
 * buttons without emitting it. The colours are in a style sheet, built anew when the palette
 * changes.
 */
#include "components/form/SegmentedControl.h"

#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The chosen segment filled with the selection colour, the others on the
// field's ground, whatever the palette: a style's own look for a checked
// button can be hard to tell from an unchecked one (on a dark palette the
// unchecked one may even look the lighter, "pressed" one).
QString segmentsStyleSheet()
{
    const QColor chosen = Theme::selectionBackground();
    const QColor ground = Theme::textBackground();
    const QColor chosenOff = Theme::blend(chosen, ground, 0.35);
    const QString radius = QString::number(Theme::buttonRadius);
    // Among rules of equal weight the later one wins, so the order counts: a chosen segment keeps
    // its fill while pressed because :checked follows :pressed. Each string has its own arg()
    // call, run before the two are joined, so the second counts its places from %1 again.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 0; padding: 4px 14px; min-height: 18px; }"
                          "QPushButton[segment=\"first\"] { border-top-left-radius: %7px;"
                          " border-bottom-left-radius: %7px; }"
                          "QPushButton[segment=\"last\"] { border-top-right-radius: %7px;"
                          " border-bottom-right-radius: %7px; }"
                          "QPushButton[segment=\"only\"] { border-radius: %7px; }"
                          // Neighbours share one line between them.
                          "QPushButton[segment=\"middle\"], QPushButton[segment=\"last\"] { border-left: none; }"
                          "QPushButton:pressed { background-color: %8; }"
                          "QPushButton:checked { background-color: %4; color: %5; border-color: %4; }"
                          "QPushButton:focus { border: 2px solid %6; }"
                          "QPushButton:checked:focus { border: 2px solid %5; }"
                          "QPushButton:disabled { color: %9; }")
               .arg(ground.name(), Theme::text().name(), Theme::separator().name(QColor::HexArgb), chosen.name(),
                    Theme::selectedText().name(), Theme::accent().name(), radius,
                    Theme::blend(ground, Theme::text(), 0.12).name(), Theme::dimmed(Theme::text(), ground).name())
           // The chosen segment stays told apart while the form takes no input.
           + QStringLiteral("QPushButton:checked:disabled { background-color: %1; color: %2; border-color: %1; }")
                 .arg(chosenOff.name(), Theme::readable(Theme::selectedText(), chosenOff).name());
}

} // namespace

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
        // Three options give first, middle and last. The single option is tested before index 0,
        // or it would be rounded on its left side alone.
        button->setProperty("segment", options.size() == 1 ? "only"
                                       : index == 0         ? "first"
                                       : index == options.size() - 1 ? "last"
                                                                     : "middle");
        // Without an explicit id the group would hand out negative ones, which value() takes for
        // no choice.
        m_group->addButton(button, index);
        row->addWidget(button);
    }
    row->addStretch();
    setStyleSheet(segmentsStyleSheet());
    PaletteWatcher::follow(this, [this] { setStyleSheet(segmentsStyleSheet()); });
    // A click on the segment already chosen arrives here too, so the same value can be emitted
    // twice in a row.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) { emit valueChosen(m_options.at(index).second); });
}

QString SegmentedControl::value() const
{
    // The id is -1 while nothing is checked. The empty string returned then looks the same as an
    // option whose own value is empty.
    const int index = m_group->checkedId();
    return index >= 0 ? m_options.at(index).second : QString();
}

void SegmentedControl::setValue(const QString &value)
{
    // The first option with the value wins; checking its button unchecks the previous one, as the
    // group is exclusive.
    for (int index = 0; index < m_options.size(); ++index) {
        if (m_options.at(index).second == value) {
            m_group->button(index)->setChecked(true);
            return;
        }
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the buttons are cleared and restored right after.
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}
