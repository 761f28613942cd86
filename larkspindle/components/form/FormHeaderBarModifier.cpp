/*
 * Stacks the header bar over a form's content and runs a toast from the save flag. A change to
 * true shows the toast and starts a timer; the timeout sends the toast away and clears the flag.
 * Coming and leaving share one animation between 0 and 1, and placeToast turns its value into
 * position and opacity. The toast lies outside the layout, so a resize has to place it again.
 */
#include "components/form/FormHeaderBarModifier.h"

#include "components/form/FormHeaderBar.h"
#include "components/form/SaveState.h"
#include "components/widgets/ToastView.h"

#include <QEasingCurve>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int toastTopSpace = 80;
constexpr int toastAnimationMs = 300;
}

FormHeaderBarModifier::FormHeaderBarModifier(SaveState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_headerBar(new FormHeaderBar(state, this))
    , m_layout(new QVBoxLayout(this))
    , m_toast(new ToastView(tr("Saved successfully"), QStringLiteral("checkmark.circle.fill"), this))
    , m_toastAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("formHeaderBarModifier"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_headerBar);
    m_layout->addStretch(1);

    m_toast->hide();
    m_toastAnimation->setDuration(toastAnimationMs);
    m_toastAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_toastAnimation, &QVariantAnimation::valueChanged, this, [this] { placeToast(); });
    connect(m_toastAnimation, &QVariantAnimation::finished, this, [this] {
        // The slide in ends here too; only a toast that has left is hidden.
        if (!m_showToast)
            m_toast->hide();
    });

    m_toastTimer.setSingleShot(true);
    m_toastTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may end the feedback early
    m_toastTimer.setInterval(toastDurationMs);
    connect(&m_toastTimer, &QTimer::timeout, this, &FormHeaderBarModifier::finishToast);

    // Only a change to true counts; the value the flag has now shows nothing.
    connect(state, &SaveState::saveSucceededChanged, this, &FormHeaderBarModifier::onSaveSucceededChanged);
}

FormHeaderBarModifier::~FormHeaderBarModifier()
{
    // The form's flag outlives this view: still clear it when its time is up,
    // so a form reopened from the same state never keeps the success look.
    if (m_toastTimer.isActive() && m_state) {
        // The lambda runs after this widget is gone, so it holds its own pointer, not `this`. With
        // 1200 ms left on the timer, the flag is cleared 1200 ms from now.
        QPointer<SaveState> state = m_state;
        QTimer::singleShot(m_toastTimer.remainingTime(), Qt::PreciseTimer, state, [state] {
            if (state)
                state->setSaveSucceeded(false);
        });
    }
}

void FormHeaderBarModifier::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        // This takes the layout item out too, so takeAt(1) below then finds nothing; it finds the
        // stretch when there was no content.
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    // Replace the stretch (or the old content) below the header.
    if (QLayoutItem *below = m_layout->takeAt(1))
        delete below;
    if (content)
        m_layout->insertWidget(1, content, 1);
    else
        m_layout->addStretch(1);
    // New content is stacked above its older siblings and would cover the toast.
    m_toast->raise();
}

void FormHeaderBarModifier::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

void FormHeaderBarModifier::onSaveSucceededChanged(bool succeeded)
{
    if (!succeeded)
        return;
    setShowToast(true);
    // A second success restarts the full time: one at 1500 ms keeps the toast until 3500 ms.
    m_toastTimer.start();
}

void FormHeaderBarModifier::finishToast()
{
    setShowToast(false);
    if (m_state)
        m_state->setSaveSucceeded(false);
}

void FormHeaderBarModifier::setShowToast(bool show)
{
    if (m_showToast == show)
        return;
    m_showToast = show;
    emit showToastChanged(show);

    // Slide in from the top edge while fading in; leave the same way.
    const qreal from = m_toastAnimation->state() == QAbstractAnimation::Running
                           ? m_toastAnimation->currentValue().toReal()
                           : (show ? 0.0 : 1.0);
    // `from` has to be read before this stop: a toast caught at 0.4 turns round there instead of
    // jumping to 0 or 1 first.
    m_toastAnimation->stop();
    m_toastAnimation->setStartValue(from);
    m_toastAnimation->setEndValue(show ? 1.0 : 0.0);
    if (show) {
        m_toast->show();
        m_toast->raise();
    }
    placeToast();
    m_toastAnimation->start();
}

void FormHeaderBarModifier::placeToast()
{
    const qreal progress = m_toastAnimation->state() == QAbstractAnimation::Running
                               ? m_toastAnimation->currentValue().toReal()
                               : (m_showToast ? 1.0 : 0.0);
    const QSize size = m_toast->sizeHint();
    const int shownY = toastTopSpace;
    const int hiddenY = -size.height();
    // For a toast 40 high, halfway is -40 + 120 * 0.5 = 20; at 0 it sits just above the top edge.
    const int y = hiddenY + qRound((shownY - hiddenY) * progress);
    m_toast->setGeometry((width() - size.width()) / 2, y, size.width(), size.height());
    m_toast->setOpacity(progress);
}
