#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class SelectionSprings;

// What Badge and IconBadge share: the content in the badge's colour on a
// capsule of that colour at 0.1 opacity; both turn white (the capsule white at
// 0.1) when the row that carries it is selected, over the selection spring
// (the one the lists' painted badges move over).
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

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // 0 for the unselected look, 1 for the selected one; in between while animating.
    qreal selection() const { return m_selection; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont badgeFont();
    // The text and symbol colour: `color`, white when selected.
    static QColor foreground(const QColor &color, qreal selection);
    // The capsule's fill: `color` at 0.1 opacity, white at 0.1 when selected.
    static QColor fill(const QColor &color, qreal selection);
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
    bool m_selected;
    qreal m_selection;
    SelectionSprings *m_spring;
};
