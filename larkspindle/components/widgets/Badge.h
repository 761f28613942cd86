#pragma once

#include "components/widgets/BadgeBase.h"

#include <optional>

// A short status word in a tinted capsule (publication, stock, permission,
// payment status). The text is shown as given.
class Badge : public BadgeBase
{
    Q_OBJECT
public:
    Badge(const QString &text, const QColor &color, bool isSelected = false, QWidget *parent = nullptr);

    // An order's payment status: the stored text capitalized, coloured by its meaning.
    static Badge *forPaymentStatus(const std::optional<QString> &status, bool isSelected,
                                   QWidget *parent = nullptr);

    struct Look
    {
        QString text;
        QColor color;
    };
    static Look paymentStatusLook(const std::optional<QString> &status);
    // First letter of every whitespace-separated word upper-case, the rest lower-case.
    static QString capitalized(const QString &text);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // For list delegates that paint rows without widgets; `selection` as selection().
    static QSize sizeFor(const QString &text);
    static void paint(QPainter *painter, const QRect &rect, const QString &text, const QColor &color,
                      qreal selection);

protected:
    QSize contentSize() const override;
    void paintContent(QPainter *painter, const QRect &rect, const QColor &foreground) const override;

private:
    QString m_text;
};
