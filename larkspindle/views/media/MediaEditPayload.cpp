/*
 * Builds the JSON for a caption and description update and tells whether the two texts differ from
 * the loaded row.
 */
#include "views/media/MediaEditPayload.h"

namespace {

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QJsonObject MediaEditPayload::update(const QString &caption, const QString &description)
{
    // Both keys are always written, so clearing a text replaces the stored one with null.
    return QJsonObject{{QStringLiteral("caption"), textOrNull(caption)},
                       {QStringLiteral("description"), textOrNull(description)}};
}

bool MediaEditPayload::hasChanges(const Media &media, const QString &caption, const QString &description)
{
    return caption != media.caption.value_or(QString()) || description != media.description.value_or(QString());
}
