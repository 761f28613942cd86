#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error type of the backend client: a readable description (the
// server's own message where it sent one), the HTTP status (0 for transport
// and local failures) and the server's error code. Never carries a token or
// a header.
class BackendError : public std::exception
{
public:
    explicit BackendError(QString description, int httpStatus = 0, QString code = {});

    QString description() const { return m_description; }
    int httpStatus() const { return m_httpStatus; }
    QString code() const { return m_code; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Builds the error for a non-2xx answer from any of the three services
    // (REST, auth, storage), each of which words its JSON error differently.
    static BackendError fromResponse(int httpStatus, const QByteArray &body,
                                     const QByteArray &reasonPhrase = {});

private:
    QString m_description;
    int m_httpStatus = 0;
    QString m_code;
    QByteArray m_utf8;
};
