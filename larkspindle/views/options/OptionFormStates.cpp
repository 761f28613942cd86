/*
 * Converts the variant and shipping option forms between stored models, editable text and request
 * bodies. valuesFrom() fills the fields, the validity checks judge the typed text, and the payload
 * methods turn it into numbers and optionals. The payload methods do not check, so validation has
 * to come first.
 */
#include "views/options/OptionFormStates.h"

#include "components/form/NumberText.h"
#include "models/AmountFormatting.h"
#include "models/DateFormatting.h"

#include <QObject>

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    // Only a zero-length text becomes none; blanks are kept as typed.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Sets the image and its id together, unlike setSelectedImage(), which leaves the form values
// alone.
void ProductVariantFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

bool ProductVariantFormState::isPriceTextValid() const
{
    return NumberText::isEmptyOrDecimal(values().priceText);
}

bool ProductVariantFormState::isStockTextValid() const
{
    return NumberText::isEmptyOrInteger(values().stockText);
}

// Price is tested first, so it is the one reported when both are wrong. An empty title is left to
// isValid().
std::optional<QString> ProductVariantFormState::saveBlocker() const
{
    if (!isPriceTextValid())
        return QObject::tr("Invalid price");
    if (!isStockTextValid())
        return QObject::tr("Invalid stock quantity");
    return std::nullopt;
}

ProductVariantFormState::Values ProductVariantFormState::valuesFrom(const ProductVariant &variant)
{
    // The order must follow ProductVariantFormValues, where the image id is last. A stock of 0
    // becomes "0", while no stock becomes an empty text.
    return {variant.title, variant.description.value_or(QString()),
            variant.price ? AmountFormatting::plainNumberText(*variant.price) : QString(),
            variant.stock ? QString::number(*variant.stock) : QString(), variant.variantImage};
}

ProductVariantInsert ProductVariantFormState::insertPayload(const Values &values, qint64 websiteId,
                                                            const QDateTime &now)
{
    // Filled by position: here the image id stands before the stock, and both are optional qint64,
    // so swapping them would still compile.
    return {values.title,
            unlessEmpty(values.description),
            NumberText::finiteDecimal(values.priceText),
            values.selectedImageId,
            NumberText::integer(values.stockText),
            websiteId,
            DateFormatting::isoText(now)};
}

ProductVariantUpdate ProductVariantFormState::updatePayload(const Values &values)
{
    return {values.title, unlessEmpty(values.description), NumberText::finiteDecimal(values.priceText),
            values.selectedImageId, NumberText::integer(values.stockText)};
}

bool ShippingOptionFormState::isPriceValid() const
{
    // Unlike a variant's price, an empty text fails here because it has no value.
    return NumberText::finiteDecimal(values().priceText).has_value();
}

std::optional<QString> ShippingOptionFormState::saveBlocker() const
{
    if (!isPriceValid())
        return QObject::tr("Invalid price");
    return std::nullopt;
}

ShippingOptionFormState::Values ShippingOptionFormState::valuesFrom(const ShippingOption &option)
{
    return {option.title, option.description.value_or(QString()), AmountFormatting::plainNumberText(option.price)};
}

ShippingOptionInsert ShippingOptionFormState::insertPayload(const Values &values, qint64 websiteId,
                                                            const QDateTime &now)
{
    return {values.title, unlessEmpty(values.description), NumberText::finiteDecimal(values.priceText).value_or(0),
            websiteId, DateFormatting::isoText(now)};
}

ShippingOptionUpdate ShippingOptionFormState::updatePayload(const Values &values)
{
    return {values.title, unlessEmpty(values.description), NumberText::finiteDecimal(values.priceText).value_or(0)};
}
