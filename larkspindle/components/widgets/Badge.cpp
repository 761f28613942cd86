/*
 * Shows a short text in a coloured capsule, either as a widget or, through the static sizeFor()
 * and paint(), directly on a list delegate's painter. Both ways use the capsule and colours of
 * BadgeBase. Payment statuses are first turned into a text and a colour by paymentStatusLook().
 */
#include "components/widgets/Badge.h"

#include "platform/Theme.h"

#include <QApplication>
#include <QHash>
#include <QPainter>

Badge::Badge(const QString &text, const QColor &color, bool isSelected, QWidget *parent)
    : BadgeBase(color, isSelected, parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("badge"));
}

Badge *Badge::forPaymentStatus(const std::optional<QString> &status, bool isSelected, QWidget *parent)
{
    const Look look = paymentStatusLook(status);
    return new Badge(look.text, look.color, isSelected, parent);
}

Badge::Look Badge::paymentStatusLook(const std::optional<QString> &status)
{
    if (!status)
        return {tr("Unknown"), Theme::gray()};
    // Only the comparison ignores case: "PAID" turns green and reads "Paid". A status not listed
    // below stays gray but keeps its own text.
    const QString key = status->toLower();
    QColor color = Theme::gray();
    if (key == QLatin1String("succeeded") || key == QLatin1String("paid"))
        color = Theme::green();
    else if (key == QLatin1String("pending") || key == QLatin1String("processing"))
        color = Theme::orange();
    else if (key == QLatin1String("failed") || key == QLatin1String("canceled"))
        color = Theme::red();
    return {capitalized(*status), color};
}

QString Badge::capitalized(const QString &text)
{
    // Only white space starts a new word, so "on-hold NOW" becomes "On-hold Now". Going by code
    // points keeps characters outside the 16-bit range whole.
    QString result;
    result.reserve(text.size());
    bool startOfWord = true;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint point : codePoints) {
        const char32_t codePoint = point;
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (QChar::isSpace(codePoint)) {
            result += character;
            startOfWord = true;
            continue;
        }
        result += startOfWord ? character.toUpper() : character.toLower();
        startOfWord = false;
    }
    return result;
}

void Badge::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text; without this the layout would keep the old width.
    updateGeometry();
    update();
}

QSize Badge::sizeFor(const QString &text)
{
    // Lists size the same few badges ("Draft", counts) for thousands of rows;
    // kept for the application font of the moment.
    static QFont appFont;
    static QHash<QString, QSize> sizes;
    // Sizes measured under another font no longer fit, and the count check keeps changing texts
    // from growing the table without end.
    if (appFont != QApplication::font() || sizes.size() > 1024) {
        appFont = QApplication::font();
        sizes.clear();
    }
    auto found = sizes.constFind(text);
    if (found == sizes.cend()) {
        const QFontMetrics metrics(badgeFont());
        found = sizes.insert(text, capsuleSize(QSize(metrics.horizontalAdvance(text), metrics.height())));
    }
    return *found;
}

void Badge::paint(QPainter *painter, const QRect &rect, const QString &text, const QColor &color,
                  qreal selection)
{
    const QRect content = paintCapsule(painter, rect, color, selection);
    painter->save();
    // No widget supplies a font here, so it is set explicitly; restore() gives the delegate its
    // painter back unchanged.
    painter->setFont(badgeFont());
    painter->setPen(foreground(color, selection));
    painter->drawText(content, Qt::AlignCenter, text);
    painter->restore();
}

QSize Badge::contentSize() const
{
    return sizeFor(m_text) - capsuleSize(QSize());
}

void Badge::paintContent(QPainter *painter, const QRect &rect, const QColor &foreground) const
{
    painter->setFont(font());
    painter->setPen(foreground);
    painter->drawText(rect, Qt::AlignCenter, m_text);
}
