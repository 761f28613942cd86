/*
 * Derives a product's price text and its short preview from the optional fields of the record.
 */
#include "models/Product.h"

#include "models/AmountFormatting.h"
#include "models/Graphemes.h"

#include <QCoreApplication>

std::optional<QString> Product::formattedPrice() const
{
    // Tests presence, not value: a price of 0 with a currency is still formatted.
    if (!priceAmount || !priceCurrency)
        return std::nullopt;
    return AmountFormatting::formatCurrency(*priceAmount, *priceCurrency);
}

QString Product::previewText() const
{
    QString text;
    // An empty short description counts as missing, but one holding only spaces is used as it
    // stands.
    if (shortDescription && !shortDescription->isEmpty())
        text = *shortDescription;
    else if (description && !description->isEmpty())
        text = *description;
    else
        return QCoreApplication::translate("Product", "No description");
    return Graphemes::prefix(text, 100);
}
