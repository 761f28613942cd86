#pragma once

#include "backend/JsonFields.h"
#include "models/Website.h"

#include <QString>
#include <QUrl>

#include <optional>

// One user of a website as the remote function `get_website_users` reports it:
// the user's `app_users` columns, the profile picture's file name and the user's
// permission on that website. Equal only when every field is equal.
struct WebsiteUser
{
    static constexpr const char *recordName = "WebsiteUser";

    qint64 id = 0;
    std::optional<QString> authId;
    QString createdAt;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<qint64> profilePicture;
    std::optional<QString> profilePictureFilename;
    std::optional<QString> bio;
    PermissionType permissionType = PermissionType::User;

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
        v("profile_picture_filename", profilePictureFilename);
        v("bio", bio);
        v("permission_type", permissionType);
    }

    // The present name parts joined by one space; an empty part still counts as present.
    QString fullName() const;
    // The public address of the picture file; none without a file name, or for
    // a name that would leave its path ("#", "?" or a ".." segment).
    std::optional<QUrl> profilePictureURL() const;
    std::optional<QUrl> profilePictureURL(const QUrl &projectURL) const;
    // First letters of the first and last name, else of the e-mail, upper-cased.
    QString initials() const;

    bool operator==(const WebsiteUser &) const = default;
    friend size_t qHash(const WebsiteUser &user, size_t seed = 0) { return hashRecord(user, seed); }
};
