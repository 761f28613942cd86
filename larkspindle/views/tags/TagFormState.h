#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Media.h"
#include "models/Tag.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The body of a new `tags` row. An empty slug and an absent image leave their
// keys out; the internal description is always sent, "" included.
struct TagInsert
{
    static constexpr const char *recordName = "TagInsert";

    qint64 websiteId = 0;
    QString tagName;
    std::optional<QString> slug;
    std::optional<QString> internalDescription;
    std::optional<qint64> image;
    QString createdAt;

    template<class V>
    void fields(V &v)
    {
        v("website_id", websiteId);
        v("tag_name", tagName);
        v("slug", slug);
        v("internal_description", internalDescription);
        v("image", image);
        v("created_at", createdAt);
    }
};

// The body of an update of one `tags` row: every key is written, an empty slug
// and a removed image as null so the update clears them.
struct TagUpdate
{
    static constexpr const char *recordName = "TagUpdate";

    QString tagName;
    std::optional<QString> slug;
    std::optional<QString> internalDescription;
    std::optional<qint64> image;

    template<class V>
    void fields(V &v)
    {
        v("tag_name", tagName);
        v("slug", slug, WhenAbsent::WriteNull);
        v("internal_description", internalDescription, WhenAbsent::WriteNull);
        v("image", image, WhenAbsent::WriteNull);
    }
};

struct TagFormValues
{
    QString tagName;
    QString slug;
    QString internalDescription;
    std::optional<qint64> selectedImageId;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.tagName, self.slug, self.internalDescription, self.selectedImageId);
    }
};

// What the tag form edits and its rules: the slug follows the name while
// creating, an empty slug is valid (and left out of a new row).
class TagFormState : public FormState<TagFormValues>
{
public:
    explicit TagFormState(std::optional<qint64> tagId) : FormState(tagId) {}

    void setTagName(const QString &name);
    void setSlug(const QString &slug) { editableValues().slug = slug; }
    void setInternalDescription(const QString &text) { editableValues().internalDescription = text; }
    // The picker's choice, or none when the image is removed.
    void applyPickedImage(const std::optional<Media> &media);
    const std::optional<Media> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const std::optional<Media> &media) { m_selectedImage = media; }

    bool isSlugValid() const;
    // A name and a valid slug (the form adds "something changed").
    bool isValid() const { return !values().tagName.isEmpty() && isSlugValid(); }

    static Values valuesFrom(const Tag &tag);
    static TagInsert insertPayload(const Values &values, qint64 websiteId, const QDateTime &now);
    static TagUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_selectedImage;
};
