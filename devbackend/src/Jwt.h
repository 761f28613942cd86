#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// HS256 JSON Web Tokens as the hosted service issues them.
class Jwt
{
public:
    explicit Jwt(QByteArray secret);

    QByteArray sign(const QJsonObject &claims) const;

    enum class Failure { None, Malformed, BadSignature, Expired };
    // The claims of a well-formed, correctly signed and unexpired token.
    std::optional<QJsonObject> verify(const QByteArray &token, Failure *failure = nullptr) const;

    static QByteArray randomToken(int bytes);

private:
    QByteArray hmac(const QByteArray &data) const;

    QByteArray m_secret;
};
