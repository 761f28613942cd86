#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPair>

#include <optional>

// The process's locale as a user's session sets it, for as long as this
// lives: the given variables (LANG, LC_TIME, ...) set, LC_ALL and the rest of
// the categories not, and Qt's system locale read from them again, as an
// application started there reads it. The application's default locale is
// the system's. Everything is put back as it was when it goes.
class LocaleEnvironment
{
public:
    explicit LocaleEnvironment(const QList<QPair<QByteArray, QByteArray>> &variables);
    ~LocaleEnvironment();
    LocaleEnvironment(const LocaleEnvironment &) = delete;
    LocaleEnvironment &operator=(const LocaleEnvironment &) = delete;

private:
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_before;
    QLocale m_default;
};
