/*
 * Puts the given content alone in a zero-margin vertical layout, so it fills the container and
 * becomes its child.
 */
#include "components/widgets/GlassEffectContainer.h"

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
