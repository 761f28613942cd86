/*
 * Measures and paints a symbol followed by an optional count inside the capsule that BadgeBase
 * supplies. The widget and the static functions for list delegates share contentSizeFor() and
 * paintInside(), so a painted row matches a real badge.
 */
#include "components/widgets/IconBadge.h"

#include "platform/Symbols.h"

#include <QApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>

#include <limits>

namespace {
constexpr int itemSpacing = 2;

QString countString(std::optional<int> count)
{
    // Written by the default locale: 1234 reads 1,234 in US English.
    return count ? QLocale().toString(*count) : QString();
}

int iconSide()
{
    // As tall as a line of the badge font, so the symbol scales with the text beside it.
    return QFontMetrics(BadgeBase::badgeFont()).height();
}

} // namespace

IconBadge::IconBadge(const QString &icon, std::optional<int> count, const QColor &color, bool isSelected,
                     QWidget *parent)
    : BadgeBase(color, isSelected, parent)
    , m_icon(icon)
    , m_count(count)
{
    setObjectName(QStringLiteral("iconBadge"));
}

QString IconBadge::countText() const
{
    return countString(m_count);
}

QSize IconBadge::contentSizeFor(std::optional<int> count)
{
    const QFontMetrics metrics(badgeFont());
    // With a side of 16 and a count 14 wide this comes to 16 + 2 + 14 = 32; without a count it
    // stays 16.
    int width = iconSide();
    if (count)
        width += itemSpacing + metrics.horizontalAdvance(countString(count));
    return {width, metrics.height()};
}

QSize IconBadge::sizeFor(std::optional<int> count)
{
    // Lists size a badge for each of thousands of rows, with a few counts
    // among them; kept for the application font and locale of the moment.
    static QFont appFont;
    static QLocale locale;
    static QHash<qint64, QSize> sizes;
    // Another font or locale can change the width of every count, so all sizes go together. The
    // table is also emptied once it holds more than 1024, so many different counts cannot grow it
    // without end.
    if (appFont != QApplication::font() || locale != QLocale() || sizes.size() > 1024) {
        appFont = QApplication::font();
        locale = QLocale();
        sizes.clear();
    }
    // No count is a key no count can be.
    const qint64 key = count ? qint64(*count) : std::numeric_limits<qint64>::min();
    auto found = sizes.constFind(key);
    if (found == sizes.cend())
        found = sizes.insert(key, capsuleSize(contentSizeFor(count)));
    return *found;
}

void IconBadge::paintInside(QPainter *painter, const QRect &rect, const QString &icon, std::optional<int> count,
                            const QColor &foreground)
{
    const int side = iconSide();
    const QRect iconRect(rect.left(), rect.center().y() - side / 2, side, side);
    // One pixel of air on each side: a side of 16 leaves 14 for the symbol.
    Symbols::icon(icon, foreground).paint(painter, iconRect.adjusted(1, 1, -1, -1));
    if (!count)
        return;
    // The painter may be a list delegate's, so its font and pen are put back afterwards.
    painter->save();
    painter->setFont(badgeFont());
    painter->setPen(foreground);
    // The same offset as in contentSizeFor(); change both together or the count no longer fits.
    painter->drawText(rect.adjusted(side + itemSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      countString(count));
    painter->restore();
}

void IconBadge::paint(QPainter *painter, const QRect &rect, const QString &icon, std::optional<int> count,
                      const QColor &color, qreal selection)
{
    // The capsule goes first, or it would cover the content; it returns the rectangle left for
    // that content.
    const QRect content = paintCapsule(painter, rect, color, selection);
    paintInside(painter, content, icon, count, foreground(color, selection));
}

QSize IconBadge::contentSize() const
{
    return contentSizeFor(m_count);
}

void IconBadge::paintContent(QPainter *painter, const QRect &rect, const QColor &foreground) const
{
    paintInside(painter, rect, m_icon, m_count, foreground);
}
