/*
 * Keeps a capped request log, a list of faults to inject and a list of held requests, all guarded
 * by one mutex so that several threads can use them. `takeFault` hands out what `addFault` stored
 * until its count is used up. `hold` parks the calling thread until `releaseHeld` marks its entry
 * or the time limit passes.
 */
#include "TestControl.h"

#include <algorithm>

void TestControl::log(const QJsonObject &entry, qsizetype size)
{
    std::lock_guard lock(m_mutex);
    m_log.emplace_back(entry, size);
    m_logBytes += size;
    // The oldest entries go first. An entry larger than the byte cap empties the log, itself
    // included.
    while (!m_log.empty() && (int(m_log.size()) > maxLogEntries || m_logBytes > maxLogBytes)) {
        m_logBytes -= m_log.front().second;
        m_log.pop_front();
    }
}

QJsonArray TestControl::requests() const
{
    std::lock_guard lock(m_mutex);
    QJsonArray out;
    for (const auto &[entry, size] : m_log)
        out.append(entry);
    return out;
}

void TestControl::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_logBytes = 0;
}

void TestControl::addFault(Fault fault)
{
    fault.method = fault.method.isEmpty() ? QStringLiteral("*") : fault.method.toUpper();
    fault.path = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        fault.pattern, QRegularExpression::UnanchoredWildcardConversion));
    // The conversion leaves both ends open, so the anchors make the pattern match the whole path.
    fault.path.setPattern("^" + fault.path.pattern() + "$");
    std::lock_guard lock(m_mutex);
    m_faults.append(fault);
}

QJsonArray TestControl::faults() const
{
    std::lock_guard lock(m_mutex);
    QJsonArray out;
    for (const Fault &f : m_faults)
        out.append(QJsonObject{{"method", f.method},
                               {"path", f.pattern},
                               {"status", f.status},
                               {"count", f.remaining},
                               {"delay_ms", f.delayMs},
                               {"hold", f.hold}});
    return out;
}

void TestControl::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::optional<TestControl::Fault> TestControl::takeFault(const QString &method, const QString &path)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i];
        if ((f.method == "*" || f.method == method) && f.path.match(path).hasMatch()) {
            // Copied first, because `removeAt` ends the life of what `f` refers to.
            Fault taken = f;
            if (--f.remaining <= 0)
                m_faults.removeAt(i);
            return taken;
        }
    }
    return std::nullopt;
}

void TestControl::hold(const QString &method, const QString &path)
{
    std::unique_lock lock(m_mutex);
    const quint64 id = m_nextHold++;
    m_held.append({id, QJsonObject{{"method", method}, {"path", path}}});
    // The entry is looked up by id because other threads may add or remove entries during the
    // wait, which unlocks the mutex.
    const auto released = [&] {
        return std::any_of(m_held.cbegin(), m_held.cend(), [id](const Held &h) { return h.id == id && h.released; });
    };
    m_released.wait_for(lock, std::chrono::milliseconds(holdLimitMs), released);
    m_held.removeIf([id](const Held &h) { return h.id == id; });
}

QJsonArray TestControl::held() const
{
    std::lock_guard lock(m_mutex);
    QJsonArray out;
    for (const Held &h : m_held) {
        // A released entry stays listed until its own thread wakes and removes it.
        if (!h.released)
            out.append(h.request);
    }
    return out;
}

void TestControl::releaseHeld(const QString &method)
{
    {
        std::lock_guard lock(m_mutex);
        for (Held &h : m_held) {
            if (method.isEmpty() || h.request.value("method").toString() == method.toUpper())
                h.released = true;
        }
    }
    // All holders share one condition variable, so each is woken to check its own entry.
    m_released.notify_all();
}
