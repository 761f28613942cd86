/*
 * Builds a Website with a fixed id and title, whose optional section flags follow from the letters
 * passed in.
 */
#include "TestWebsites.h"

namespace TestWebsites {

Website withFlags(const QString &flags, bool offAsFalse)
{
    Website website;
    website.id = 1;
    website.title = QStringLiteral("Test Site");
    // Letters are case-sensitive: "Pt" turns on podcast episodes and tags, while posts stay unset,
    // or false with offAsFalse.
    const auto flag = [&](QChar letter) -> std::optional<bool> {
        if (flags.contains(letter))
            return true;
        return offAsFalse ? std::optional<bool>(false) : std::nullopt;
    };
    website.enablePodcastEpisodes = flag(u'P');
    website.enablePosts = flag(u'p');
    website.enableTestimonials = flag(u'T');
    website.enableTags = flag(u't');
    website.enableProducts = flag(u'R');
    website.enableProductVariants = flag(u'V');
    website.enableEvents = flag(u'E');
    website.enableMedia = flag(u'M');
    return website;
}

} // namespace TestWebsites
