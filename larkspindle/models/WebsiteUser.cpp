#include "models/WebsiteUser.h"

#include "models/AppUser.h"
#include "models/Graphemes.h"
#include "models/MediaURLs.h"

#include <QStringList>

QString WebsiteUser::fullName() const
{
    return joinedName(firstName, lastName);
}

namespace {

// A name that would leave the picture's own path: the address would point elsewhere.
bool leavesItsPath(const QString &name)
{
    return name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('?'))
        || name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace

std::optional<QUrl> WebsiteUser::profilePictureURL(const QUrl &projectURL) const
{
    if (!profilePictureFilename || leavesItsPath(*profilePictureFilename))
        return std::nullopt;
    return MediaURLs::publicURL(projectURL, *profilePictureFilename);
}

std::optional<QUrl> WebsiteUser::profilePictureURL() const
{
    if (!profilePictureFilename)
        return std::nullopt;
    if (leavesItsPath(*profilePictureFilename))
        return std::nullopt;
    return MediaURLs::publicURL(*profilePictureFilename);
}

QString WebsiteUser::initials() const
{
    // First characters as readers count them: an emoji or an accented letter whole.
    const QString first = firstName ? Graphemes::prefix(*firstName, 1) : QString();
    const QString last = lastName ? Graphemes::prefix(*lastName, 1) : QString();
    if (!first.isEmpty() || !last.isEmpty())
        return (first + last).toUpper();
    return Graphemes::prefix(email, 1).toUpper();
}
