#pragma once

#include <QWidget>

// A short confirmation ("Saved successfully") on a translucent capsule: a
// green symbol and the message. Painted as one piece so it can fade as a whole.
class ToastView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    ToastView(const QString &message, const QString &icon, QWidget *parent = nullptr);

    QString message() const { return m_message; }
    QString iconName() const { return m_icon; }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    QString m_icon;
    qreal m_opacity = 1.0;
};
