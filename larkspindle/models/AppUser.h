#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// The present name parts joined by one space; an empty part still counts as present.
QString joinedName(const std::optional<QString> &firstName, const std::optional<QString> &lastName);

// A person known to the content system (table `app_users`): an editor or a customer.
struct AppUser
{
    static constexpr const char *recordName = "AppUser";

    qint64 id = 0;
    std::optional<QString> authId;
    QString createdAt;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<qint64> profilePicture;
    std::optional<QString> bio;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("auth_id", authId);
        v("created_at", createdAt);
        v("email", email);
        v("first_name", firstName);
        v("last_name", lastName);
        v("profile_picture", profilePicture);
        v("bio", bio);
    }

    // The present name parts joined by one space; an empty part still counts as present.
    QString fullName() const;
};

// A tag given to a user within a website (table `app_user_tags`).
struct AppUserTag
{
    static constexpr const char *recordName = "AppUserTag";

    std::optional<qint64> id;
    std::optional<QString> createdAt;
    qint64 userId = 0;
    qint64 tagId = 0;
    qint64 websiteId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("user_id", userId);
        v("tag_id", tagId);
        v("website_id", websiteId);
    }
};

// A new `app_user_tags` row; created_at is plain ISO 8601 UTC text.
struct AppUserTagInsert
{
    qint64 user_id = 0;
    qint64 tag_id = 0;
    qint64 website_id = 0;
    QString created_at;

    template<class V>
    void fields(V &v)
    {
        v("user_id", user_id);
        v("tag_id", tag_id);
        v("website_id", website_id);
        v("created_at", created_at);
    }
};
