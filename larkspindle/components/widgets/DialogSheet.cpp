/*
 * Builds a dialog from a button bar, a divider and a scroll area around the caller's content, and
 * keeps the buttons in step with the stored labels, actions and flags. The setters store their
 * values and then call refresh(), the one place that decides what the bar shows and whether input
 * is accepted. The spinner calls refresh() too, once per frame, to redraw the confirm button while
 * loading. Escape goes through reject() and the optional leave check, and ends in either the
 * cancel action or dismiss().
 */
#include "components/widgets/DialogSheet.h"

#include "components/widgets/BusySpinner.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DialogSheet::DialogSheet(const QString &title, QWidget *content, QWidget *parent)
    : QDialog(parent)
    , m_content(content)
    , m_title(new QLabel(title))
    , m_bar(new QWidget)
    , m_scroll(new QScrollArea)
    , m_cancelButton(new QPushButton)
    , m_primaryButton(new QPushButton)
    , m_confirmButton(new QPushButton)
    , m_spinner(new BusySpinner(this))
{
    setObjectName(QStringLiteral("dialogSheet"));
    setWindowTitle(title);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setFont(Theme::font(Theme::TextStyle::Headline));
    m_title->setTextFormat(Qt::PlainText);
    m_cancelButton->setObjectName(QStringLiteral("sheetCancelButton"));
    m_primaryButton->setObjectName(QStringLiteral("sheetPrimaryButton"));
    m_confirmButton->setObjectName(QStringLiteral("sheetConfirmButton"));
    for (QPushButton *button : {m_cancelButton, m_primaryButton, m_confirmButton}) {
        // Without this, a button in a dialog becomes the default when it gets the focus, and Enter
        // would press it. refresh() makes the confirm button the only default.
        button->setAutoDefault(false);
        button->hide();
    }
    QFont semibold = m_confirmButton->font();
    semibold.setWeight(QFont::DemiBold);
    m_confirmButton->setFont(semibold);
    m_confirmButton->setIconSize(QSize(14, 14));

    // The handlers look up the action at the time of the click, so a setter can replace it later
    // without connecting again.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });
    connect(m_primaryButton, &QPushButton::clicked, this, [this] {
        if (m_primaryAction)
            m_primaryAction();
    });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        if (m_confirmAction)
            m_confirmAction();
    });
    connect(m_spinner, &BusySpinner::frameChanged, this, &DialogSheet::refresh);

    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(Theme::contentInset, 10, Theme::contentInset, 10);
    barRow->setSpacing(Theme::standardSpacing);
    barRow->addWidget(m_cancelButton);
    barRow->addWidget(m_title, 1, Qt::AlignCenter);
    barRow->addWidget(m_primaryButton);
    barRow->addWidget(m_confirmButton);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain QFrame line is drawn in the WindowText colour, so that role carries the separator
    // colour. It is a fixed colour in the divider's own palette and has to be set again when the
    // theme's colours change.
    const auto tintDivider = [divider] {
        QPalette dividerPalette = divider->palette();
        dividerPalette.setColor(QPalette::WindowText, Theme::separator());
        divider->setPalette(dividerPalette);
    };
    tintDivider();
    PaletteWatcher::follow(divider, tintDivider);

    // The body scrolls when taller than the sheet and stays at the top when short.
    auto *inset = new QWidget;
    m_bodyLayout = new QVBoxLayout(inset);
    m_bodyLayout->setContentsMargins(Theme::contentInset, Theme::contentInset, Theme::contentInset,
                                     Theme::contentInset);
    m_bodyLayout->addWidget(content);
    // The content is item 0 and this stretch is item 1; setContentScrollsItself() addresses them
    // by these indexes.
    m_bodyLayout->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("sheetBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from field to field, never to the page around them; a click
    // on the page still takes the keys that scroll it.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_scroll->setWidget(inset);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(divider);
    layout->addWidget(m_scroll, 1);
    // Comes last because refresh() touches the bar, the scroll area and all three buttons.
    refresh();
}

