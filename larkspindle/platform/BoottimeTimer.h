#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;
class QTimer;

// A single-shot timer measured on the clock that keeps running while the
// machine is suspended (CLOCK_BOOTTIME), so a wait that spans a sleep ends
// as soon as the machine wakes instead of starting over.
class BoottimeTimer : public QObject
{
    Q_OBJECT
public:
    explicit BoottimeTimer(QObject *parent = nullptr);
    ~BoottimeTimer() override;

    // Arms the timer; a running wait is replaced by the new one.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const;

signals:
    void timeout();

private:
    void onExpired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Only used where the kernel offers no boottime timer.
    QTimer *m_fallback = nullptr;
    bool m_active = false;
};
