#pragma once

#include <QWidget>

// Holds content whose glass surfaces (GlassSurface) read as one; it draws
// nothing of its own, so content without glass shows unchanged. `spacing` is
// kept for the caller and lays nothing out; the content fills the container
// (give it margins of its own).
class GlassEffectContainer : public QWidget
{
    Q_OBJECT
public:
    GlassEffectContainer(qreal spacing, QWidget *content, QWidget *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    QWidget *content() const { return m_content; }

private:
    qreal m_spacing;
    QWidget *m_content;
};
