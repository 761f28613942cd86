#pragma once

#include <QFuture>
#include <QImage>
#include <QWidget>

// The product logo ("loginLogo") fitted into a square, with its soft shadow.
// Scale and opacity are properties so the splash can make it pulse.
class LogoImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    explicit LogoImage(int side, QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The logo drawn for the screen's pixel ratio, waited for if still being drawn.
    const QImage &picture();

    int m_side;
    qreal m_scale = 1.0;
    qreal m_opacity = 1.0;
    // Drawn by a worker from the start: the first drawing of the logo's
    // gradients takes milliseconds the first screen should not wait for.
    QFuture<QImage> m_drawing;
    QImage m_picture;
};
