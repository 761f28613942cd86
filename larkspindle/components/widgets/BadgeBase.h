#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// What Badge and IconBadge share: a small capsule tinted with the badge's
// colour, turning white when the row that carries it is selected (animated).
// The static helpers let list delegates paint the same chrome without widgets.
class BadgeBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)

public:
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 2;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // What the badge is drawn on, so its text stays legible there: the
    // window background unless set.
    QColor ground() const;
    void setGround(const QColor &ground);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // 0 for the unselected look, 1 for the selected one; in between while animating.
    qreal selection() const { return m_selection; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont badgeFont();
    // The text and symbol colour of a capsule of `color` on `ground` (for a
    // selected badge, the selected row's background).
    static QColor foreground(const QColor &color, qreal selection, const QColor &ground);
    // Paints the capsule and returns the rectangle for the content inside the padding.
    static QRect paintCapsule(QPainter *painter, const QRect &rect, const QColor &color, qreal selection);
    static QSize capsuleSize(const QSize &content);

protected:
    BadgeBase(const QColor &color, bool isSelected, QWidget *parent);

    virtual QSize contentSize() const = 0;
    virtual void paintContent(QPainter *painter, const QRect &rect, const QColor &foreground) const = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_ground;
    bool m_selected;
    qreal m_selection;
    QVariantAnimation *m_animation;
};
