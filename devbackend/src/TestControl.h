#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <mutex>
#include <optional>

// Test mode's request log and fault injection.
class TestControl
{
public:
    struct Fault
    {
        QString method;  // "*" for any
        QRegularExpression path;
        int status = 0;  // 0: only delay
        int remaining = 1;
        int delayMs = 0;
    };

    void log(const QJsonObject &entry);
    QJsonArray requests() const;
    void clearRequests();

    void addFault(const QString &method, const QString &pathPattern, int status, int count, int delayMs);
    void clearFaults();
    // Takes one use of the first fault matching the request.
    std::optional<Fault> takeFault(const QString &method, const QString &path);

private:
    static constexpr int maxLogEntries = 20000;
    mutable std::mutex m_mutex;
    QJsonArray m_log;
    QList<Fault> m_faults;
};
