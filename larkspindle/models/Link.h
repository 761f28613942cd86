#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// A titled URL shown as one of a user's social links (table `links`).
struct Link
{
    static constexpr const char *recordName = "Link";

    qint64 id = 0;
    QString createdAt;
    QString title;
    QString url;
    std::optional<qint64> userId;
    std::optional<qint64> companyId;
    std::optional<qint64> votingNomineeId;
    std::optional<QString> iconUrl;
    std::optional<qint64> videoId;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("title", title);
        v("url", url);
        v("user_id", userId);
        v("company_id", companyId);
        v("voting_nominee_id", votingNomineeId);
        v("icon_url", iconUrl);
        v("video_id", videoId);
    }

    bool operator==(const Link &) const = default;
    friend size_t qHash(const Link &link, size_t seed = 0) { return hashRecord(link, seed); }
};

// A new `links` row of a person; an absent icon address is left out of the body.
struct LinkInsert
{
    static constexpr const char *recordName = "LinkInsert";

    QString title;
    QString url;
    qint64 userId = 0;
    std::optional<QString> iconUrl;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("url", url);
        v("user_id", userId);
        v("icon_url", iconUrl);
        v("created_at", createdAt);
    }
};
