#pragma once

#include "backend/JsonFields.h"

#include <array>
#include <utility>

// The kind of item a pop-out editor window hosts; its raw value is stored with the window.
enum class ItemType { Product, Post, Event, Testimonial, Tag, PodcastEpisode, ProductVariant, ShippingOption };

template<>
struct JsonEnumValues<ItemType>
{
    static constexpr std::array<std::pair<ItemType, const char *>, 8> values{{
        {ItemType::Product, "product"},
        {ItemType::Post, "post"},
        {ItemType::Event, "event"},
        {ItemType::Testimonial, "testimonial"},
        {ItemType::Tag, "tag"},
        {ItemType::PodcastEpisode, "podcastEpisode"},
        {ItemType::ProductVariant, "productVariant"},
        {ItemType::ShippingOption, "shippingOption"},
    }};
};

inline size_t qHash(ItemType type, size_t seed = 0)
{
    return qHash(static_cast<int>(type), seed);
}

// Identifies a pop-out editor window: kept by window restoration, keys in camelCase.
struct ItemWindowData
{
    static constexpr const char *recordName = "ItemWindowData";

    qint64 websiteId = 0;
    ItemType itemType = ItemType::Product;
    qint64 itemId = 0;

    template<class V>
    void fields(V &v)
    {
        v("websiteId", websiteId);
        v("itemType", itemType);
        v("itemId", itemId);
    }

    bool operator==(const ItemWindowData &) const = default;
    friend size_t qHash(const ItemWindowData &data, size_t seed = 0) { return hashRecord(data, seed); }
};
