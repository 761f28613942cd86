/*
 * Carries one episode as plain values, with fields() naming the snake_case key of each for a
 * visitor that may read or assign them. Dates stay text in the record, and display text is formed
 * from them only on request. Equality and hash let an episode serve as a value in Qt's hash
 * containers.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// One episode of a website's podcast (table `podcast_episodes`).
struct PodcastEpisode
{
    static constexpr const char *recordName = "PodcastEpisode";

    qint64 id = 0;
    QString slug;
    QString createdAt;
    QString title;
    qint64 episodeNumber = 0;
    QString publishDate;
    std::optional<QString> audioUrl;
    std::optional<QString> videoUrl;
    // A number, unlike audioUrl and videoUrl, which hold text.
    std::optional<qint64> image;
    std::optional<QString> description;
    std::optional<QString> notes;
    std::optional<QString> transcript;
    // Has three states: testing the optional itself tells only presence, so a stored false would
    // pass.
    std::optional<bool> draft;
    qint64 websiteId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("slug", slug);
        v("created_at", createdAt);
        v("title", title);
        v("episode_number", episodeNumber);
        v("publish_date", publishDate);
        v("audio_url", audioUrl);
        v("video_url", videoUrl);
        v("image", image);
        v("description", description);
        v("notes", notes);
        v("transcript", transcript);
        v("draft", draft);
        v("website_id", websiteId);
    }

    // The publish date as a medium date in the user's locale, or the stored text.
    QString formattedPublishDate() const;

    bool operator==(const PodcastEpisode &) const = default;
    friend size_t qHash(const PodcastEpisode &episode, size_t seed = 0) { return hashRecord(episode, seed); }
};
