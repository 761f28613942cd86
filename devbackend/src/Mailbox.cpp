/*
 * Either prints a code at once or stores it under a mutex for messages() to return as JSON until
 * clear() empties the list, depending on a flag fixed at construction.
 */
#include "Mailbox.h"

#include <QJsonObject>
#include <cstdio>

void Mailbox::deliver(const QString &email, const QString &code)
{
    if (!m_keep) {
        std::printf("one-time code for %s: %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_messages.append({email, code, QDateTime::currentDateTimeUtc()});
}

QJsonArray Mailbox::messages(const QString &email) const
{
    std::lock_guard lock(m_mutex);
    QJsonArray out;
    // Without an address every stored message is returned; with one, letter case is ignored.
    for (const Message &m : m_messages)
        if (email.isEmpty() || m.email.compare(email, Qt::CaseInsensitive) == 0)
            out.append(QJsonObject{{"email", m.email},
                                   {"code", m.code},
                                   {"sent_at", m.sentAt.toString(Qt::ISODateWithMs)}});
    return out;
}

void Mailbox::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}
