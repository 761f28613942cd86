#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/AppUser.h"
#include "models/Media.h"
#include "models/Website.h"
#include "models/WebsiteUser.h"

#include <QString>

#include <optional>

// The body of an update of one `app_users` row: all four keys, an empty bio and
// a removed picture as null.
struct UserUpdate
{
    static constexpr const char *recordName = "UserUpdate";

    QString firstName;
    QString lastName;
    std::optional<qint64> profilePicture;
    std::optional<QString> bio;

    template<class V>
    void fields(V &v)
    {
        v("first_name", firstName);
        v("last_name", lastName);
        v("profile_picture", profilePicture, WhenAbsent::WriteNull);
        v("bio", bio, WhenAbsent::WriteNull);
    }
};

struct UserFormValues
{
    QString firstName;
    QString lastName;
    QString bio;
    std::optional<qint64> selectedImageId;
    PermissionType permissionType = PermissionType::User;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.firstName, self.lastName, self.bio, self.selectedImageId, self.permissionType);
    }
};

// What the user form edits and its rules: both names required (blanks count),
// the permission saved apart from the user's row and only when it changed.
class UserFormState : public FormState<UserFormValues>
{
public:
    explicit UserFormState(std::optional<qint64> userId, Values initial = {})
        : FormState(userId, std::move(initial))
    {
    }

    void applyPickedImage(const std::optional<Media> &media);
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    bool isValid() const { return !values().firstName.isEmpty() && !values().lastName.isEmpty(); }
    bool permissionChanged() const { return values().permissionType != baseline().permissionType; }

    static Values valuesFrom(const WebsiteUser &user);
    // The user's own row; the permission is not in it and stays as `base` holds it.
    static Values valuesFrom(const AppUser &row, const Values &base);
    static UserUpdate updatePayload(const Values &values);
    static QJsonObject permissionPayload(PermissionType type);

private:
    std::optional<Media> m_selectedImage;
};
