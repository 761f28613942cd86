#include "models/AppUser.h"

#include <QStringList>

QString AppUser::fullName() const
{
    QStringList parts;
    if (firstName)
        parts.append(*firstName);
    if (lastName)
        parts.append(*lastName);
    return parts.join(QLatin1Char(' '));
}