void DialogSheet::setCancel(std::optional<QString> label, Action action)
{
    // Without a label the button is hidden and reject() closes the sheet through dismiss(), even
    // if an action was given.
    m_cancelLabel = std::move(label);
    m_cancelAction = std::move(action);
    refresh();
}

void DialogSheet::setConfirm(const QString &label, Action action)
{
    m_confirmLabel = label;
    m_confirmAction = std::move(action);
    refresh();
}

void DialogSheet::setPrimaryAction(const QString &icon, Action action)
{
    // The button has no caption, only this icon. An empty action hides it again.
    m_primaryButton->setIcon(Symbols::icon(icon));
    m_primaryAction = std::move(action);
    refresh();
}

void DialogSheet::setContentScrollsItself(bool scrolls)
{
    // The spare height goes either to the content or to the stretch below it, never to both.
    m_bodyLayout->setStretch(0, scrolls ? 1 : 0);
    m_bodyLayout->setStretch(1, scrolls ? 0 : 1);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void DialogSheet::setConfirmDisabled(bool disabled)
{
    m_confirmDisabled = disabled;
    refresh();
}

void DialogSheet::setLoading(bool loading)
{
    m_loading = loading;
    // m_loading is set before this because a change of the running state emits frameChanged() at
    // once, and refresh() then runs inside this call.
    m_spinner->setRunning(loading);
    // This second pass matters when loading ends. In the first one the bar is still disabled while
    // the confirm button is examined, so the button counts as disabled and loses its default
    // state. By now the bar is enabled and the button can become the default again.
    refresh();
}

void DialogSheet::dismiss()
{
    // Calls done() directly, because reject() is overridden here and would go through the leave
    // check and the cancel action again.
    QDialog::done(QDialog::Rejected);
}

void DialogSheet::reject()
{
    if (m_loading)
        return;
    // The leave check may keep the action and run it after asking, when the sheet may already be
    // deleted. The guarded pointer turns the late call into nothing.
    QPointer<DialogSheet> self(this);
    Action leave = [self] {
        if (!self)
            return;
        // The cancel action replaces the closing: the sheet stays open unless that action calls
        // dismiss().
        if (self->m_cancelLabel && self->m_cancelAction)
            self->m_cancelAction();
        else
            self->dismiss();
    };
    if (m_leaveCheck)
        m_leaveCheck(std::move(leave));
    else
        leave();
}

void DialogSheet::refresh()
{
    const bool hasCancel = m_cancelLabel.has_value() && bool(m_cancelAction);
    m_cancelButton->setVisible(hasCancel);
    if (hasCancel)
        m_cancelButton->setText(*m_cancelLabel);
    m_primaryButton->setVisible(bool(m_primaryAction));
    m_confirmButton->setVisible(bool(m_confirmAction));

    // The spinner takes the caption's place while loading.
    if (m_loading) {
        // Keep the caption's width so the bar does not shift.
        m_confirmButton->setMinimumWidth(m_confirmButton->width());
        // Later passes, one per spinner frame, read the width again with no caption, but it cannot
        // fall below the minimum set in the first pass.
        m_confirmButton->setText({});
        m_confirmButton->setIcon(m_spinner->icon(Theme::text()));
    } else {
        m_confirmButton->setMinimumWidth(0);
        m_confirmButton->setText(m_confirmLabel);
        m_confirmButton->setIcon({});
    }
    m_confirmButton->setEnabled(!m_confirmDisabled && !m_loading);
    // Default follows enabled, so Enter has no confirm button to press while it is disabled or
    // loading.
    m_confirmButton->setDefault(m_confirmButton->isEnabled());
    m_bar->setEnabled(!m_loading);
    // Disabling the scroll area disables the content inside it as well, without changing the
    // enabled state the content's own widgets were given.
    m_scroll->setEnabled(!m_loading);
}
