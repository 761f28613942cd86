#pragma once

#include "components/form/ContentFormView.h"
#include "models/ProductVariant.h"
#include "views/options/OptionFormStates.h"

class QLabel;
class QLineEdit;

// What the two option forms share beyond the form layer: text fields bound to
// a member of the values, the title and description section, a field with its
// message under it, and "Untitled" while there is no title.
template<class Controller>
class OptionFormView : public ContentFormView
{
public:
    Controller *controller() const { return m_controller; }

protected:
    using Values = typename Controller::Values;

    OptionFormView(Controller *controller, Texts texts, QWidget *parent)
        : ContentFormView(controller, std::move(texts), parent), m_controller(controller)
    {
    }

    void bindText(QLineEdit *field, QString Values::*member);
    void bindText(GrowingTextEdit *field, QString Values::*member);
    // "Title" (required) and "Description" with their explanations.
    void addTitleSection(const QString &titleHint, const QString &descriptionHint);
    // A field with its red message under it.
    QWidget *withMessage(QWidget *field, QLabel *message);

    QString subtitle() const override
    {
        const QString title = m_controller->state().values().title;
        return title.isEmpty() ? tr("Untitled") : title;
    }

private:
    Controller *m_controller;
};

// The variant form's work with the backend: the variant's row and its image.
class ProductVariantFormController : public ContentFormController<ProductVariant, ProductVariantFormState>
{
public:
    ProductVariantFormController(const Website &website, const std::optional<ProductVariant> &variant,
                                 const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                 QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }
    std::optional<QString> saveBlocker() const override { return state().saveBlocker(); }

protected:
    ProductVariantFormValues valuesFrom(const ProductVariant &row, ProductVariantFormValues) const override
    {
        return ProductVariantFormState::valuesFrom(row);
    }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage();
};

// The editor of one product variant: title, description, an optional price,
// an optional image and, where the website keeps stock, the stock count.
class ProductVariantFormView : public OptionFormView<ProductVariantFormController>
{
    Q_OBJECT
public:
    ProductVariantFormView(const Website &website, const std::optional<ProductVariant> &variant,
                           const FormCallbacks &callbacks, const ViewEnvironment &environment,
                           QWidget *parent = nullptr);
};

// The shipping option form's work with the backend: one row, nothing else.
class ShippingOptionFormController : public ContentFormController<ShippingOption, ShippingOptionFormState>
{
public:
    ShippingOptionFormController(const Website &website, const std::optional<ShippingOption> &option,
                                 const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                 QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }
    std::optional<QString> saveBlocker() const override { return state().saveBlocker(); }

protected:
    ShippingOptionFormValues valuesFrom(const ShippingOption &row, ShippingOptionFormValues) const override
    {
        return ShippingOptionFormState::valuesFrom(row);
    }
    SaveJob prepareSave(const QDateTime &now) override;
};

// The editor of one shipping option: title, description and a required price.
class ShippingOptionFormView : public OptionFormView<ShippingOptionFormController>
{
    Q_OBJECT
public:
    ShippingOptionFormView(const Website &website, const std::optional<ShippingOption> &option,
                           const FormCallbacks &callbacks, const ViewEnvironment &environment,
                           QWidget *parent = nullptr);
};
