/*
 * Forms an episode's display date from its stored publish date text.
 */
#include "models/PodcastEpisode.h"

#include "models/DateFormatting.h"

QString PodcastEpisode::formattedPublishDate() const
{
    return DateFormatting::displayDate(publishDate);
}
