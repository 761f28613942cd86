#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <deque>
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

    // `size` is about what the entry holds in bytes; the log keeps the newest entries within its byte cap.
    void log(const QJsonObject &entry, qsizetype size);
    QJsonArray requests() const;
    void clearRequests();

    void addFault(const QString &method, const QString &pathPattern, int status, int count, int delayMs);
    void clearFaults();
    // Takes one use of the first fault matching the request.
    std::optional<Fault> takeFault(const QString &method, const QString &path);

private:
    static constexpr int maxLogEntries = 20000;
    static constexpr qsizetype maxLogBytes = 16 * 1024 * 1024;
    mutable std::mutex m_mutex;
    std::deque<std::pair<QJsonObject, qsizetype>> m_log;
    qsizetype m_logBytes = 0;
    QList<Fault> m_faults;
};
