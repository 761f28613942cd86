#pragma once

#include "components/widgets/BadgeBase.h"

#include <optional>

// A symbol with an optional count in a tinted capsule (a post's tag count).
// A count of 0 is still shown; no count shows the symbol alone.
class IconBadge : public BadgeBase
{
    Q_OBJECT
public:
    IconBadge(const QString &icon, std::optional<int> count, const QColor &color, bool isSelected = false,
              QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    std::optional<int> count() const { return m_count; }
    // The count as shown, empty without a count.
    QString countText() const;

    static QSize sizeFor(std::optional<int> count);
    // For list delegates; `selection` as selection().
    static void paint(QPainter *painter, const QRect &rect, const QString &icon, std::optional<int> count,
                      const QColor &color, qreal selection);

protected:
    QSize contentSize() const override;
    void paintContent(QPainter *painter, const QRect &rect, const QColor &foreground) const override;

private:
    static QSize contentSizeFor(std::optional<int> count);
    static void paintInside(QPainter *painter, const QRect &rect, const QString &icon, std::optional<int> count,
                            const QColor &foreground);

    QString m_icon;
    std::optional<int> m_count;
};
