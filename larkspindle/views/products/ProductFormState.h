#pragma once

#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Asset.h"
#include "models/Media.h"
#include "models/Product.h"
#include "models/ProductVariant.h"
#include "models/Tag.h"
#include "models/Website.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The body written to `products`. The insert (ProductInsert) leaves absent
// values out and carries the website; the update (ProductUpdate) writes every
// key, an absent value as null so that clearing a field clears the column.
template<WhenAbsent Absent>
struct ProductRecord
{
    static constexpr const char *recordName = Absent == WhenAbsent::Omit ? "ProductInsert" : "ProductUpdate";

    QString title;
    QString slug;
    QString productType;
    std::optional<QString> description;
    std::optional<QString> shortDescription;
    std::optional<QString> priceCurrency;
    std::optional<double> priceAmount;
    bool draft = false;
    std::optional<qint64> websiteId; // the insert's only
    std::optional<qint64> mainImage;
    std::optional<qint64> pageCardImage;
    std::optional<QString> externalStoreName;
    std::optional<QString> externalStoreLink;
    std::optional<QString> externalStorePriceCurrency;
    std::optional<QString> externalStorePriceAmount; // text, as typed
    std::optional<QString> activecampaignTags;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> metaTitle;
    std::optional<QString> metaDescription;
    bool mustSelectVariant = false;
    std::optional<qint64> order;
    std::optional<qint64> stock;
    std::optional<QList<qint64>> imageGallery;
    QString createdAt; // the product's publish date, written on every save

    template<class V>
    void fields(V &v)
    {
        v("title", title);
        v("slug", slug);
        v("product_type", productType);
        v("description", description, Absent);
        v("short_description", shortDescription, Absent);
        v("price_currency", priceCurrency, Absent);
        v("price_amount", priceAmount, Absent);
        v("draft", draft);
        v("website_id", websiteId);
        v("main_image", mainImage, Absent);
        v("page_card_image", pageCardImage, Absent);
        v("external_store_name", externalStoreName, Absent);
        v("external_store_link", externalStoreLink, Absent);
        v("external_store_price_currency", externalStorePriceCurrency, Absent);
        v("external_store_price_amount", externalStorePriceAmount, Absent);
        v("activecampaign_tags", activecampaignTags, Absent);
        v("start_date", startDate, Absent);
        v("end_date", endDate, Absent);
        v("meta_title", metaTitle, Absent);
        v("meta_description", metaDescription, Absent);
        v("must_select_variant", mustSelectVariant);
        v("order", order, Absent);
        v("stock", stock, Absent);
        v("image_gallery", imageGallery, Absent);
        v("created_at", createdAt);
    }
};
using ProductInsert = ProductRecord<WhenAbsent::Omit>;
using ProductUpdate = ProductRecord<WhenAbsent::WriteNull>;

// What the product form edits. Numbers are edited as text; the four id sets
// are the product's links in the join tables.
struct ProductFormValues
{
    QString title;
    QString slug;
    QString productType = QStringLiteral("digital");
    QString productDescription;
    QString shortDescription;
    QString priceCurrency;
    QString priceAmountText;
    bool isDraft = false;
    bool mustSelectVariant = false;
    QString orderText; // no field shows it: loaded and saved back as it was
    QString stockText;
    QString externalStoreName;
    QString externalStoreLink;
    QString externalStorePriceCurrency;
    QString externalStorePriceAmount;
    QString metaTitle;
    QString metaDescription;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    QDateTime publishDate;
    QString activecampaignTags;
    std::optional<qint64> mainImageId;
    std::optional<qint64> pageCardImageId;
    QList<qint64> galleryImageIds; // in display order; a reorder is a change
    QSet<qint64> tagIds;
    QSet<qint64> assetIds;
    QSet<qint64> variantIds;
    QSet<qint64> shippingOptionIds;

    template<class Self>
    static auto fields(Self &self)
    {
        return std::tie(self.title, self.slug, self.productType, self.productDescription, self.shortDescription,
                        self.priceCurrency, self.priceAmountText, self.isDraft, self.mustSelectVariant, self.orderText,
                        self.stockText, self.externalStoreName, self.externalStoreLink,
                        self.externalStorePriceCurrency, self.externalStorePriceAmount, self.metaTitle,
                        self.metaDescription, self.startDate, self.endDate, self.publishDate, self.activecampaignTags,
                        self.mainImageId, self.pageCardImageId, self.galleryImageIds, self.tagIds, self.assetIds,
                        self.variantIds, self.shippingOptionIds);
    }
};

// The product form's values and baseline, the records it offers, the parts a
// website shows, and the rules built on them: save rule, number fields, page
// address, gallery order and the two bodies. No widgets and no backend.
class ProductFormState : public FormState<ProductFormValues>
{
public:
    // One of the product's four kinds of links.
    struct JoinTable {
        QString table;             // "product_tags"
        QString foreignKeyColumn;  // "tag_id"
        QSet<qint64> ProductFormValues::*ids;
    };
    // In the order they are read and written.
    static const QList<JoinTable> &joinTables();

