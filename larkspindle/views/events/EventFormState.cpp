#include "views/events/EventFormState.h"

#include "models/DateFormatting.h"
#include "models/Slug.h"

namespace {

EventFormValues startingValues(const QDateTime &now)
{
    EventFormValues values;
    values.startDate = now;
    return values;
}

// An absent date does not count as unreadable: the result is true only for text that is there and
// fails to parse.
bool isUnreadable(const std::optional<QString> &stored)
{
    return stored && !DateFormatting::parseStoredDate(*stored);
}

} // namespace

EventFormState::EventFormState(std::optional<qint64> eventId, const QDateTime &now)
    : FormState(eventId, startingValues(now))
{
}

void EventFormState::setTitle(const QString &title)
{
    editableValues().title = title;
    // While creating, a title change replaces the slug, even one typed by hand before. An existing
    // event keeps its slug when the title is edited.
    if (isCreating())
        editableValues().slug = Slug::fromTitle(title);
}

void EventFormState::applyPickedImage(const std::optional<Media> &media)
{
    // The media row and its id change together, so the preview and the saved id agree; no media
    // clears both.
    m_selectedImage = media;
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

bool EventFormState::isSlugValid() const
{
    return Slug::isValid(values().slug);
}

bool EventFormState::isValid() const
{
    return !values().title.isEmpty() && !values().slug.isEmpty() && isSlugValid();
}

EventFormState::Values EventFormState::valuesFrom(const Event &event, Values base)
{
    base.title = event.title;
    base.slug = event.slug;
    // Absent and empty texts look alike from here on: a row without a description comes back from
    // updatePayload with an empty one.
    base.eventDescription = event.description.value_or(QString());
    base.externalVideoUrl = event.externalVideoUrl.value_or(QString());
    base.callToActionText = event.callToActionText.value_or(QString());
    base.callToActionUrl = event.callToActionUrl.value_or(QString());
    base.isDraft = event.draft.value_or(false);
    base.isWeeklyNews = event.isWeeklyNews.value_or(false);
    base.selectedImageId = event.mainImage;
    if (const std::optional<QDateTime> start =
            event.startDate ? DateFormatting::parseStoredDate(*event.startDate) : std::nullopt)
        base.startDate = *start;
    // What is stored: an end date another editor cleared is cleared here too.
    // An unreadable one shows as none, and a save leaves it stored.
    base.endDate = event.endDate ? DateFormatting::parseStoredDate(*event.endDate) : std::nullopt;
    return base;
}

void EventFormState::rememberStoredDates(const Event &event)
{
    m_unreadableStart = isUnreadable(event.startDate);
    m_unreadableEnd = isUnreadable(event.endDate);
}

bool EventFormState::keepsStoredStartDate(const Values &sent) const
{
    // If the stored text is "soon", the form shows its own start date. Sent unchanged, it equals
    // the baseline and the result is true; once another date is picked, it is false.
    return m_unreadableStart && FormValues::same(sent.startDate, baseline().startDate);
}

bool EventFormState::keepsStoredEndDate(const Values &sent) const
{
    return m_unreadableEnd && FormValues::same(sent.endDate, baseline().endDate);
}

EventInsert EventFormState::insertPayload(const Values &values, qint64 websiteId, qint64 userId, const QDateTime &now)
{
    EventInsert insert;
    insert.title = values.title;
    insert.slug = values.slug;
    insert.description = values.eventDescription;
    insert.startDate = DateFormatting::isoText(values.startDate);
    if (values.endDate)
        insert.endDate = DateFormatting::isoText(*values.endDate);
    insert.draft = values.isDraft;
    insert.websiteId = websiteId;
    insert.postedByUserId = userId;
    insert.mainImage = values.selectedImageId;
    insert.externalVideoUrl = values.externalVideoUrl;
    insert.callToActionText = values.callToActionText;
    insert.callToActionUrl = values.callToActionUrl;
    insert.isWeeklyNews = values.isWeeklyNews;
    insert.createdAt = DateFormatting::isoText(now);
    return insert;
}

// Carries no website, poster or creation time, so an update does not touch those columns.
EventUpdate EventFormState::updatePayload(const Values &values)
{
    EventUpdate update;
    update.title = values.title;
    update.slug = values.slug;
    update.description = values.eventDescription;
    update.startDate = DateFormatting::isoText(values.startDate);
    if (values.endDate)
        update.endDate = DateFormatting::isoText(*values.endDate);
    update.draft = values.isDraft;
    update.mainImage = values.selectedImageId;
    update.externalVideoUrl = values.externalVideoUrl;
    update.callToActionText = values.callToActionText;
    update.callToActionUrl = values.callToActionUrl;
    update.isWeeklyNews = values.isWeeklyNews;
    return update;
}
