/*
 * Builds the edit forms for product variants and shipping options, together with the controllers
 * that save them. A view binds each widget to one member of the controller's state: the getter
 * reads the current value and the setter writes through update(). Refreshers show or hide the
 * field messages from that same state. On a save, prepareSave() turns the values into request
 * bodies.
 */
#include "views/options/OptionFormViews.h"

#include "components/form/FormField.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Gives none for a form that creates an item, which is how the state and the base controller learn
// that there is no stored row yet.
template<class Item>
std::optional<qint64> idOf(const std::optional<Item> &item)
{
    return item ? std::optional<qint64>(item->id) : std::nullopt;
}

} // namespace

template<class Controller>
void OptionFormView<Controller>::bindText(QLineEdit *field, QString Values::*member)
{
    // A local copy of the pointer lets the two functions capture the controller itself and not the
    // view. The member pointer picks the field, so one method serves title, price and stock alike.
    Controller *form = m_controller;
    bind(field, [form, member] { return form->state().values().*member; }, [form, member](const QString &value) {
        form->update([&](auto &state) { state.editableValues().*member = value; });
    });
}

// The same binding for the multi-line editor, which needs its own overload because the widget type
// differs.
template<class Controller>
void OptionFormView<Controller>::bindText(GrowingTextEdit *field, QString Values::*member)
{
    Controller *form = m_controller;
    bind(field, [form, member] { return form->state().values().*member; }, [form, member](const QString &value) {
        form->update([&](auto &state) { state.editableValues().*member = value; });
    });
}

// The part both forms share. The title is marked as required and the description as optional,
// matching the states' checks, which test the title but not the description.
template<class Controller>
void OptionFormView<Controller>::addTitleSection(const QString &titleHint, const QString &descriptionHint)
{
    auto *title = FormWidgets::lineEdit(QStringLiteral("titleField"), page());
    bindText(title, &Values::title);
    auto *description = new GrowingTextEdit(2, 4, page());
    description->setObjectName(QStringLiteral("descriptionField"));
    StyledTextFieldModifier::apply(description);
    bindText(description, &Values::description);
    addSection({}, {new FormField(tr("Title"), true, title, titleHint, page()),
                    new FormField(tr("Description"), false, description, descriptionHint, page())});
}

template<class Controller>
QWidget *OptionFormView<Controller>::withMessage(QWidget *field, QLabel *message)
{
    return FormWidgets::withMessage(field, message, page());
}

// The template's members are defined in this source file, so they are instantiated here for both
// controllers. The lines must stay below those definitions, and a further controller type would
// need a line of its own.
template class OptionFormView<ProductVariantFormController>;
template class OptionFormView<ShippingOptionFormController>;

ProductVariantFormController::ProductVariantFormController(const Website &website,
                                                           const std::optional<ProductVariant> &variant,
                                                           const FormCallbacks &callbacks,
                                                           const ViewEnvironment &environment, QObject *parent)
    : ContentFormController({QStringLiteral("product_variants"), QStringLiteral("variant"), {}},
                            ProductVariantFormState(idOf(variant)), website, idOf(variant), callbacks, environment,
                            parent)
{
}

// Returns the load as a function and does not run it. It is needed because the form values hold
// only the image's id, while the image field also shows the Media behind it.
QList<std::function<QCoro::Task<>()>> ProductVariantFormController::dependentLoads()
{
    return {[this] { return loadSelectedImage(); }};
}

QCoro::Task<> ProductVariantFormController::loadSelectedImage()
{
    // Stores the result with setSelectedImage() and not applyPickedImage(), so the arriving image
    // does not write selectedImageId again.
    return loadChosenImage(this, &ProductVariantFormValues::selectedImageId, QStringLiteral("Failed to load image: "),
                           [](ProductVariantFormState &state, const Media &media) { state.setSelectedImage(media); });
}

FormController::SaveJob ProductVariantFormController::prepareSave(const QDateTime &now)
{
    // One copy of the values feeds the job and both bodies, so they describe the same input even
    // if the form is edited afterwards.
    const ProductVariantFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    // Both bodies are prepared whether the variant is new or not. Only the insert carries the
    // website id and the creation time; the update leaves them out and so cannot change them.
    job.insertBody = encodeRecord(ProductVariantFormState::insertPayload(sent, website().id, now));
    job.updateBody = encodeRecord(ProductVariantFormState::updatePayload(sent));
    return job;
}

