#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <mutex>

// Where one-time codes go instead of e-mail: kept for tests in test mode,
// printed on the console for a person otherwise.
class Mailbox
{
public:
    explicit Mailbox(bool keep) : m_keep(keep) {}

    void deliver(const QString &email, const QString &code);
    QJsonArray messages(const QString &email = {}) const;
    void clear();

private:
    struct Message
    {
        QString email;
        QString code;
        QDateTime sentAt;
    };
    bool m_keep;
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
};
