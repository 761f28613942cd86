/*
 * Turns a person's records from the backend into form values, and form values into the two bodies
 * a save sends: the row's and the permission's.
 */
#include "views/users/UserFormState.h"

void UserFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    // Only the picture's id is an edited value; the record beside it feeds the preview. Removing
    // the picture empties both.
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

UserFormState::Values UserFormState::valuesFrom(const WebsiteUser &user)
{
    return {user.firstName.value_or(QString()), user.lastName.value_or(QString()), user.bio.value_or(QString()),
            user.profilePicture, user.permissionType};
}

UserFormState::Values UserFormState::valuesFrom(const AppUser &row, const Values &base)
{
    return {row.firstName.value_or(QString()), row.lastName.value_or(QString()), row.bio.value_or(QString()),
            row.profilePicture, base.permissionType};
}

UserUpdate UserFormState::updatePayload(const Values &values)
{
    // An empty bio is sent as null, but one holding a single space goes out as typed.
    return {values.firstName, values.lastName, values.selectedImageId,
            values.bio.isEmpty() ? std::nullopt : std::optional<QString>(values.bio)};
}

QJsonObject UserFormState::permissionPayload(PermissionType type)
{
    return {{QStringLiteral("permission_type"),
             type == PermissionType::Admin ? QStringLiteral("admin") : QStringLiteral("user")}};
}