ProductVariantFormView::ProductVariantFormView(const Website &website, const std::optional<ProductVariant> &variant,
                                               const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                               QWidget *parent)
    : OptionFormView(new ProductVariantFormController(website, variant, callbacks, environment),
                     {QStringLiteral("productVariantFormView"), QStringLiteral("square.stack.3d.up"), Theme::indigo(),
                      tr("New Variant"), tr("Edit Variant"), tr("Delete Variant"),
                      tr("Are you sure you want to delete this variant? This action cannot be undone.")},
                     parent)
{
    ProductVariantFormController *form = controller();
    addTitleSection(tr("Name of this variant (e.g., \"Large\", \"Blue\", \"Premium\")"),
                    tr("Optional description for this variant"));

    auto *price = FormWidgets::lineEdit(QStringLiteral("priceField"), page());
    bindText(price, &ProductVariantFormValues::priceText);
    QLabel *priceMessage = FormWidgets::fieldMessage(
        QStringLiteral("priceMessage"), tr("Please enter a valid price, or leave it empty"), page());
    // An empty text counts as valid here, so clearing the price hides the message, while "abc"
    // shows it.
    addRefresher([form, priceMessage] { priceMessage->setVisible(!form->state().isPriceTextValid()); });
    addSection(tr("Pricing"), {new FormField(tr("Price"), false, withMessage(price, priceMessage),
                                             tr("Leave empty to use the product's price"), page())});

    auto *image = new ImageField(tr("Image"), QStringLiteral("variantImagePreview"), page());
    // The field reads the id and the image separately, because the id is known from the start and
    // the image only once it is loaded. A pick goes through applyPickedImage(), which changes both
    // in one update.
    bind(image, [form] { return form->state().values().selectedImageId; },
         [form] { return form->state().selectedImage(); },
         [form](const std::optional<Media> &media) {
             form->update([&media](ProductVariantFormState &state) { state.applyPickedImage(media); });
         });
    addSection(tr("Media"), {new FormField(tr("Variant Image"), false, image,
                                           tr("Optional image specific to this variant"), page())});

    // The stock is loaded and saved either way; the field is offered where the website keeps stock.
    if (Website::isOn(website.enableStock)) {
        auto *stock = FormWidgets::lineEdit(QStringLiteral("stockField"), page());
        // Describes what an empty field means: the text converts to none, and an update then
        // writes null.
        stock->setPlaceholderText(tr("Unlimited"));
        stock->setClearButtonEnabled(true);
        stock->setFixedWidth(120);
        bindText(stock, &ProductVariantFormValues::stockText);
        QLabel *stockMessage = FormWidgets::fieldMessage(
            QStringLiteral("stockMessage"), tr("Please enter a whole number, or leave it empty"), page());
        addRefresher([form, stockMessage] { stockMessage->setVisible(!form->state().isStockTextValid()); });
        addSection(tr("Inventory"), {new FormField(tr("Stock Quantity"), false, withMessage(stock, stockMessage),
                                                   tr("Leave empty for unlimited stock"), page())},
                   QStringLiteral("inventorySection"));
    }
    finishLayout();
}

// Follows the variant's controller, but has no dependent loads, since a shipping option refers to
// no image.
ShippingOptionFormController::ShippingOptionFormController(const Website &website,
                                                           const std::optional<ShippingOption> &option,
                                                           const FormCallbacks &callbacks,
                                                           const ViewEnvironment &environment, QObject *parent)
    : ContentFormController({QStringLiteral("shipping_options"), QStringLiteral("shipping option"), {}},
                            ShippingOptionFormState(idOf(option)), website, idOf(option), callbacks, environment,
                            parent)
{
}

FormController::SaveJob ShippingOptionFormController::prepareSave(const QDateTime &now)
{
    // Taken as a copy for the same reason as in the variant's controller: one snapshot for the
    // whole job.
    const ShippingOptionFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    // insertPayload() and updatePayload() turn a price that does not convert into 0, so the form's
    // validity check has to come before this step.
    job.insertBody = encodeRecord(ShippingOptionFormState::insertPayload(sent, website().id, now));
    job.updateBody = encodeRecord(ShippingOptionFormState::updatePayload(sent));
    return job;
}

ShippingOptionFormView::ShippingOptionFormView(const Website &website, const std::optional<ShippingOption> &option,
                                               const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                               QWidget *parent)
    : OptionFormView(new ShippingOptionFormController(website, option, callbacks, environment),
                     {QStringLiteral("shippingOptionFormView"), QStringLiteral("shippingbox"), Theme::orange(),
                      tr("New Shipping Option"), tr("Edit Shipping Option"), tr("Delete Shipping Option"),
                      tr("Are you sure you want to delete this shipping option? This action cannot be undone.")},
                     parent)
{
    ShippingOptionFormController *form = controller();
    addTitleSection(tr("Name of this shipping option (e.g., \"Standard Shipping\", \"Express Delivery\")"),
                    tr("Optional description for this shipping option"));

    auto *price = FormWidgets::lineEdit(QStringLiteral("priceField"), page());
    price->setPlaceholderText(QStringLiteral("0.00"));
    bindText(price, &ShippingOptionFormValues::priceText);
    QLabel *priceMessage =
        FormWidgets::fieldMessage(QStringLiteral("priceMessage"), tr("Please enter a valid price"), page());
    // An empty price keeps Save disabled without a message.
    addRefresher([form, priceMessage] {
        // The extra test for an empty text is needed because isPriceValid() is false for it: ""
        // shows nothing, "abc" shows the message and "5.99" hides it again.
        priceMessage->setVisible(!form->state().values().priceText.isEmpty() && !form->state().isPriceValid());
    });
    // The price is marked as required here, in line with isValid(), whereas the variant form marks
    // its own as optional.
    addSection(tr("Pricing"), {new FormField(tr("Price"), true, withMessage(price, priceMessage),
                                             tr("Shipping cost (e.g., 5.99)"), page())});
    finishLayout();
}
