#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// The holder of an edit lock as embedded in a lock row.
struct DocumentLockUser
{
    static constexpr const char *recordName = "DocumentLockUser";

    // The holder's picture, embedded in turn.
    struct ProfilePictureMedia
    {
        static constexpr const char *recordName = "ProfilePictureMedia";

        qint64 id = 0;
        QString filename;

        template<class V>
        void fields(V &v)
        {
            v("id", id);
            v("filename", filename);
        }
    };

    qint64 id = 0;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<ProfilePictureMedia> profilePicture;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("first_name", firstName);
        v("last_name", lastName);
        v("profile_picture", profilePicture);
    }
};

// One edit lock (table `document_locks`); its website_id column is not kept.
struct DocumentLock
{
    static constexpr const char *recordName = "DocumentLock";

    // The column text of every query decoding locks: the lock row with its holder and picture.
    static constexpr const char *selection =
        "*, locked_by_user:app_users!locked_by_user_id(id, first_name, last_name, "
        "profile_picture:media!app_users_profile_picture_fkey(id, filename))";

    qint64 id = 0;
    QString documentType;
    qint64 documentId = 0;
    qint64 lockedByUserId = 0;
    QString lockedAt;
    QString lastHeartbeat;
    std::optional<DocumentLockUser> lockedByUser;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("document_type", documentType);
        v("document_id", documentId);
        v("locked_by_user_id", lockedByUserId);
        v("locked_at", lockedAt);
        v("last_heartbeat", lastHeartbeat);
        v("locked_by_user", lockedByUser);
    }
};
