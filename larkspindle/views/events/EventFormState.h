#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Event.h"
#include "models/Media.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body of a new `events` row. No end date and no image leave their keys
// out; the texts are always sent as typed, "" included.
struct EventInsert
{
    static constexpr const char *recordName = "EventInsert";

    QString title;
    QString slug;
    std::optional<QString> description;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    bool draft = false;
    qint64 websiteId = 0;
    qint64 postedByUserId = 0;
    std::optional<qint64> mainImage;
    std::optional<QString> externalVideoUrl;
    std::optional<QString> callToActionText;
    std::optional<QString> callToActionUrl;
    bool isWeeklyNews = false;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("description", description);
        v("start_date", startDate);
        v("end_date", endDate);
        v("draft", draft);
        v("website_id", websiteId);
        v("posted_by_user_id", postedByUserId);
        v("main_image", mainImage);
        v("external_video_url", externalVideoUrl);
        v("call_to_action_text", callToActionText);
        v("call_to_action_url", callToActionUrl);
        v("is_weekly_news", isWeeklyNews);
        v("created_at", createdAt);
    }
};

// The body of an update of one `events` row: every key is written, a removed
// end date or image as null so the update clears them.
struct EventUpdate
{
    static constexpr const char *recordName = "EventUpdate";

    QString title;
    QString slug;
    std::optional<QString> description;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    bool draft = false;
    std::optional<qint64> mainImage;
    std::optional<QString> externalVideoUrl;
    std::optional<QString> callToActionText;
    std::optional<QString> callToActionUrl;
    bool isWeeklyNews = false;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("description", description, WhenAbsent::WriteNull);
        v("start_date", startDate, WhenAbsent::WriteNull);
        v("end_date", endDate, WhenAbsent::WriteNull);
        v("draft", draft);
        v("main_image", mainImage, WhenAbsent::WriteNull);
        v("external_video_url", externalVideoUrl, WhenAbsent::WriteNull);
        v("call_to_action_text", callToActionText, WhenAbsent::WriteNull);
        v("call_to_action_url", callToActionUrl, WhenAbsent::WriteNull);
        v("is_weekly_news", isWeeklyNews);
    }
};

struct EventFormValues
{
    QString title;
    QString slug;
    QString eventDescription;
    QDateTime startDate;
    std::optional<QDateTime> endDate;
    bool isDraft = false;
    QString externalVideoUrl;
    QString callToActionText;
    QString callToActionUrl;
    bool isWeeklyNews = false;
    std::optional<qint64> selectedImageId;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.slug, self.eventDescription, self.startDate, self.endDate, self.isDraft,
                        self.externalVideoUrl, self.callToActionText, self.callToActionUrl, self.isWeeklyNews,
                        self.selectedImageId);
    }
};

// What the event form edits and its rules: the slug follows the title while
// creating; title and slug are required and the slug must be valid.
class EventFormState : public FormState<EventFormValues>
{
public:
    // `now` is the one reading of the clock that starts both the start date and its baseline.
    explicit EventFormState(std::optional<qint64> eventId, const QDateTime &now = QDateTime::currentDateTime());

    void setTitle(const QString &title);
    // "Add End Date": the end starts at the start.
    void addEndDate() { editableValues().endDate = values().startDate; }
    void clearEndDate() { editableValues().endDate.reset(); }
    // The picker's choice, or none when the image is removed.
    void applyPickedImage(const std::optional<Media> &media);
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    bool isSlugValid() const;
    bool isValid() const;

    // The row's values; an unreadable start date keeps the form's, and an end
    // date that is absent or unreadable is none.
    static Values valuesFrom(const Event &event, Values base);
    // The stored date texts that could not be read: a save must not write the
    // form's stand-in over them unless the user set a date.
    void rememberStoredDates(const Event &event);
    bool keepsStoredStartDate(const Values &sent) const;
    bool keepsStoredEndDate(const Values &sent) const;

    static EventInsert insertPayload(const Values &values, qint64 websiteId, qint64 userId, const QDateTime &now);
    static EventUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_selectedImage;
    bool m_unreadableStart = false;
    bool m_unreadableEnd = false;
};
