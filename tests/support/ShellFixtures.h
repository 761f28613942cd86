#pragma once

#include "backend/BackendClient.h"
#include "models/AppUser.h"
#include "models/Website.h"

#include <memory>
#include <optional>

// Records and an offline client for tests of the application shell.
namespace ShellFixtures {

// A client whose session lives in memory and whose backend is a closed port
// on this machine, so every request fails at once.
std::unique_ptr<BackendClient> offlineClient();

AppUser user(qint64 id, const QString &email, std::optional<QString> firstName = std::nullopt);

WebsiteWithPermission website(qint64 permissionId, qint64 websiteId, const QString &title,
                              PermissionType type = PermissionType::Admin,
                              std::optional<QString> appIconUrl = std::nullopt);

} // namespace ShellFixtures
