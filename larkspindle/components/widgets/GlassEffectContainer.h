#pragma once

#include <QWidget>

// Sets its content on one translucent rounded panel, so the tiles inside read
// as a single surface. `spacing` is kept for the caller and lays nothing out;
// the content fills the container (give it margins of its own).
class GlassEffectContainer : public QWidget
{
    Q_OBJECT
public:
    GlassEffectContainer(qreal spacing, QWidget *content, QWidget *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_spacing;
    QWidget *m_content;
};
