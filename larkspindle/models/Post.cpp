/*
 * Forms a post's display date from its stored publish date text.
 */
#include "models/Post.h"

#include "models/DateFormatting.h"

QString Post::formattedPublishDate() const
{
    return DateFormatting::displayDate(publishDate);
}
