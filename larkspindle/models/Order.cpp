/*
 * Turns an order's raw amount, creation time and address parts into display text without changing
 * the record.
 */
#include "models/Order.h"

#include "models/AmountFormatting.h"
#include "models/DateFormatting.h"

#include <QStringList>

QString Order::formattedAmount(const std::optional<QString> &currencyCode) const
{
    // The argument of value_or is evaluated first, so the plain text is built even when format()
    // yields a value.
    return AmountFormatting::format(amountPaid, currencyCode).value_or(AmountFormatting::plainNumberText(amountPaid));
}

QString Order::formattedDate() const
{
    return DateFormatting::displayDateTime(createdAt);
}

std::optional<QString> Order::formattedAddress() const
{
    QStringList parts;
    // Pointers spare copying the optionals. "5 Elm St", an empty second line and "Oslo" give "5
    // Elm St, Oslo".
    for (const auto *part : {&addressLine1, &addressLine2, &addressCity, &addressState, &addressPostalCode, &addressCountry}) {
        if (*part && !(*part)->isEmpty())
            parts.append(**part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}
