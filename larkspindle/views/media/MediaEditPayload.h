#pragma once

#include "models/Media.h"

#include <QJsonObject>
#include <QString>

// The caption and description of a media row as the edit sheet changes them.
class MediaEditPayload
{
public:
    // Empty text is written as null; anything else, one space included, as typed.
    static QJsonObject update(const QString &caption, const QString &description);

    // True when either text differs from the row's (absent counts as empty);
    // exact, without trimming or case folding.
    static bool hasChanges(const Media &media, const QString &caption, const QString &description);
};
