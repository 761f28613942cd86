/*
 * Stacks a logo, a title, the caller's message and a spinner in a centred column and pulses the
 * logo while the widget is shown. One animation running from 0 to 1 drives both the scale and the
 * opacity of the logo, and each time it finishes it turns round and starts again. The show and
 * hide handlers start and stop it, with m_isAnimating as their shared record.
 */
#include "app/LoadingSplashView.h"

#include "platform/ActivityIndicator.h"
#include "platform/Theme.h"
#include "views/login/LogoImage.h"

#include <QEasingCurve>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

LoadingSplashView::LoadingSplashView(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingSplash"));
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch();

    m_logo = new LogoImage(100);
    // These match the pulse at t = 0, so the logo does not jump when the animation begins.
    m_logo->setScale(0.95);
    m_logo->setOpacity(0.8);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    QFont nameFont = Theme::font(Theme::TextStyle::Body, QFont::Bold);
    // Scales with the body font: 13 points become 28, and 10 points about 21.5.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 28.0 / 13.0);
    auto *name = new QLabel(tr("Larkspindle"));
    name->setObjectName(QStringLiteral("splashTitle"));
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    texts->addWidget(name);
    auto *line = new QLabel(message);
    line->setObjectName(QStringLiteral("splashMessage"));
    line->setFont(Theme::font(Theme::TextStyle::Subheadline));
    line->setAlignment(Qt::AlignCenter);
    QPalette secondary = line->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText(palette()));
    line->setPalette(secondary);
    texts->addWidget(line);
    layout->addLayout(texts);

    layout->addSpacing(8);
    auto *spinner = new ActivityIndicator(this, 20);
    spinner->setObjectName(QStringLiteral("splashSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch();

    // 1.5 s ease-in-out, forever, reversing on each repeat.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1500);
    m_pulse->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        // Halfway through a run t is 0.5, giving scale 0.975 and opacity 0.9.
        m_logo->setScale(0.95 + 0.05 * t);
        m_logo->setOpacity(0.8 + 0.2 * t);
    });
    connect(m_pulse, &QVariantAnimation::finished, this, [this] {
        // The direction is flipped before start(), because a stopped animation that runs backward
        // begins at its end value.
        m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        m_pulse->start();
    });
}

void LoadingSplashView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_isAnimating) {
        m_isAnimating = true;
        m_pulse->start();
    }
}

void LoadingSplashView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing animates off screen; a splash shown again starts over.
    m_isAnimating = false;
    m_pulse->stop();
    // A stop while the logo was shrinking leaves the direction backward, and the next showing
    // would then begin at full size.
    m_pulse->setDirection(QAbstractAnimation::Forward);
}
