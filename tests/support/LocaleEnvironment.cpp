#include "support/LocaleEnvironment.h"

#include <QtCore/private/qlocale_p.h>

namespace {

const char *const Categories[] = {"LANG", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LANGUAGE"};

// Qt reads the environment for its system locale once; a system locale made
// and gone makes it read it again.
void readSystemLocaleAgain()
{
    const QSystemLocale again;
}

} // namespace

LocaleEnvironment::LocaleEnvironment(const QList<QPair<QByteArray, QByteArray>> &variables)
    : m_default(QLocale())
{
    for (const char *name : Categories) {
        m_before.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qunsetenv(name);
    }
    for (const auto &[name, value] : variables)
        qputenv(name.constData(), value);
    readSystemLocaleAgain();
    QLocale::setDefault(QLocale::system());
}

LocaleEnvironment::~LocaleEnvironment()
{
    for (const auto &[name, value] : std::as_const(m_before)) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    readSystemLocaleAgain();
    QLocale::setDefault(m_default);
}
