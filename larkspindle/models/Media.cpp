/*
 * Resolves a media row's addresses from its filename alone, and its display date from the stored
 * creation text.
 */
#include "models/Media.h"

#include "models/DateFormatting.h"
#include "models/MediaURLs.h"

std::optional<QUrl> Media::publicURL() const
{
    return MediaURLs::publicURL(filename);
}

std::optional<QUrl> Media::thumbnailURL() const
{
    return MediaURLs::thumbnailURL(filename);
}

QString Media::formattedDate() const
{
    return DateFormatting::displayDateTime(createdAt);
}