    // The parts of the form a website and a product type show.
    struct Sections {
        bool productType = false;
        bool pageCardImage = false;
        bool gallery = false;
        bool assets = false;
        bool variants = false;
        bool shipping = false;
        bool tags = false;
        bool externalStore = false;
        bool availability = false;
        bool marketing = false;
        bool inventory = false;
        bool operator==(const Sections &) const = default;
    };
    static Sections sectionsFor(const Website &website, const QString &productType);

    // The rows of the "Currency" menu: label and code; the first row's empty code means none.
    static const QList<QPair<QString, QString>> &currencyOptions();

    // `productId` is the product being edited, absent while creating. A new
    // product is physical unless the website offers digital assets. `now`
    // starts the publish date and its baseline.
    ProductFormState(std::optional<qint64> productId, const Website &website,
                     const QDateTime &now = QDateTime::currentDateTime());

    // While creating, every title change rewrites the slug.
    void setTitle(const QString &title);
    bool isSlugValid() const;
    // Title and slug filled and the slug valid.
    bool isComplete() const;
    // Complete, and something changed.
    bool canSave() const;

    // Price and stock: empty means none; any other text must convert.
    bool isPriceValid() const;
    bool isStockValid() const;
    // Why the values cannot be sent as they are.
    std::optional<QString> saveBlocker() const;

    // The images: the picker's choice (none clears it), or the remove button.
    void applyPickedMainImage(const std::optional<Media> &media);
    void applyPickedPageCardImage(const std::optional<Media> &media);
    const std::optional<Media> &mainImage() const { return m_mainImage; }
    const std::optional<Media> &pageCardImage() const { return m_pageCardImage; }
    void setMainImage(const std::optional<Media> &media) { m_mainImage = media; }
    void setPageCardImage(const std::optional<Media> &media) { m_pageCardImage = media; }

    // The gallery: the ids with their media, in order; ids whose media is not
    // among the offered images are left out here and kept in the values.
    QList<QPair<qint64, Media>> orderedGalleryItems() const;
    const QList<Media> &availableGalleryMedia() const { return m_galleryMedia; }
    void setAvailableGalleryMedia(const QList<Media> &media) { m_galleryMedia = media; }
    // Removes every occurrence of the id.
    void removeGalleryImage(qint64 mediaId) { editableValues().galleryImageIds.removeAll(mediaId); }
    // The dragged id takes the place of the row it entered; the ids between shift towards its old place.
    static QList<qint64> movedGallery(QList<qint64> ids, qint64 dragged, qint64 target);
    // Files the gallery accepts, by name.
    static bool isImage(const Media &media);

    // Records the related sections offer, in loaded order.
    QList<Tag> availableTags;
    QList<Asset> availableAssets;
    QList<ProductVariant> availableVariants;
    QList<ShippingOption> availableShippingOptions;

    // The product's links of one table, fresh from the backend: they become
    // the baseline, and the selection is they with the user's own additions
    // and removals made meanwhile.
    void applyLoadedLinks(QSet<qint64> ProductFormValues::*ids, const QSet<qint64> &linked);
    // The read of the product's links of one table failed.
    void markLinksUnread(QSet<qint64> ProductFormValues::*ids);
    // The product's links of one table are known: read at least once, or none yet while creating.
    bool linksKnown(QSet<qint64> ProductFormValues::*ids) const;
    // The read of one table's links failed and none ever arrived: the
    // selection says nothing about what is stored, so it must not be written.
    bool linksUnread(QSet<qint64> ProductFormValues::*ids) const;

    // The product's page on the website: only for a stored product, with the
    // website's products on and its products address set.
    static std::optional<QUrl> pageURL(const Website &website, const std::optional<QString> &storedSlug);

    // The row's values; a start or end date that is absent or unreadable is none.
    static Values valuesFrom(const Product &product, Values base);
    // The stored row had a start or end date the form could not read.
    void rememberStoredDates(const Product &product);
    // Keys an update leaves out: stored dates the form could not read and the user did not set.
    QStringList keysToKeep(const Values &sent) const;

    static ProductInsert insertPayload(const Values &values, qint64 websiteId);
    static ProductUpdate updatePayload(const Values &values);

private:
    std::optional<Media> m_mainImage;
    std::optional<Media> m_pageCardImage;
    QList<Media> m_galleryMedia;
    bool m_unreadableStartDate = false;
    bool m_unreadableEndDate = false;
    // By the tables' order in joinTables().
    std::array<bool, 4> m_linksRead{};
    std::array<bool, 4> m_linksFailed{};
};
