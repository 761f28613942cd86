#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Media.h"
#include "models/PodcastEpisode.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body written to `podcast_episodes`. The insert (PodcastEpisodeInsert)
// leaves empty URLs and no image out and carries the website and creation
// time; the update (PodcastEpisodeUpdate) writes every key, emptied URLs and a
// removed image as null. Description and notes are always sent, "" included;
// the transcript is never written.
template<WhenAbsent Absent>
struct PodcastEpisodeRecord
{
    static constexpr const char *recordName =
        Absent == WhenAbsent::Omit ? "PodcastEpisodeInsert" : "PodcastEpisodeUpdate";

    QString title;
    QString slug;
    qint64 episodeNumber = 1;
    QString publishDate;
    std::optional<QString> audioUrl;
    std::optional<QString> videoUrl;
    std::optional<QString> description;
    std::optional<QString> notes;
    bool draft = false;
    std::optional<qint64> websiteId; // the insert's only
    std::optional<QString> createdAt; // the insert's only
    std::optional<qint64> image;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("episode_number", episodeNumber);
        v("publish_date", publishDate);
        v("audio_url", audioUrl, Absent);
        v("video_url", videoUrl, Absent);
        v("description", description, Absent);
        v("notes", notes, Absent);
        v("draft", draft);
        v("website_id", websiteId);
        v("created_at", createdAt);
        v("image", image, Absent);
    }
};
using PodcastEpisodeInsert = PodcastEpisodeRecord<WhenAbsent::Omit>;
using PodcastEpisodeUpdate = PodcastEpisodeRecord<WhenAbsent::WriteNull>;

struct PodcastEpisodeFormValues
{
    QString title;
    QString slug;
    QString episodeNumberText = QStringLiteral("1");
    QDateTime publishDate;
    QString audioUrl;
    QString videoUrl;
    QString description;
    QString notes;
    bool isDraft = false;
    std::optional<qint64> selectedImageId;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.slug, self.episodeNumberText, self.publishDate, self.audioUrl, self.videoUrl,
                        self.description, self.notes, self.isDraft, self.selectedImageId);
    }
};

// What the episode form edits and its rules: the slug follows the title while
// creating, the episode number field keeps only numbers, and a number that
// cannot be read counts as 1.
class PodcastEpisodeFormState : public FormState<PodcastEpisodeFormValues>
{
public:
    // `now` is the one reading of the clock that starts both the publish date and its baseline.
    explicit PodcastEpisodeFormState(std::optional<qint64> episodeId,
                                     const QDateTime &now = QDateTime::currentDateTime());

    void setTitle(const QString &title);
    // Only the numbers of the text are kept (digits of any script).
    void setEpisodeNumberText(const QString &text);
    void applyPickedImage(const std::optional<Media> &media);
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    // The number the text stands for: a decimal with an optional sign; 1 when
    // the text is empty, not a decimal of ASCII digits, or too large.
    static qint64 episodeNumberOf(const QString &text);
    static QString numbersOnly(const QString &text);
    qint64 episodeNumber() const { return episodeNumberOf(values().episodeNumberText); }

    bool isSlugValid() const;
    bool isValid() const;

    // The row's values; a publish date that cannot be read keeps the form's.
    static Values valuesFrom(const PodcastEpisode &episode, Values base);
    // The loaded number as the field shows it (a stored sign is dropped, which counts as a change).
    void filterLoadedNumber();
    // The stored publish date text could not be read: a save must not write
    // the form's stand-in over it unless the user set a date.
    void rememberStoredDate(const PodcastEpisode &episode);
    bool keepsStoredPublishDate(const Values &sent) const;

    static PodcastEpisodeInsert insertPayload(const Values &values, qint64 websiteId, const QDateTime &now);
    static PodcastEpisodeUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_selectedImage;
    bool m_unreadablePublishDate = false;
};
