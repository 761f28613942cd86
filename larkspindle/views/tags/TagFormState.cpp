/*
 * Holds the editing rules of the tag form and converts between a tag, the form's values and the
 * two request bodies.
 */
#include "views/tags/TagFormState.h"

#include "models/DateFormatting.h"
#include "models/Slug.h"

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// While creating, each name change rebuilds the slug, so a slug typed by hand is lost if the name
// is changed afterwards. An existing tag keeps its slug.
void TagFormState::setTagName(const QString &name)
{
    editableValues().tagName = name;
    if (isCreating())
        editableValues().slug = Slug::fromTitle(name);
}

void TagFormState::applyPickedImage(const std::optional<Media> &media)
{
    m_selectedImage = media;
    editableValues().selectedImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

bool TagFormState::isSlugValid() const
{
    return Slug::isValid(values().slug);
}

// An absent slug becomes "" for the text field, and unlessEmpty() turns "" back into absent when a
// body is built.
TagFormState::Values TagFormState::valuesFrom(const Tag &tag)
{
    return {tag.tagName, tag.slug.value_or(QString()), tag.internalDescription.value_or(QString()), tag.image};
}

TagInsert TagFormState::insertPayload(const Values &values, qint64 websiteId, const QDateTime &now)
{
    return {websiteId,    values.tagName, unlessEmpty(values.slug), values.internalDescription, values.selectedImageId,
            DateFormatting::isoText(now)};
}

TagUpdate TagFormState::updatePayload(const Values &values)
{
    return {values.tagName, unlessEmpty(values.slug), values.internalDescription, values.selectedImageId};
}
