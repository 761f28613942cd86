#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error type of the backend client: a readable description (the
// server's own message where it sent one), the HTTP status (0 for transport
// and local failures) and the server's error code. Never carries a token or
// a header.
//
// kind() tells whether a failed write may still have been carried out. A
// request that was sent but got no trustworthy answer (the connection was
// reset or timed out after sending, or a 2xx answer could not be read or held
// none of the rows written) is OutcomeUnknown: retrying it blindly may store
// it twice, so the caller first finds out what was stored. Everything else
// (an error status, a connection that was never made, a refusal before
// sending) is Failed: nothing was written.
class BackendError : public std::exception
{
public:
    enum class Kind { Failed, OutcomeUnknown };

    explicit BackendError(QString description, int httpStatus = 0, QString code = {});
    // An error whose request may have reached the server and been carried out.
    static BackendError outcomeUnknown(QString description, int httpStatus = 0);

    QString description() const { return m_description; }
    int httpStatus() const { return m_httpStatus; }
    QString code() const { return m_code; }
    Kind kind() const { return m_kind; }
    bool mayHaveReachedServer() const { return m_kind == Kind::OutcomeUnknown; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Builds the error for a non-2xx answer from any of the three services
    // (REST, auth, storage), each of which words its JSON error differently.
    static BackendError fromResponse(int httpStatus, const QByteArray &body,
                                     const QByteArray &reasonPhrase = {});

private:
    QString m_description;
    int m_httpStatus = 0;
    QString m_code;
    Kind m_kind = Kind::Failed;
    QByteArray m_utf8;
};
