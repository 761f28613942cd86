#pragma once

// What the benchmarks measure the same way: the process's resident memory,
// the machine's load average, and the first paint of a list's rows.
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

namespace BenchMeasure {

// Resident and peak resident memory of this process, in MB.
inline std::pair<double, double> memoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto kb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                rss = kb();
            else if (line.startsWith("VmHWM:"))
                peak = kb();
        }
    }
    return {rss, peak};
}

// The 1, 5 and 15 minute load averages as /proc/loadavg gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().trimmed()).section(QLatin1Char(' '), 0, 2);
}

// Installed on a list's viewport: runs `painted` right after each paint event.
struct PaintWatch : QObject
{
    std::function<void()> painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted)
            QTimer::singleShot(0, this, painted);
        return false;
    }
};

} // namespace BenchMeasure
