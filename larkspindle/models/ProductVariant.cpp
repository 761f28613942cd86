/*
 * Formats variant and shipping prices by the same amount rule; only the shipping price falls back
 * to a plain number.
 */
#include "models/ProductVariant.h"

#include "models/AmountFormatting.h"

std::optional<QString> ProductVariant::formattedPrice(const std::optional<QString> &currencyCode) const
{
    // A price of 0 is present and goes on to be formatted.
    if (!price)
        return std::nullopt;
    return AmountFormatting::format(*price, currencyCode);
}

QString ShippingOption::formattedPrice(const std::optional<QString> &currencyCode) const
{
    return AmountFormatting::format(price, currencyCode).value_or(AmountFormatting::plainNumberText(price));
}
