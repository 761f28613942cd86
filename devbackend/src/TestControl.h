#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// Test mode's request log, fault injection and held requests.
class TestControl
{
public:
    struct Fault
    {
        QString method;  // "*" for any
        QString pattern; // as given, for the list of faults still waiting
        QRegularExpression path;
        int status = 0;  // 0: only delay (or hold)
        int remaining = 1;
        int delayMs = 0;
        bool hold = false;  // waits in the gateway until the test releases it
    };

    // `size` is about what the entry holds in bytes; the log keeps the newest entries within its byte cap.
    void log(const QJsonObject &entry, qsizetype size);
    QJsonArray requests() const;
    void clearRequests();

    void addFault(Fault fault);
    // The faults not yet used up, so a test can tell that the one it set up was met.
    QJsonArray faults() const;
    void clearFaults();
    // Takes one use of the first fault matching the request.
    std::optional<Fault> takeFault(const QString &method, const QString &path);

    // Blocks the calling worker until releaseHeld() lets it go, or for at most holdLimitMs
    // so that a test which never releases cannot stall the gateway for good.
    // The time held counts toward the request's time limit, as every wait in
    // the gateway does: a REST request held past it is refused once let go.
    void hold(const QString &method, const QString &path);
    // The requests held at this moment, oldest first.
    QJsonArray held() const;
    // Lets go of the requests held now, or only those of `method` when one is given.
    void releaseHeld(const QString &method = {});

private:
    static constexpr int maxLogEntries = 20000;
    static constexpr qsizetype maxLogBytes = 16 * 1024 * 1024;
    static constexpr int holdLimitMs = 30'000;
    mutable std::mutex m_mutex;
    std::deque<std::pair<QJsonObject, qsizetype>> m_log;
    qsizetype m_logBytes = 0;
    QList<Fault> m_faults;
    struct Held
    {
        quint64 id;
        QJsonObject request;
        bool released = false;
    };
    QList<Held> m_held;
    quint64 m_nextHold = 0;
    std::condition_variable m_released;
};
