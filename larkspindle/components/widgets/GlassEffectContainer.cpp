#include "components/widgets/GlassEffectContainer.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GlassEffectContainer::GlassEffectContainer(qreal spacing, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
    , m_content(content)
{
    setObjectName(QStringLiteral("glassEffectContainer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void GlassEffectContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(panel, Theme::panelRadius, Theme::panelRadius);
    // A light wash over whatever is behind, with a soft highlight along the edge.
    const qreal wash = Theme::isDark() ? 0.08 : 0.5;
    painter.fillPath(path, Theme::withAlpha(Qt::white, wash));
    painter.setPen(QPen(Theme::withAlpha(Theme::separator(), 0.8), 1));
    painter.drawPath(path);
}
