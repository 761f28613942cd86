#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

// A refusal with the error body of the interface that refuses.
class HttpError : public std::runtime_error
{
public:
    HttpError(int status, QJsonObject body)
        : std::runtime_error(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()), status(status),
          body(std::move(body))
    {
    }

    // {"code", "details", "hint", "message"} of the REST interface.
    static HttpError rest(int status, const QString &code, const QString &message, const QJsonValue &details = {},
                          const QJsonValue &hint = {})
    {
        return HttpError(status, QJsonObject{{"code", code},
                                             {"details", details.isUndefined() ? QJsonValue::Null : details},
                                             {"hint", hint.isUndefined() ? QJsonValue::Null : hint},
                                             {"message", message}});
    }
    // {"code", "error_code", "msg"} of the auth interface.
    static HttpError auth(int status, const QString &errorCode, const QString &message)
    {
        return HttpError(status, QJsonObject{{"code", status}, {"error_code", errorCode}, {"msg", message}});
    }
    // {"statusCode", "error", "message"} of the storage interface (statusCode is text there).
    static HttpError storage(int status, const QString &error, const QString &message, int statusCode = 0)
    {
        return HttpError(status, QJsonObject{{"statusCode", QString::number(statusCode ? statusCode : status)},
                                             {"error", error},
                                             {"message", message}});
    }

    int status;
    QJsonObject body;
};
