#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Media.h"
#include "models/ProductVariant.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body of a new `product_variants` row: absent values leave their keys out,
// so the table's defaults apply.
struct ProductVariantInsert
{
    static constexpr const char *recordName = "ProductVariantInsert";

    QString title;
    std::optional<QString> description;
    std::optional<double> price;
    std::optional<qint64> variantImage;
    std::optional<qint64> stock;
    qint64 websiteId = 0;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("description", description);
        v("price", price);
        v("variant_image", variantImage);
        v("stock", stock);
        v("website_id", websiteId);
        v("created_at", createdAt);
    }
};

// The body of an update of one `product_variants` row: every key is written,
// what the user emptied or removed as null, so the stored value is cleared.
struct ProductVariantUpdate
{
    static constexpr const char *recordName = "ProductVariantUpdate";

    QString title;
    std::optional<QString> description;
    std::optional<double> price;
    std::optional<qint64> variantImage;
    std::optional<qint64> stock;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("description", description, WhenAbsent::WriteNull);
        v("price", price, WhenAbsent::WriteNull);
        v("variant_image", variantImage, WhenAbsent::WriteNull);
        v("stock", stock, WhenAbsent::WriteNull);
    }
};

struct ProductVariantFormValues
{
    QString title;
    QString description;
    QString priceText;
    QString stockText;
    std::optional<qint64> selectedImageId;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.description, self.priceText, self.stockText, self.selectedImageId);
    }
};

// What the variant form edits. Price and stock are kept as typed; an empty
// text means none, any other text must convert before the form can be saved.
class ProductVariantFormState : public FormState<ProductVariantFormValues>
{
public:
    explicit ProductVariantFormState(std::optional<qint64> variantId) : FormState(variantId) {}

    void applyPickedImage(const std::optional<Media> &media);
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    bool isPriceTextValid() const;
    bool isStockTextValid() const;
    // A title (blanks count) and price and stock texts that are empty or convert.
    bool isValid() const { return !values().title.isEmpty() && isPriceTextValid() && isStockTextValid(); }
    // Why a save cannot go ahead, none when it can.
    std::optional<QString> saveBlocker() const;

    static Values valuesFrom(const ProductVariant &variant);
    static ProductVariantInsert insertPayload(const Values &values, qint64 websiteId, const QDateTime &now);
    static ProductVariantUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_selectedImage;
};

// The body of a new `shipping_options` row; an empty description is left out.
struct ShippingOptionInsert
{
    static constexpr const char *recordName = "ShippingOptionInsert";

    QString title;
    std::optional<QString> description;
    double price = 0;
    qint64 websiteId = 0;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("description", description);
        v("price", price);
        v("website_id", websiteId);
        v("created_at", createdAt);
    }
};

// The body of an update of one `shipping_options` row; an emptied description
// is sent as null so the stored text is really cleared.
struct ShippingOptionUpdate
{
    static constexpr const char *recordName = "ShippingOptionUpdate";

    QString title;
    std::optional<QString> description;
    double price = 0;

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("description", description, WhenAbsent::WriteNull);
        v("price", price);
    }
};

struct ShippingOptionFormValues
{
    QString title;
    QString description;
    QString priceText;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.description, self.priceText);
    }
};

// What the shipping option form edits: the price is required and must convert.
class ShippingOptionFormState : public FormState<ShippingOptionFormValues>
{
public:
    explicit ShippingOptionFormState(std::optional<qint64> optionId) : FormState(optionId) {}

    bool isPriceValid() const;
    bool isValid() const { return !values().title.isEmpty() && isPriceValid(); }
    std::optional<QString> saveBlocker() const;

    static Values valuesFrom(const ShippingOption &option);
    // The price must have been checked: an unconvertible text gives 0.
    static ShippingOptionInsert insertPayload(const Values &values, qint64 websiteId, const QDateTime &now);
    static ShippingOptionUpdate updatePayload(const Values &values);
};
