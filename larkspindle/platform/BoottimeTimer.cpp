#include "platform/BoottimeTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

BoottimeTimer::BoottimeTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Reading clears the readable state; a failed read means a stop() got there first.
            if (::read(m_fd, &expirations, sizeof expirations) == sizeof expirations)
                onExpired();
        });
    } else {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        connect(m_fallback, &QTimer::timeout, this, &BoottimeTimer::onExpired);
    }
}

BoottimeTimer::~BoottimeTimer()
{
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
}

void BoottimeTimer::start(std::chrono::milliseconds interval)
{
    m_active = true;
    if (m_fallback) {
        m_fallback->start(interval);
        return;
    }
    // A zero it_value would disarm the timer, so the shortest wait is one nanosecond.
    const auto ns = std::max<std::chrono::nanoseconds::rep>(
        std::chrono::nanoseconds(interval).count(), 1);
    itimerspec spec {};
    spec.it_value.tv_sec = ns / 1'000'000'000;
    spec.it_value.tv_nsec = ns % 1'000'000'000;
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
}

void BoottimeTimer::stop()
{
    m_active = false;
    if (m_fallback) {
        m_fallback->stop();
        return;
    }
    itimerspec disarm {};
    ::timerfd_settime(m_fd, 0, &disarm, nullptr);
    // Drop an expiry that was already pending but not yet delivered.
    std::uint64_t expirations = 0;
    [[maybe_unused]] auto ignored = ::read(m_fd, &expirations, sizeof expirations);
}

bool BoottimeTimer::isActive() const
{
    return m_active;
}

void BoottimeTimer::onExpired()
{
    m_active = false;
    emit timeout();
}
