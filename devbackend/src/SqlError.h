#pragma once

#include <QString>
#include <stdexcept>

// An error reported by PostgreSQL, with the fields the REST interface passes on.
class SqlError : public std::runtime_error
{
public:
    SqlError(QString sqlState, QString message, QString detail, QString hint)
        : std::runtime_error(message.toStdString()), sqlState(std::move(sqlState)), message(std::move(message)),
          detail(std::move(detail)), hint(std::move(hint))
    {
    }

    QString sqlState;
    QString message;
    QString detail;
    QString hint;
};
