/*
 * Draws the capsule shared by badges and animates its change between the plain and the selected
 * look. setSelected() only sets the target; the spring's frames then update m_selection, and
 * paintEvent() mixes the colours by it before the subclass draws its content inside the padding.
 */
#include "components/widgets/BadgeBase.h"

#include "components/widgets/SelectionSpring.h"
#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

BadgeBase::BadgeBase(const QColor &color, bool isSelected, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_selected(isSelected)
    , m_selection(isSelected ? 1.0 : 0.0)
    , m_spring(new SelectionSprings(this))
{
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // m_selection already holds its end value, so the result is not needed, and no frame is
    // connected yet.
    m_spring->amount(0, isSelected);
    connect(m_spring, &SelectionSprings::frame, this, [this] {
        m_selection = m_spring->amount(0, m_selected);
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
    // Setting the same state again must not start the movement anew.
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Shown from the next frame on.
    QSignalBlocker quiet(m_spring);
    // The blocker lasts to the end of the function, so a frame emitted by these two calls does not
    // reach the lambda and m_selection keeps its value for now.
    m_spring->selectionMoved();
    m_spring->amount(0, selected);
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
    // A radius of half the height makes the ends semicircles: 10 for a height of 20.
    capsule.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter->fillPath(capsule, fill(color, selection));
    painter->restore();
    // Takes off the padding that capsuleSize() adds, leaving the area for the content.
    return rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
}

void BadgeBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect content = paintCapsule(&painter, rect(), m_color, m_selection);
    paintContent(&painter, content, foreground(m_color, m_selection));
}
