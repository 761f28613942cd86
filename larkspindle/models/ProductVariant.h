#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// A variant a website's products can be offered in (table `product_variants`).
struct ProductVariant
{
    static constexpr const char *recordName = "ProductVariant";

    qint64 id = 0;
    QString createdAt;
    QString title;
    std::optional<QString> description;
    std::optional<double> price; // absent: the product's price applies
    std::optional<qint64> variantImage;
    qint64 websiteId = 0;
    std::optional<qint64> stock; // absent: unlimited

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("title", title);
        v("description", description);
        v("price", price);
        v("variant_image", variantImage);
        v("website_id", websiteId);
        v("stock", stock);
    }

    // Absent without a price; otherwise the amount rule for the code, without fallback.
    std::optional<QString> formattedPrice(const std::optional<QString> &currencyCode = std::nullopt) const;

    bool operator==(const ProductVariant &) const = default;
    friend size_t qHash(const ProductVariant &variant, size_t seed = 0) { return hashRecord(variant, seed); }
};

// A way a website ships its products (table `shipping_options`).
struct ShippingOption
{
    static constexpr const char *recordName = "ShippingOption";

    qint64 id = 0;
    QString createdAt;
    QString title;
    std::optional<QString> description;
    double price = 0;
    qint64 websiteId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("title", title);
        v("description", description);
        v("price", price);
        v("website_id", websiteId);
    }

    // Always a text: the amount rule for the code, else the plain number.
    QString formattedPrice(const std::optional<QString> &currencyCode = std::nullopt) const;

    bool operator==(const ShippingOption &) const = default;
    friend size_t qHash(const ShippingOption &option, size_t seed = 0) { return hashRecord(option, seed); }
};

// A variant attached to a product (table `products_product_variants`).
struct ProductProductVariant
{
    static constexpr const char *recordName = "ProductProductVariant";

    qint64 id = 0;
    qint64 productId = 0;
    qint64 variantId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("product_id", productId);
        v("variant_id", variantId);
    }
};

// A shipping option attached to a product (table `products_shipping_options`).
struct ProductShippingOption
{
    static constexpr const char *recordName = "ProductShippingOption";

    qint64 id = 0;
    qint64 productId = 0;
    qint64 shippingOptionId = 0;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("product_id", productId);
        v("shipping_option_id", shippingOptionId);
    }
};
