/*
 * Holds one order as plain values and passes each of them, paired with its column key, to the
 * visitor given to fields(). That method is not const and hands over the members themselves, so
 * one list can serve a visitor that fills the record as well as one that reads it. The formatting
 * methods derive display text from the stored values on each call and keep nothing.
 */
#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// One shop order of a website (table `orders`); only ever read.
struct Order
{
    static constexpr const char *recordName = "Order";

    qint64 id = 0;
    qint64 websiteId = 0;
    // Stays text in the record, so equality compares its spelling, not the moment it names.
    QString createdAt;
    qint64 userId = 0;
    qint64 productId = 0;
    std::optional<qint64> productVariantId;
    // Carries no currency of its own; the caller hands the code to formattedAmount().
    double amountPaid = 0;
    std::optional<QString> stripePaymentIntentId;
    std::optional<QString> stripeCustomerId;
    std::optional<QString> paymentStatus;
    std::optional<QString> stripeSubscriptionId;
    // Each address part may be absent or empty; formattedAddress() skips both alike.
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> addressCity;
    std::optional<QString> addressState;
    std::optional<QString> addressPostalCode;
    std::optional<QString> addressCountry;
    std::optional<qint64> shippingOption;
    std::optional<QString> customerEmail;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("website_id", websiteId);
        v("created_at", createdAt);
        v("user_id", userId);
        v("product_id", productId);
        v("product_variant_id", productVariantId);
        v("amount_paid", amountPaid);
        v("stripe_payment_intent_id", stripePaymentIntentId);
        v("stripe_customer_id", stripeCustomerId);
        v("payment_status", paymentStatus);
        v("stripe_subscription_id", stripeSubscriptionId);
        v("address_line_1", addressLine1);
        v("address_line_2", addressLine2);
        v("address_city", addressCity);
        v("address_state", addressState);
        v("address_postal_code", addressPostalCode);
        v("address_country", addressCountry);
        v("shipping_option", shippingOption);
        v("customer_email", customerEmail);
    }

    // The amount paid in the currency style of the code, or with two decimals without one.
    QString formattedAmount(const std::optional<QString> &currencyCode = std::nullopt) const;
    QString formattedDate() const;
    // The non-empty address parts joined by ", "; absent when there are none.
    std::optional<QString> formattedAddress() const;

    // Compares member by member, with amountPaid as an exact double. Qt's hash containers need
    // equal records to hash alike.
    bool operator==(const Order &) const = default;
    friend size_t qHash(const Order &order, size_t seed = 0) { return hashRecord(order, seed); }
};
