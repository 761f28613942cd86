#include "components/form/SaveButton.h"

#include "components/widgets/BusySpinner.h"
#include "components/form/SaveState.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>

namespace {

constexpr int iconSwapMs = 200;

// The ease-in-out timing curve of the platform's animations (not Qt's
// quadratic one): a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

SaveButton::SaveButton(SaveState *state, QWidget *parent)
    : QPushButton(parent)
    , m_state(state)
    , m_spinner(new BusySpinner(this))
{
    setObjectName(QStringLiteral("saveButton"));
    setIconSize(QSize(16, 16));
    setAutoDefault(false);
    // A click leaves the keyboard in the field the user was typing in, so
    // typing goes on there once the save is done; Tab still reaches it.
    setFocusPolicy(Qt::TabFocus);
    m_iconSwap.setStartValue(0.0);
    m_iconSwap.setEndValue(1.0);
    m_iconSwap.setDuration(iconSwapMs);
    m_iconSwap.setEasingCurve(easeInOut());
    connect(&m_iconSwap, &QVariantAnimation::valueChanged, this, &SaveButton::refresh);
    connect(&m_iconSwap, &QAbstractAnimation::finished, this, &SaveButton::refresh);
    m_iconLook = iconLook();
    connect(m_state, &SaveState::isSavingChanged, this, &SaveButton::startIconSwap);
    connect(m_state, &SaveState::saveSucceededChanged, this, &SaveButton::startIconSwap);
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

SaveButton::IconLook SaveButton::iconLook() const
{
    if (m_state && m_state->saveSucceeded())
        return IconLook::Check;
    if (m_state && m_state->isSaving())
        return IconLook::Spinner;
    return IconLook::Save;
}

// The icon on screen now (mid-way through an earlier swap, as mixed) fades
// out while the new look fades in.
void SaveButton::startIconSwap()
{
    const IconLook look = iconLook();
    if (look != m_iconLook) {
        m_iconLook = look;
        m_swappedOut = icon().pixmap(iconSize(), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        m_iconSwap.stop();
        m_iconSwap.start();
    }
    refresh();
}

void SaveButton::refresh()
{
    const bool saving = m_state && m_state->isSaving();
    const bool succeeded = m_state && m_state->saveSucceeded();
    m_spinner->setRunning(saving && !succeeded);
    setEnabled(!m_saveDisabled && !saving && !succeeded);

    const QColor tint = this->tint();
    const QColor foreground = isProminent() ? QColor(Qt::white) : Theme::secondaryText();
    QIcon shown;
    if (succeeded)
        shown = Symbols::icon(QStringLiteral("checkmark"), foreground);
    else if (saving)
        shown = m_spinner->icon(foreground, iconSize().width());
    else
        shown = Symbols::icon(QStringLiteral("square.and.arrow.down"), foreground);
    if (m_iconSwap.state() == QAbstractAnimation::Running) {
        const qreal progress = m_iconSwap.currentValue().toReal();
        const qreal ratio = devicePixelRatioF();
        QPixmap mixed(iconSize() * ratio);
        mixed.setDevicePixelRatio(ratio);
        mixed.fill(Qt::transparent);
        QPainter painter(&mixed);
        painter.setOpacity(1.0 - progress);
        painter.drawPixmap(QPoint(0, 0), m_swappedOut);
        painter.setOpacity(progress);
        painter.drawPixmap(QPoint(0, 0), shown.pixmap(iconSize(), ratio, isEnabled() ? QIcon::Normal : QIcon::Disabled));
        painter.end();
        shown = QIcon();
        // Drawn as mixed whether the button is enabled or not.
        shown.addPixmap(mixed, QIcon::Normal);
        shown.addPixmap(mixed, QIcon::Disabled);
    }
    setIcon(shown);

    // Both looks share padding and border width so switching never moves the row.
    const QString common = QStringLiteral("border-radius: %1px; padding: 5px 14px; font-weight: 600;")
                               .arg(Theme::buttonRadius);
    QString sheet;
    if (isProminent()) {
        // The keyboard's mark: a ring in the window's text colour, which reads
        // on the filled button and on the bar around it in either palette. One
        // point of the padding makes room for it, so the button keeps its size.
        sheet = QStringLiteral("QPushButton { %1 color: white; background-color: %2; border: 1px solid %2; }"
                               "QPushButton:pressed { background-color: %3; }"
                               "QPushButton:disabled { background-color: %4; border-color: %4; }"
                               "QPushButton:focus { border: 2px solid %5; padding: 4px 13px; }")
                    .arg(common, tint.name(), tint.darker(115).name(),
                         Theme::withAlpha(tint, succeeded ? 1.0 : 0.55).name(QColor::HexArgb),
                         Theme::text().name());
    } else {
        sheet = QStringLiteral("QPushButton { %1 color: %2; background-color: %3; border: 1px solid %4; }")
                    .arg(common, foreground.name(), QApplication::palette().color(QPalette::Button).name(),
                         Theme::separator().name(QColor::HexArgb));
    }
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}
