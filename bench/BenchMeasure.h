#pragma once

// What the list benchmarks measure with: the process's resident memory, and
// the moment a widget has painted.
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QObject>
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

// Installed on a widget: calls `painted` just after each of its paint events.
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
