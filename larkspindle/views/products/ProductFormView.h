#pragma once

#include "components/form/ContentFormView.h"
#include "models/Product.h"
#include "views/products/ProductFormState.h"

#include <QSet>
#include <QUrl>

#include <memory>

class ChipsField;
class ProductGalleryField;

// The product form's work with the backend: the product's row; then, all at
// once, the lists its sections offer, the gallery's images and the chosen
// images' rows; then its four kinds of links one table after another. A save
// writes the row and brings the four join tables in line, removals first.
class ProductFormController : public ContentFormController<Product, ProductFormState>
{
public:
    ProductFormController(const Website &website, const std::optional<Product> &product,
                          const FormCallbacks &callbacks, const ViewEnvironment &environment,
                          QObject *parent = nullptr);

    // An unticked link whose insert lost its answer may be stored: the form
    // counts as changed until a save has removed it.
    bool hasChanges() const override { return ContentFormController::hasChanges() || hasUnsettledLinks(); }
    bool isValid() const override { return state().isComplete(); }
    bool hasUnsettledLinks() const;
    std::optional<QString> saveBlocker() const override { return state().saveBlocker(); }

    ProductFormState::Sections sections() const
    {
        return ProductFormState::sectionsFor(website(), state().values().productType);
    }
    // The product's page on the website, for "View on website".
    std::optional<QUrl> productPageURL() const { return ProductFormState::pageURL(website(), m_storedSlug); }

    // The website's images the gallery shows its rows from; again after the gallery picker closes.
    QCoro::Task<void> loadGalleryMedia();

protected:
    ProductFormValues valuesFrom(const Product &product, ProductFormValues base) const override
    {
        return ProductFormState::valuesFrom(product, std::move(base));
    }
    void rowLoaded(const Product &product) override { mutableState().rememberStoredDates(product); }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;
    // The four kinds of links, all read before any is applied.
    QCoro::Task<void> readLinksAgain() override;
    bool hasUnreadLinks() const override;
    void forgetStoredLinks() override;

private:
    template<class Record>
    QCoro::Task<void> loadOptions(QString table, QString orderColumn, QString failurePrefix,
                                  QList<Record> ProductFormState::*list);
    QCoro::Task<void> loadAllOptions();
    QCoro::Task<void> loadSelectedImages();
    QCoro::Task<void> loadProductRelations(qint64 productId);

    std::optional<QString> m_storedSlug;
    // Links ("table:id") whose insert lost its answer: looked up before they are sent again.
    std::shared_ptr<QSet<QString>> m_unsureLinks = std::make_shared<QSet<QString>>();
};

// The editor of one product: its sections follow the website's feature flags
// and the product's type (Shipping for physical products, Availability for
// digital ones); the gallery reorders by dragging; assets, variants, shipping
// options and tags are chips with add menus.
class ProductFormView : public ContentFormView
{
    Q_OBJECT
public:
    ProductFormView(const Website &website, const std::optional<Product> &product, const FormCallbacks &callbacks,
                    const ViewEnvironment &environment, QWidget *parent = nullptr);

    ProductFormController *controller() const { return m_controller; }
    ProductGalleryField *gallery() const { return m_gallery; }

protected:
    QString subtitle() const override;

private:
    void addTitleSection();
    void addPricingSection();
    void addMediaSection();
    void addGallerySection();
    void addDescriptionSection();
    void addRelatedSections();
    void addExternalStoreSection();
    void addAvailabilitySection();
    void addSeoSection();
    void addMarketingSection();
    void addInventorySection();
    void addPublishingSection();

    QLineEdit *textField(const QString &objectName, QString ProductFormValues::*member);
    QWidget *optionalDateField(const QString &name, const QString &label, const QString &addLabel,
                               std::optional<QDateTime> ProductFormValues::*member);
    // One offered record of a related section: its chip's text and detail, and its menu entry.
    struct RelationItem {
        qint64 id = 0;
        QString text;
        QString detail;
        QString menuText;
    };
    // A chips field bound to one of the four id sets; `items` gives the offered records in order.
    // `unreadText` stands in for the chips while the product's links of the set could not be read.
    ChipsField *relationField(const QString &stem, const QString &emptyText, const QString &unreadText,
                              const QString &addLabel, const QColor &colour, QSet<qint64> ProductFormValues::*ids,
                              std::function<QList<RelationItem>()> items);
    void openGalleryPicker();

    ProductFormController *m_controller;
    ProductGalleryField *m_gallery = nullptr;
};
