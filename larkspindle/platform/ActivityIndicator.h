#pragma once

#include <QTimer>
#include <QWidget>

// An indeterminate progress spinner: a rotating arc that turns only while the
// widget is visible.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget *parent = nullptr, int diameter = 20);

    QSize sizeHint() const override;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color;
    QTimer m_timer;
};
