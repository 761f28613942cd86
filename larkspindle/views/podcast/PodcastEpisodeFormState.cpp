/*
 * Holds the rules between what the episode form shows and what is stored. A stored row is turned
 * into form values, setters adjust the user's input on its way into those values, and the payload
 * functions turn a snapshot of them into the insert or update record. The episode number stays
 * text while it is edited and is parsed only for validation, display and saving. An unreadable
 * stored publish date is remembered beside the values, so that a save can tell it from a date the
 * user set.
 */
#include "views/podcast/PodcastEpisodeFormState.h"

#include "models/DateFormatting.h"
#include "models/Slug.h"

#include <limits>

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

PodcastEpisodeFormValues startingValues(const QDateTime &now)
{
    PodcastEpisodeFormValues values;
    values.publishDate = now;
    return values;
}

} // namespace

PodcastEpisodeFormState::PodcastEpisodeFormState(std::optional<qint64> episodeId, const QDateTime &now)
    : FormState(episodeId, startingValues(now))
{
}

// Until the first save, a slug typed by hand is replaced by the next title change.
void PodcastEpisodeFormState::setTitle(const QString &title)
{
    editableValues().title = title;
    // While creating; a stored row's slug changes only by hand.
    if (!savedItemId())
        editableValues().slug = Slug::fromTitle(title);
}

void PodcastEpisodeFormState::setEpisodeNumberText(const QString &text)
{
    editableValues().episodeNumberText = numbersOnly(text);
}

// Sets the record and its id together. The id is among the compared form values, the record is
// not, which is why setSelectedImage can fill in the record of a stored id without counting as an
// edit.
void PodcastEpisodeFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

// Walks by code point, so a digit outside the basic plane is kept or dropped whole. "-12a" becomes
// "12". Number characters that are not decimal digits stay as well: "3½" is kept here, but
// episodeNumberOf reads it as 1.
QString PodcastEpisodeFormState::numbersOnly(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        const int width = code > 0xFFFF ? 2 : 1;
        if (QChar::isNumber(code))
            kept += text.mid(i, width);
        // The loop adds one itself, so only the second half of a surrogate pair is skipped here.
        i += width - 1;
    }
    return kept;
}

qint64 PodcastEpisodeFormState::episodeNumberOf(const QString &text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))) {
        negative = text.at(0) == QLatin1Char('-');
        at = 1;
    }
    // Covers both an empty text and a lone sign.
    if (at == text.size())
        return 1;
    // Accumulated as a negative number so the smallest value fits too.
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 1;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, as signed overflow is undefined. The division rounds toward
        // zero: with -922337203685477580 accumulated, a next digit 8 still fits and gives exactly
        // the minimum, while 9 makes the limit -922337203685477579 and returns 1.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 1;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is too
    // large.
    return value == std::numeric_limits<qint64>::min() ? 1 : -value;
}

bool PodcastEpisodeFormState::isSlugValid() const
{
    return Slug::isValid(values().slug);
}

// An empty number text reads as 1 and passes; "0" does not.
bool PodcastEpisodeFormState::isValid() const
{
    return !values().title.isEmpty() && !values().slug.isEmpty() && episodeNumber() > 0 && isSlugValid();
}

// Texts absent from the row become empty strings, and a missing draft flag counts as false.
PodcastEpisodeFormState::Values PodcastEpisodeFormState::valuesFrom(const PodcastEpisode &episode, Values base)
{
    base.title = episode.title;
    base.slug = episode.slug;
    base.episodeNumberText = QString::number(episode.episodeNumber);
    base.audioUrl = episode.audioUrl.value_or(QString());
    base.videoUrl = episode.videoUrl.value_or(QString());
    base.description = episode.description.value_or(QString());
    base.notes = episode.notes.value_or(QString());
    base.isDraft = episode.draft.value_or(false);
    base.selectedImageId = episode.image;
    if (const std::optional<QDateTime> date = DateFormatting::parseStoredDate(episode.publishDate))
        base.publishDate = *date;
    return base;
}

void PodcastEpisodeFormState::filterLoadedNumber()
{
    // A stored -3 arrives as "-3" and becomes "3", the number the next save would write.
    const QString filtered = numbersOnly(values().episodeNumberText);
    if (filtered != values().episodeNumberText)
        editableValues().episodeNumberText = filtered;
}

void PodcastEpisodeFormState::rememberStoredDate(const PodcastEpisode &episode)
{
    // Assigned both ways, so loading a row with a readable date clears the flag again.
    m_unreadablePublishDate = !DateFormatting::parseStoredDate(episode.publishDate);
}

// Compares with the baseline rather than tracking edits: a user who picks another date and then
// returns to the starting one counts as not having set any.
bool PodcastEpisodeFormState::keepsStoredPublishDate(const Values &sent) const
{
    return m_unreadablePublishDate && FormValues::same(sent.publishDate, baseline().publishDate);
}

namespace {

// What the insert and the update share, from the form's values.
template<class Record>
Record recordOf(const PodcastEpisodeFormValues &values)
{
    // Website id and creation time stay unset here; insertPayload adds them afterwards.
    Record record;
    record.title = values.title;
    record.slug = values.slug;
    record.episodeNumber = PodcastEpisodeFormState::episodeNumberOf(values.episodeNumberText);
    record.publishDate = DateFormatting::isoText(values.publishDate);
    record.audioUrl = unlessEmpty(values.audioUrl);
    record.videoUrl = unlessEmpty(values.videoUrl);
    record.description = values.description;
    record.notes = values.notes;
    record.draft = values.isDraft;
    record.image = values.selectedImageId;
    return record;
}

} // namespace

PodcastEpisodeInsert PodcastEpisodeFormState::insertPayload(const Values &values, qint64 websiteId,
                                                            const QDateTime &now)
{
    PodcastEpisodeInsert insert = recordOf<PodcastEpisodeInsert>(values);
    insert.websiteId = websiteId;
    insert.createdAt = DateFormatting::isoText(now);
    return insert;
}

PodcastEpisodeUpdate PodcastEpisodeFormState::updatePayload(const Values &values)
{
    return recordOf<PodcastEpisodeUpdate>(values);
}
