#include "backend/BackendError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

BackendError::BackendError(QString description, int httpStatus, QString code)
    : m_description(std::move(description))
    , m_httpStatus(httpStatus)
    , m_code(std::move(code))
    , m_utf8(m_description.toUtf8())
{
}

BackendError BackendError::outcomeUnknown(QString description, int httpStatus)
{
    BackendError error(std::move(description), httpStatus);
    error.m_kind = Kind::OutcomeUnknown;
    return error;
}

namespace {

QString stringOrNumber(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
    }
    return {};
}

} // namespace

BackendError BackendError::fromResponse(int httpStatus, const QByteArray &body,
                                        const QByteArray &reasonPhrase)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();

    // REST and storage say "message", the auth service "msg" (newer) or
    // "error_description" (older); "error" is storage's and OAuth's short form.
    QString description = firstText(object, {"message", "msg", "error_description", "error"});

    // Auth's "code" is only the HTTP status again and "error_code" the reason;
    // REST's "code" is a PostgREST or SQLSTATE code; storage has only "error".
    QString code = firstText(object, {"error_code"});
    if (code.isEmpty()) {
        code = stringOrNumber(object.value(QLatin1String("code")));
        if (code == QString::number(httpStatus))
            code.clear();
    }
    if (code.isEmpty())
        code = firstText(object, {"error"});

    if (description.isEmpty()) {
        const QString reason = QString::fromUtf8(reasonPhrase).trimmed();
        description = reason.isEmpty()
            ? QCoreApplication::translate("BackendError", "The server answered with status %1.").arg(httpStatus)
            : QCoreApplication::translate("BackendError", "The server answered with status %1 (%2).")
                  .arg(httpStatus)
                  .arg(reason);
    }
    return BackendError(description, httpStatus, code);
}
