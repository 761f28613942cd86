#include "components/form/SaveButton.h"

#include "components/widgets/BusySpinner.h"
#include "components/form/SaveState.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QApplication>

SaveButton::SaveButton(SaveState *state, QWidget *parent)
    : QPushButton(parent)
    , m_state(state)
    , m_spinner(new BusySpinner(this))
{
    setObjectName(QStringLiteral("saveButton"));
    setIconSize(QSize(16, 16));
    setAutoDefault(false);
    connect(m_state, &SaveState::isSavingChanged, this, &SaveButton::refresh);
    connect(m_state, &SaveState::saveSucceededChanged, this, &SaveButton::refresh);
    connect(m_spinner, &BusySpinner::frameChanged, this, &SaveButton::refresh);
    connect(this, &QPushButton::clicked, this, [this] { startAsyncAction(this, m_action); });
    PaletteWatcher::follow(this, [this] { refresh(); });
    refresh();
}

void SaveButton::setLabel(const QString &label)
{
    setText(label);
}

void SaveButton::setSaveDisabled(bool disabled)
{
    if (m_saveDisabled == disabled)
        return;
    m_saveDisabled = disabled;
    refresh();
}

void SaveButton::setAction(AsyncAction action)
{
    m_action = std::move(action);
}

bool SaveButton::isProminent() const
{
    const bool busyOrDone = m_state && (m_state->isSaving() || m_state->saveSucceeded());
    return !m_saveDisabled || busyOrDone;
}

QColor SaveButton::tint() const
{
    if (isProminent() && m_state && m_state->saveSucceeded())
        return Theme::success();
    return Theme::accent();
}

void SaveButton::refresh()
{
    const bool saving = m_state && m_state->isSaving();
    const bool succeeded = m_state && m_state->saveSucceeded();
    m_spinner->setRunning(saving && !succeeded);
    setEnabled(!m_saveDisabled && !saving && !succeeded);

    const QColor tint = this->tint();
    const QColor foreground = isProminent() ? QColor(Qt::white) : Theme::secondaryText();
    if (succeeded)
        setIcon(Symbols::icon(QStringLiteral("checkmark"), foreground));
    else if (saving)
        setIcon(m_spinner->icon(foreground, iconSize().width()));
    else
        setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down"), foreground));

    // Both looks share padding and border width so switching never moves the row.
    const QString common = QStringLiteral("border-radius: %1px; padding: 5px 14px; font-weight: 600;")
                               .arg(Theme::buttonRadius);
    QString sheet;
    if (isProminent()) {
        sheet = QStringLiteral("QPushButton { %1 color: white; background-color: %2; border: 1px solid %2; }"
                               "QPushButton:pressed { background-color: %3; }"
                               "QPushButton:disabled { background-color: %4; border-color: %4; }")
                    .arg(common, tint.name(), tint.darker(115).name(),
                         Theme::withAlpha(tint, succeeded ? 1.0 : 0.55).name(QColor::HexArgb));
    } else {
        sheet = QStringLiteral("QPushButton { %1 color: %2; background-color: %3; border: 1px solid %4; }")
                    .arg(common, foreground.name(), QApplication::palette().color(QPalette::Button).name(),
                         Theme::separator().name(QColor::HexArgb));
    }
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}
