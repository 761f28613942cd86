#pragma once

#include "components/form/ContentFormView.h"
#include "models/Testimonial.h"
#include "views/testimonials/TestimonialFormState.h"

// The testimonial form's work with the backend: the row, then its three photos.
class TestimonialFormController : public ContentFormController<Testimonial, TestimonialFormState>
{
public:
    TestimonialFormController(const Website &website, const std::optional<Testimonial> &testimonial,
                              const FormCallbacks &callbacks, const ViewEnvironment &environment,
                              QObject *parent = nullptr);

protected:
    TestimonialFormValues valuesFrom(const Testimonial &row, TestimonialFormValues base) const override
    {
        return TestimonialFormState::valuesFrom(row, std::move(base));
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadPhoto(TestimonialFormState::Photo photo);
};

// The editor of one testimonial: the customer, the statement, the photos and
// video the website shows, and the draft flag.
class TestimonialFormView : public ContentFormView
{
    Q_OBJECT
public:
    TestimonialFormView(const Website &website, const std::optional<Testimonial> &testimonial,
                        const FormCallbacks &callbacks, const ViewEnvironment &environment, QWidget *parent = nullptr);

    TestimonialFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override { return m_controller->state().customerName(); }

private:
    QWidget *photoField(TestimonialFormState::Photo photo, const QString &name);

    TestimonialFormController *m_controller;
};
