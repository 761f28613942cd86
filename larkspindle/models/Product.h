/*
 * Describes one product as plain values, most of them optional so that a missing value stays
 * distinct from an empty text, a zero or a false. A visitor given to fields() meets each member
 * with its column key, and a new member needs its line there to be seen by visitors, whereas the
 * defaulted equality takes it in by itself. The price and preview texts are computed from the
 * current members on each call.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QList>
#include <QString>

#include <optional>

// One product of a website's shop (table `products`).
struct Product
{
    static constexpr const char *recordName = "Product";

    qint64 id = 0;
    QString slug;
    QString createdAt;
    QString title;
    qint64 websiteId = 0;
    QString productType;
    // Pictures are referred to by number here, as in pageCardImage and imageGallery, not by
    // address.
    std::optional<qint64> mainImage;
    std::optional<qint64> pageCardImage;
    std::optional<QString> description;
    std::optional<QString> shortDescription;
    // Belongs with priceAmount: formattedPrice() gives nothing when either is missing.
    std::optional<QString> priceCurrency;
    std::optional<double> priceAmount;
    std::optional<QString> externalStoreName;
    std::optional<QString> externalStoreLink;
    std::optional<QString> externalStorePriceCurrency;
    std::optional<QString> externalStorePriceAmount; // text, as the shop stores it
    std::optional<qint64> order;
    std::optional<QString> activecampaignTags;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> metaTitle;
    std::optional<QString> metaDescription;
    std::optional<bool> mustSelectVariant;
    std::optional<bool> draft;
    // Absent is not the same as 0, so test presence before reading the number.
    std::optional<qint64> stock;
    // An absent gallery and an empty list are unequal, and the order of the numbers counts in
    // comparisons.
    std::optional<QList<qint64>> imageGallery;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("slug", slug);
        v("created_at", createdAt);
        v("title", title);
        v("website_id", websiteId);
        v("product_type", productType);
        v("main_image", mainImage);
        v("page_card_image", pageCardImage);
        v("description", description);
        v("short_description", shortDescription);
        v("price_currency", priceCurrency);
        v("price_amount", priceAmount);
        v("external_store_name", externalStoreName);
        v("external_store_link", externalStoreLink);
        v("external_store_price_currency", externalStorePriceCurrency);
        v("external_store_price_amount", externalStorePriceAmount);
        v("order", order);
        v("activecampaign_tags", activecampaignTags);
        v("start_date", startDate);
        v("end_date", endDate);
        v("meta_title", metaTitle);
        v("meta_description", metaDescription);
        v("must_select_variant", mustSelectVariant);
        v("draft", draft);
        v("stock", stock);
        v("image_gallery", imageGallery);
    }

    // The price in the currency style; absent unless both amount and currency are present.
    std::optional<QString> formattedPrice() const;
    // The first 100 characters of the short description, else of the description.
    QString previewText() const;

    bool operator==(const Product &) const = default;
    friend size_t qHash(const Product &product, size_t seed = 0) { return hashRecord(product, seed); }
};
