#pragma once

#include <QByteArray>

#include <ctime>
#include <optional>

// The process's local time zone, as TZ names it at start, for as long as this
// lives; the zone before comes back after.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone)
        : m_before(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt)
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_before)
            qputenv("TZ", *m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    std::optional<QByteArray> m_before;
};
