#include "components/widgets/BadgeBase.h"

#include "platform/Theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

BadgeBase::BadgeBase(const QColor &color, bool isSelected, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_selected(isSelected)
    , m_selection(isSelected ? 1.0 : 0.0)
    , m_animation(new QVariantAnimation(this))
{
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(450);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toReal();
        update();
    });
}

void BadgeBase::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BadgeBase::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_animation->stop();
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

QSize BadgeBase::sizeHint() const
{
    return capsuleSize(contentSize());
}

QFont BadgeBase::badgeFont()
{
    return Theme::font(Theme::TextStyle::Caption2);
}

QColor BadgeBase::foreground(const QColor &color, qreal selection)
{
    return Theme::blend(color, Qt::white, selection);
}

QColor BadgeBase::fill(const QColor &color, qreal selection)
{
    return Theme::blend(Theme::withAlpha(color, 0.1), Theme::withAlpha(Qt::white, 0.1), selection);
}

QSize BadgeBase::capsuleSize(const QSize &content)
{
    return content + QSize(2 * horizontalPadding, 2 * verticalPadding);
}

QRect BadgeBase::paintCapsule(QPainter *painter, const QRect &rect, const QColor &color, qreal selection)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter->fillPath(capsule, fill(color, selection));
    painter->restore();
    return rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
}

void BadgeBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect content = paintCapsule(&painter, rect(), m_color, m_selection);
    paintContent(&painter, content, foreground(m_color, m_selection));
}
