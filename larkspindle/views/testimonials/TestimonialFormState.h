#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Media.h"
#include "models/Testimonial.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body of a new `testimonials` row: an empty text, an absent photo and the
// orientation of no video leave their keys out; no key is ever null.
struct TestimonialInsert
{
    static constexpr const char *recordName = "TestimonialInsert";

    qint64 websiteId = 0;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> companyName;
    std::optional<QString> date;
    std::optional<QString> theTestimonial;
    std::optional<qint64> beforePhoto;
    std::optional<qint64> afterPhoto;
    std::optional<qint64> singlePhoto;
    std::optional<QString> videoUrl;
    std::optional<QString> videoOrientation;
    bool draft = false;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("website_id", websiteId);
        v("first_name", firstName);
        v("last_name", lastName);
        v("company_name", companyName);
        v("date", date);
        v("the_testimonial", theTestimonial);
        v("before_photo", beforePhoto);
        v("after_photo", afterPhoto);
        v("single_photo", singlePhoto);
        v("video_url", videoUrl);
        v("video_orientation", videoOrientation);
        v("draft", draft);
        v("created_at", createdAt);
    }
};

// The body of an update of one `testimonials` row. What the user emptied or
// removed is sent as null so the stored value is really cleared; `date` is
// left out when the stored date could not be read and the user did not set one.
struct TestimonialUpdate
{
    static constexpr const char *recordName = "TestimonialUpdate";

    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> companyName;
    std::optional<QString> date;
    std::optional<QString> theTestimonial;
    std::optional<qint64> beforePhoto;
    std::optional<qint64> afterPhoto;
    std::optional<qint64> singlePhoto;
    std::optional<QString> videoUrl;
    std::optional<QString> videoOrientation;
    bool draft = false;

    template<class V>
    void fields(V &v)
    {
        v("first_name", firstName, WhenAbsent::WriteNull);
        v("last_name", lastName, WhenAbsent::WriteNull);
        v("company_name", companyName, WhenAbsent::WriteNull);
        v("date", date);
        v("the_testimonial", theTestimonial);
        v("before_photo", beforePhoto, WhenAbsent::WriteNull);
        v("after_photo", afterPhoto, WhenAbsent::WriteNull);
        v("single_photo", singlePhoto, WhenAbsent::WriteNull);
        v("video_url", videoUrl, WhenAbsent::WriteNull);
        v("video_orientation", videoOrientation, WhenAbsent::WriteNull);
        v("draft", draft);
    }
};

struct TestimonialFormValues
{
    QString firstName;
    QString lastName;
    QString companyName;
    QDateTime testimonialDate; // invalid: an edited row without a readable date
    QString testimonialText;
    QString videoUrl;
    QString videoOrientation = QStringLiteral("portrait");
    bool isDraft = false;
    std::optional<qint64> beforePhotoId;
    std::optional<qint64> afterPhotoId;
    std::optional<qint64> singlePhotoId;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.firstName, self.lastName, self.companyName, self.testimonialDate, self.testimonialText,
                        self.videoUrl, self.videoOrientation, self.isDraft, self.beforePhotoId, self.afterPhotoId,
                        self.singlePhotoId);
    }
};

// What the testimonial form edits, which parts a website shows, and its bodies.
class TestimonialFormState : public FormState<TestimonialFormValues>
{
public:
    enum class Photo { Before, After, Single };

    // `now` is the one reading of the clock that starts both the date and its baseline.
    explicit TestimonialFormState(std::optional<qint64> testimonialId,
                                  const QDateTime &now = QDateTime::currentDateTime());

    // The parts of the form a website shows, by its id.
    struct Layout {
        bool companyName = false;
        bool singlePhoto = false;
        bool beforeAfterPhotos = false;
        bool video = false;
    };
    static Layout layoutFor(qint64 websiteId);

    // First and last name, or "Anonymous" while both are empty.
    QString customerName() const;

    static std::optional<qint64> Values::*photoId(Photo photo);
    const std::optional<Media> &photo(Photo photo) const;
    void setPhotoMedia(Photo photo, const std::optional<Media> &media);
    // The picker's choice, or none when the photo is removed.
    void applyPickedPhoto(Photo photo, const std::optional<Media> &media);

    // The row's values. A date that is absent or unreadable gives no date
    // (an invalid moment), so that any date the user sets, the shown one
    // included, is a change.
    static Values valuesFrom(const Testimonial &testimonial, Values base);
    // What the date picker shows: the date, or the form's opening time while there is none.
    QDateTime shownDate() const;

    static TestimonialInsert insertPayload(const Values &values, qint64 websiteId, const QDateTime &now);
    // Without a date the update leaves the stored one as it is.
    static TestimonialUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_beforePhoto;
    std::optional<Media> m_afterPhoto;
    std::optional<Media> m_singlePhoto;
    QDateTime m_openedAt;
};
