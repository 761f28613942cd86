/*
 * Issues and checks signed tokens. sign() encodes a fixed header and the claims and appends an
 * HMAC-SHA256 over that text; verify() recomputes the HMAC over the text it received and hands out
 * claims only after it matches and the expiry has been checked. Both go through hmac(), so issuer
 * and checker must hold the same secret. randomToken() stands apart and needs no secret.
 */
#include "Jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {
constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

Jwt::Jwt(QByteArray secret) : m_secret(std::move(secret))
{
    // Throwing here means no Jwt object exists with a shorter secret, so the other methods need
    // not check it again.
    if (m_secret.size() < 32)
        throw std::runtime_error("the JWT secret must be at least 32 bytes long");
}

QByteArray Jwt::hmac(const QByteArray &data) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), m_secret.constData(), int(m_secret.size()),
         reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray Jwt::sign(const QJsonObject &claims) const
{
    const QByteArray header = QJsonDocument(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}})
                                  .toJson(QJsonDocument::Compact).toBase64(base64url);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(base64url);
    // The HMAC covers the encoded text, not the JSON behind it, so verify() can check the received
    // bytes without having to rebuild identical JSON.
    const QByteArray signingInput = header + '.' + payload;
    return signingInput + '.' + hmac(signingInput).toBase64(base64url);
}

std::optional<QJsonObject> Jwt::verify(const QByteArray &token, Failure *failure) const
{
    auto fail = [&](Failure f) -> std::optional<QJsonObject> {
        if (failure)
            *failure = f;
        return std::nullopt;
    };
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return fail(Failure::Malformed);
    auto decode = [](const QByteArray &part) {
        return QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto header = decode(parts[0]);
    const auto payload = decode(parts[1]);
    const auto signature = decode(parts[2]);
    if (!header || !payload || !signature)
        return fail(Failure::Malformed);
    const QJsonDocument headerDoc = QJsonDocument::fromJson(header.decoded);
    const QJsonDocument payloadDoc = QJsonDocument::fromJson(payload.decoded);
    if (!headerDoc.isObject() || !payloadDoc.isObject())
        return fail(Failure::Malformed);
    // Only HS256: never let the token choose a weaker or keyless algorithm.
    if (headerDoc.object().value("alg").toString() != "HS256")
        return fail(Failure::BadSignature);
    const QByteArray expected = hmac(parts[0] + '.' + parts[1]);
    // The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both
    // buffers. Its running time does not depend on where the bytes differ.
    if (expected.size() != signature.decoded.size()
        || CRYPTO_memcmp(expected.constData(), signature.decoded.constData(), size_t(expected.size())) != 0)
        return fail(Failure::BadSignature);
    const QJsonObject claims = payloadDoc.object();
    // A token without exp does not expire. One whose exp is no number counts as expired, and so
    // does one whose exp equals the current second: exp 1000 is refused from second 1000 on.
    const QJsonValue exp = claims.value("exp");
    if (!exp.isUndefined() && (!exp.isDouble() || exp.toDouble() <= double(QDateTime::currentSecsSinceEpoch())))
        return fail(Failure::Expired);
    if (failure)
        *failure = Failure::None;
    return claims;
}

QByteArray Jwt::randomToken(int bytes)
{
    QByteArray buffer(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(buffer.data()), bytes) != 1)
        throw std::runtime_error("no random bytes available");
    return buffer;
}
