#pragma once

#include "backend/JsonFields.h"

#include <QString>

#include <optional>

// A customer's statement about a website's offer (table `testimonials`).
struct Testimonial
{
    static constexpr const char *recordName = "Testimonial";

    qint64 id = 0;
    QString createdAt;
    qint64 websiteId = 0;
    std::optional<qint64> forProduct;
    std::optional<qint64> forProductVariant;
    std::optional<QString> theTestimonial;
    std::optional<qint64> beforePhoto;
    std::optional<qint64> afterPhoto;
    std::optional<QString> beforeAfterOrientation;
    std::optional<qint64> singlePhoto;
    std::optional<QString> videoUrl;
    std::optional<QString> videoOrientation;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> companyName;
    std::optional<QString> date;
    std::optional<bool> draft;

    template<class V>
    void fields(V &v)
    {
        v("id", id);
        v("created_at", createdAt);
        v("website_id", websiteId);
        v("for_product", forProduct);
        v("for_product_variant", forProductVariant);
        v("the_testimonial", theTestimonial);
        v("before_photo", beforePhoto);
        v("after_photo", afterPhoto);
        v("before_after_orientation", beforeAfterOrientation);
        v("single_photo", singlePhoto);
        v("video_url", videoUrl);
        v("video_orientation", videoOrientation);
        v("first_name", firstName);
        v("last_name", lastName);
        v("company_name", companyName);
        v("date", date);
        v("draft", draft);
    }

    // The non-empty name parts joined by one space, or "Anonymous".
    QString displayName() const;
    // The date as a medium date; absent without a date, the stored text when unreadable.
    std::optional<QString> formattedDate() const;
    // The statement, cut to 100 characters followed by "..." when longer.
    QString previewText() const;

    bool operator==(const Testimonial &) const = default;
    friend size_t qHash(const Testimonial &testimonial, size_t seed = 0) { return hashRecord(testimonial, seed); }
};
