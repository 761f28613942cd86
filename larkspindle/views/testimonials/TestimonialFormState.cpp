/*
 * Converts a testimonial between its stored row, the values the form edits and the bodies sent on
 * save. valuesFrom turns absent columns into empty texts and defaults, and fillShared reverses
 * that for both payloads. The loaded pictures are kept beside the values, which hold only photo
 * ids, so a picture can arrive later without counting as an edit of the values. A missing date
 * stays an invalid QDateTime throughout, and shownDate alone replaces it for display.
 */
#include "views/testimonials/TestimonialFormState.h"

#include "models/DateFormatting.h"

namespace {

// Only a truly empty text loses its value; one made of blanks is kept and sent.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

TestimonialFormValues startingValues(const QDateTime &now)
{
    TestimonialFormValues values;
    values.testimonialDate = now;
    return values;
}

// Separator_Space also covers characters such as the no-break space. Line breaks are not in that
// category, so customerName leaves them in place, unlike QString::trimmed.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

// The same reading of the clock becomes the starting date and m_openedAt, so a new form shows
// exactly the date it holds.
TestimonialFormState::TestimonialFormState(std::optional<qint64> testimonialId, const QDateTime &now)
    : FormState(testimonialId, startingValues(now)), m_openedAt(now)
{
}

TestimonialFormState::Layout TestimonialFormState::layoutFor(qint64 websiteId)
{
    // Website 9 gets the single photo, the before and after photos and the video; 13 gets only the
    // before and after photos; 14 gets only the company name. Other ids keep all four flags false.
    Layout layout;
    layout.companyName = websiteId == 14;
    layout.singlePhoto = websiteId == 9;
    layout.beforeAfterPhotos = websiteId == 9 || websiteId == 13;
    layout.video = websiteId == 9;
    return layout;
}

QString TestimonialFormState::customerName() const
{
    const Values &now = values();
    if (now.firstName.isEmpty() && now.lastName.isEmpty())
        return QObject::tr("Anonymous");
    // The joining blank is added even when one name is empty, so "Ana" and "" first give "Ana ",
    // and the loops below cut it back to "Ana".
    QString name = now.firstName + QLatin1Char(' ') + now.lastName;
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && isSpaceOrTab(name.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

// Returns a pointer to member rather than a value, so one function serves both reading and writing
// the id. Single shares the return after the switch, which also gives the compiler a result on
// every path.
std::optional<qint64> TestimonialFormState::Values::*TestimonialFormState::photoId(Photo photo)
{
    switch (photo) {
    case Photo::Before:
        return &Values::beforePhotoId;
    case Photo::After:
        return &Values::afterPhotoId;
    case Photo::Single:
        break;
    }
    return &Values::singlePhotoId;
}

const std::optional<Media> &TestimonialFormState::photo(Photo photo) const
{
    switch (photo) {
    case Photo::Before:
        return m_beforePhoto;
    case Photo::After:
        return m_afterPhoto;
    case Photo::Single:
        break;
    }
    return m_singlePhoto;
}

void TestimonialFormState::setPhotoMedia(Photo photo, const std::optional<Media> &media)
{
    // The cast reuses the getter's choice of member. It only removes the const that the getter
    // added, as this method is itself non-const. The photo's id in the values is left alone.
    const_cast<std::optional<Media> &>(this->photo(photo)) = media;
}

void TestimonialFormState::applyPickedPhoto(Photo photo, const std::optional<Media> &media)
{
    setPhotoMedia(photo, media);
    // Picture and id change together here, so the form never shows one photo while saving another.
    // Removing the photo clears both.
    editableValues().*photoId(photo) = media ? std::optional<qint64>(media->id) : std::nullopt;
}

TestimonialFormState::Values TestimonialFormState::valuesFrom(const Testimonial &row, Values base)
{
    base.firstName = row.firstName.value_or(QString());
    base.lastName = row.lastName.value_or(QString());
    base.companyName = row.companyName.value_or(QString());
    base.testimonialText = row.theTestimonial.value_or(QString());
    base.videoUrl = row.videoUrl.value_or(QString());
    base.videoOrientation = row.videoOrientation.value_or(QStringLiteral("portrait"));
    base.isDraft = row.draft.value_or(false);
    base.beforePhotoId = row.beforePhoto;
    base.afterPhotoId = row.afterPhoto;
    base.singlePhotoId = row.singlePhoto;
    // Both an absent date and one that cannot be parsed end as nullopt here and then as an invalid
    // QDateTime.
    const std::optional<QDateTime> date = row.date ? DateFormatting::parseStoredDate(*row.date) : std::nullopt;
    base.testimonialDate = date.value_or(QDateTime());
    return base;
}

QDateTime TestimonialFormState::shownDate() const
{
    return values().testimonialDate.isValid() ? values().testimonialDate : m_openedAt;
}

namespace {

// What the insert and the update say alike: emptied texts, absent photos and
// the orientation of no video are left without a value.
template<class Body>
void fillShared(Body &body, const TestimonialFormValues &values)
{
    body.firstName = unlessEmpty(values.firstName);
    body.lastName = unlessEmpty(values.lastName);
    body.companyName = unlessEmpty(values.companyName);
    // Assigned without unlessEmpty, so an emptied statement is sent as an empty text in both
    // bodies, not left out or sent as null.
    body.theTestimonial = values.testimonialText;
    body.beforePhoto = values.beforePhotoId;
    body.afterPhoto = values.afterPhotoId;
    body.singlePhoto = values.singlePhotoId;
    body.videoUrl = unlessEmpty(values.videoUrl);
    // Without a video the orientation stays absent: the insert then omits the key, while the
    // update writes null over the stored one.
    if (!values.videoUrl.isEmpty())
        body.videoOrientation = values.videoOrientation;
    body.draft = values.isDraft;
}

} // namespace

TestimonialInsert TestimonialFormState::insertPayload(const Values &values, qint64 websiteId, const QDateTime &now)
{
    TestimonialInsert insert;
    insert.websiteId = websiteId;
    fillShared(insert, values);
    insert.date = DateFormatting::isoText(values.testimonialDate);
    insert.createdAt = DateFormatting::isoText(now);
    return insert;
}

TestimonialUpdate TestimonialFormState::updatePayload(const Values &values)
{
    TestimonialUpdate update;
    fillShared(update, values);
    // An absent date is omitted from the update rather than written as null, unlike the names and
    // photos.
    if (values.testimonialDate.isValid())
        update.date = DateFormatting::isoText(values.testimonialDate);
    return update;
}
