/*
 * Holds one row of the `events` table as plain data and pairs each column name with its field in
 * one member template, so a visitor can walk the whole row.
 */
#pragma once

#include "backend/JsonFields.h"
#include "models/DateFormatting.h"

#include <QString>

#include <optional>

// An event of a website (table `events`). Its start and end are shown with formatDisplayDate.
struct Event
{
    static constexpr const char *recordName = "Event";

    qint64 id = 0;
    QString slug;
    QString createdAt;
    QString title;
    // Dates stay text here: nothing in the struct parses them or checks that the end follows the
    // start.
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> description;
    std::optional<bool> draft;
    qint64 websiteId = 0;
    std::optional<qint64> mainImage;
    std::optional<QString> externalVideoUrl;
    std::optional<QString> callToActionText;
    std::optional<QString> callToActionUrl;
    qint64 postedByUserId = 0;
    std::optional<bool> isWeeklyNews;

    // Fields are passed as modifiable lvalues, so a visitor can fill them as well as read them. A
    // member added above but left out here is missed by visitors, though operator== still compares
    // it.
    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("slug", slug);
        v("created_at", createdAt);
        v("title", title);
        v("start_date", startDate);
        v("end_date", endDate);
        v("description", description);
        v("draft", draft);
        v("website_id", websiteId);
        v("main_image", mainImage);
        v("external_video_url", externalVideoUrl);
        v("call_to_action_text", callToActionText);
        v("call_to_action_url", callToActionUrl);
        v("posted_by_user_id", postedByUserId);
        v("is_weekly_news", isWeeklyNews);
    }

    // Text is compared exactly, so start dates "2027-04-12" and "2027-04-12T00:00" make two events
    // unequal.
    bool operator==(const Event &) const = default;
    friend size_t qHash(const Event &event, size_t seed = 0) { return hashRecord(event, seed); }
};
