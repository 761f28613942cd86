#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QTimer>

// A small spinning progress indicator for places that show an icon (button
// labels). While running it emits frameChanged() and icon() draws the
// current frame.
class BusySpinner : public QObject
{
    Q_OBJECT
public:
    explicit BusySpinner(QObject *parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }

    QIcon icon(const QColor &color, int side = 16) const;

signals:
    void frameChanged();

private:
    QTimer m_timer;
    int m_step = 0;
};
