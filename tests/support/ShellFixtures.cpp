/*
 * Builds its records in memory and sends no requests, so shell tests can run without a backend.
 * Fields that are not set here keep the defaults of their model types.
 */
#include "support/ShellFixtures.h"

#include "backend/MemorySessionStore.h"

namespace ShellFixtures {

std::unique_ptr<BackendClient> offlineClient()
{
    // Port 9 (discard) is closed on a test machine: connections are refused.
    return std::make_unique<BackendClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("test-anon-key"),
                                           std::make_unique<MemorySessionStore>());
}

AppUser user(qint64 id, const QString &email, std::optional<QString> firstName)
{
    AppUser user;
    user.id = id;
    user.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
    user.email = email;
    user.firstName = std::move(firstName);
    return user;
}

WebsiteWithPermission website(qint64 permissionId, qint64 websiteId, const QString &title, PermissionType type,
                              std::optional<QString> appIconUrl)
{
    WebsiteWithPermission item;
    // The same website id goes into the permission below, so the pair agrees: website(7, 3, ...)
    // gives permission 7, website 3 and a permission that points at website 3.
    item.website.id = websiteId;
    item.website.title = title;
    item.website.appIconUrl = std::move(appIconUrl);
    item.permission.id = permissionId;
    item.permission.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
    item.permission.websiteId = websiteId;
    item.permission.permissionType = type;
    return item;
}

} // namespace ShellFixtures
