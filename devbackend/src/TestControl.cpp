#include "TestControl.h"

void TestControl::log(const QJsonObject &entry, qsizetype size)
{
    std::lock_guard lock(m_mutex);
    m_log.emplace_back(entry, size);
    m_logBytes += size;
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

void TestControl::addFault(const QString &method, const QString &pathPattern, int status, int count, int delayMs)
{
    Fault fault;
    fault.method = method.isEmpty() ? QStringLiteral("*") : method.toUpper();
    fault.path = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        pathPattern, QRegularExpression::UnanchoredWildcardConversion));
    fault.path.setPattern("^" + fault.path.pattern() + "$");
    fault.status = status;
    fault.remaining = count;
    fault.delayMs = delayMs;
    std::lock_guard lock(m_mutex);
    m_faults.append(fault);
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
            Fault taken = f;
            if (--f.remaining <= 0)
                m_faults.removeAt(i);
            return taken;
        }
    }
    return std::nullopt;
}
