#pragma once

#include "components/form/ContentFormView.h"
#include "models/Tag.h"
#include "views/tags/TagFormState.h"

// The tag form's work with the backend: the tag's row and its image.
class TagFormController : public ContentFormController<Tag, TagFormState>
{
public:
    TagFormController(const Website &website, const std::optional<Tag> &tag, const FormCallbacks &callbacks,
                      const ViewEnvironment &environment, QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }

protected:
    TagFormValues valuesFrom(const Tag &tag, TagFormValues) const override { return TagFormState::valuesFrom(tag); }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage();
};

// The editor of one tag: name, slug, internal description and image.
class TagFormView : public ContentFormView
{
    Q_OBJECT
public:
    TagFormView(const Website &website, const std::optional<Tag> &tag, const FormCallbacks &callbacks,
                const ViewEnvironment &environment, QWidget *parent = nullptr);

    TagFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    TagFormController *m_controller;
};
