#pragma once

#include "components/form/ContentFormView.h"
#include "models/ProductVariant.h"
#include "views/options/OptionFormStates.h"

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
    QCoro::Task<> loadSelectedImage(std::optional<qint64> mediaId);
};

// The editor of one product variant: title, description, an optional price,
// an optional image and, where the website keeps stock, the stock count.
class ProductVariantFormView : public ContentFormView
{
    Q_OBJECT
public:
    ProductVariantFormView(const Website &website, const std::optional<ProductVariant> &variant,
                           const FormCallbacks &callbacks, const ViewEnvironment &environment,
                           QWidget *parent = nullptr);

    ProductVariantFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    ProductVariantFormController *m_controller;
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
class ShippingOptionFormView : public ContentFormView
{
    Q_OBJECT
public:
    ShippingOptionFormView(const Website &website, const std::optional<ShippingOption> &option,
                           const FormCallbacks &callbacks, const ViewEnvironment &environment,
                           QWidget *parent = nullptr);

    ShippingOptionFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    ShippingOptionFormController *m_controller;
};
