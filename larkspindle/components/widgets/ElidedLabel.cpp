/*
 * Paints the label's text itself, shortened to the current width, while text() keeps the full
 * string.
 */
#include "components/widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of zero lets a layout squeeze the label below its text's width; the height
    // stays QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::displayedText() const
{
    // Line breaks become spaces so the result stays on one line.
    QString oneLine = text();
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(oneLine, Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          displayedText(), foregroundRole());
}
