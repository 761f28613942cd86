/*
 * Joins whichever name parts are present, so a lone first name gets no trailing space and two
 * absent parts give an empty string.
 */
#include "models/AppUser.h"

#include <QStringList>

QString joinedName(const std::optional<QString> &firstName, const std::optional<QString> &lastName)
{
    QStringList parts;
    if (firstName)
        parts.append(*firstName);
    if (lastName)
        parts.append(*lastName);
    return parts.join(QLatin1Char(' '));
}

QString AppUser::fullName() const
{
    return joinedName(firstName, lastName);
}
