/*
 * Turns a product row into editable form values and the values back into an insert or update body,
 * with the checks in between. On the way in, valuesFrom() fills the fields, rememberStoredDates()
 * notes dates that could not be parsed, and applyLoadedLinks() or markLinksUnread() record how the
 * read of each join table ended. On the way out, canSave() and saveBlocker() judge the values,
 * payload() builds the body, and keysToKeep() names the date columns an update has to leave alone.
 * The link flags are stored by position in joinTables(), so that list and the two flag arrays
 * belong together.
 */
#include "views/products/ProductFormState.h"

#include "components/form/NumberText.h"
#include "models/AmountFormatting.h"
#include "models/DateFormatting.h"
#include "models/Slug.h"

#include <QObject>

namespace {

// Maps an empty field to an absent value, the reverse of the value_or(QString()) calls in
// valuesFrom(). A stored null and a stored empty text therefore look the same in the form, and
// both go out as absent.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> dateText(const std::optional<QDateTime> &moment)
{
    // The optional is spelled out because the two branches of the conditional need a common type,
    // which a bare QString and nullopt do not have.
    return moment ? std::optional<QString>(DateFormatting::isoText(*moment)) : std::nullopt;
}

// Present in the row but not a date the form can read.
bool isUnreadableDate(const std::optional<QString> &stored)
{
    // An absent date counts as readable: there is nothing stored that a save could destroy.
    return stored && !DateFormatting::parseStoredDate(*stored);
}

// Values a form starts from before any row is read. The type stays "digital", the default of
// ProductFormValues, when editing or when the website has product assets switched on; a new
// product elsewhere becomes "physical".
ProductFormValues startingValues(bool creating, const Website &website, const QDateTime &now)
{
    ProductFormValues values;
    values.publishDate = now;
    if (creating && !Website::isOn(website.enableProductAssets))
        values.productType = QStringLiteral("physical");
    return values;
}

} // namespace

// The row order doubles as the index into m_linksRead and m_linksFailed, which hold four entries
// each. A fifth table needs both arrays widened, and reordering rows changes the order in which
// links are read and written.
const QList<ProductFormState::JoinTable> &ProductFormState::joinTables()
{
    static const QList<JoinTable> tables{
        {QStringLiteral("product_tags"), QStringLiteral("tag_id"), &ProductFormValues::tagIds},
        {QStringLiteral("products_assets"), QStringLiteral("asset_id"), &ProductFormValues::assetIds},
        {QStringLiteral("products_product_variants"), QStringLiteral("variant_id"), &ProductFormValues::variantIds},
        {QStringLiteral("products_shipping_options"), QStringLiteral("shipping_option_id"),
         &ProductFormValues::shippingOptionIds},
    };
    return tables;
}

// Most parts follow a website switch alone, but shipping and availability follow the product type:
// "physical" shows shipping, "digital" shows availability, and any other text shows neither. The
// caller has to ask again when the type changes.
ProductFormState::Sections ProductFormState::sectionsFor(const Website &website, const QString &productType)
{
    Sections sections;
    // The type choice hangs on the same switch as the assets section, so without product assets
    // the user cannot change the type startingValues() picked.
    sections.productType = Website::isOn(website.enableProductAssets);
    sections.pageCardImage = Website::isOn(website.enableProductImageCard);
    sections.gallery = Website::isOn(website.enableProductGalleries);
    sections.assets = Website::isOn(website.enableProductAssets);
    sections.variants = Website::isOn(website.enableProductVariants);
    sections.shipping = productType == QLatin1String("physical");
    sections.tags = Website::isOn(website.enableTags);
    sections.externalStore = Website::isOn(website.enableProductExternalStore);
    sections.availability = productType == QLatin1String("digital");
    sections.marketing = Website::isOn(website.enableProductActivecampaignTags);
    sections.inventory = Website::isOn(website.enableStock);
    return sections;
}

const QList<QPair<QString, QString>> &ProductFormState::currencyOptions()
{
    // Built once, at the first call, so the translated label keeps the language that was active
    // then. Choosing that row gives an empty code, which payload() turns into an absent currency.
    static const QList<QPair<QString, QString>> options{
        {QObject::tr("Select currency"), QString()},
        {QStringLiteral("USD - US Dollar"), QStringLiteral("USD")},
        {QStringLiteral("EUR - Euro"), QStringLiteral("EUR")},
        {QStringLiteral("GBP - British Pound"), QStringLiteral("GBP")},
        {QStringLiteral("CAD - Canadian Dollar"), QStringLiteral("CAD")},
        {QStringLiteral("AUD - Australian Dollar"), QStringLiteral("AUD")},
        {QStringLiteral("JPY - Japanese Yen"), QStringLiteral("JPY")},
        {QStringLiteral("CHF - Swiss Franc"), QStringLiteral("CHF")},
        {QStringLiteral("NZD - New Zealand Dollar"), QStringLiteral("NZD")},
        {QStringLiteral("SEK - Swedish Krona"), QStringLiteral("SEK")},
        {QStringLiteral("DKK - Danish Krone"), QStringLiteral("DKK")},
        {QStringLiteral("NOK - Norwegian Krone"), QStringLiteral("NOK")},
        {QStringLiteral("SGD - Singapore Dollar"), QStringLiteral("SGD")},
        {QStringLiteral("HKD - Hong Kong Dollar"), QStringLiteral("HKD")},
        {QStringLiteral("MXN - Mexican Peso"), QStringLiteral("MXN")},
        {QStringLiteral("INR - Indian Rupee"), QStringLiteral("INR")},
        {QStringLiteral("BRL - Brazilian Real"), QStringLiteral("BRL")},
        {QStringLiteral("PLN - Polish Zloty"), QStringLiteral("PLN")},
        {QStringLiteral("ZAR - South African Rand"), QStringLiteral("ZAR")},
    };
    return options;
}

ProductFormState::ProductFormState(std::optional<qint64> productId, const Website &website, const QDateTime &now)
    : FormState(productId, startingValues(!productId, website, now))
{
    // A new product has no stored links, so all four tables count as read from the start. For an
    // existing product each one stays unread until applyLoadedLinks() is called for it.
    m_linksRead.fill(isCreating());
}

void ProductFormState::setTitle(const QString &title)
{
    editableValues().title = title;
    // Only while nothing is stored: the row a create form holds after its
    // links failed keeps the address it was stored with.
    if (!savedItemId())
        editableValues().slug = Slug::fromTitle(title);
}

bool ProductFormState::isSlugValid() const
{
    return Slug::isValid(values().slug);
}

bool ProductFormState::isComplete() const
{
    return !values().title.isEmpty() && !values().slug.isEmpty() && isSlugValid();
}

bool ProductFormState::canSave() const
{
    // Number texts are not part of this test. A form can be savable here and still be stopped by
    // saveBlocker(), so a save has to consult both.
    return isComplete() && hasChanges();
}

bool ProductFormState::isPriceValid() const
{
    return NumberText::isEmptyOrDecimal(values().priceAmountText);
}

bool ProductFormState::isStockValid() const
{
    return NumberText::isEmptyOrInteger(values().stockText);
}

// Reports one problem at a time, the price before the stock. With both wrong, the stock message
// appears only after the price is corrected.
std::optional<QString> ProductFormState::saveBlocker() const
{
    if (!isPriceValid())
        return QObject::tr("The price is not a number. Enter it like 12.50, or leave it empty.");
    if (!isStockValid())
        return QObject::tr("The stock quantity is not a whole number. Enter it like 20, or leave it empty.");
    return std::nullopt;
}

// Sets the record for display and the id that is saved together, so the two cannot drift apart.
// setMainImage() in contrast changes only the record and leaves the edited values untouched.
void ProductFormState::applyPickedMainImage(const std::optional<Media> &media)
{
    m_mainImage = media;
    editableValues().mainImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

void ProductFormState::applyPickedPageCardImage(const std::optional<Media> &media)
{
    m_pageCardImage = media;
    editableValues().pageCardImageId = media ? std::optional<qint64>(media->id) : std::nullopt;
}

// Walks the ids rather than the media, so the result has the gallery's order. With ids 7, 3, 9 and
// media for 3 and 7 only, it yields 7, 3; id 9 is skipped but remains in the values and is saved
// again.
QList<QPair<qint64, Media>> ProductFormState::orderedGalleryItems() const
{
    QList<QPair<qint64, Media>> items;
    for (const qint64 id : values().galleryImageIds) {
        for (const Media &media : m_galleryMedia) {
            if (media.id == id) {
                items.append({id, media});
                break;
            }
        }
    }
    return items;
}

// Works on its own copy of the ids and returns them unchanged if either id is missing. In 1, 2, 3,
// 4, dragging 1 onto 3 moves index 0 to 2 and gives 2, 3, 1, 4; dragging 4 onto 2 gives 1, 4, 2,
// 3.
QList<qint64> ProductFormState::movedGallery(QList<qint64> ids, qint64 dragged, qint64 target)
{
    if (dragged == target)
        return ids;
    const qsizetype from = ids.indexOf(dragged);
    const qsizetype to = ids.indexOf(target);
    if (from < 0 || to < 0)
        return ids;
    // QList::move places the element at the target's index once it is taken out.
    ids.move(from, to);
    return ids;
}

bool ProductFormState::isImage(const Media &media)
{
    static const QStringList endings{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                     QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".svg")};
    // Lower-casing first lets "Photo.JPG" match ".jpg". Only the name is looked at, not the file's
    // content.
    const QString name = media.filename.toLower();
    for (const QString &ending : endings)
        if (name.endsWith(ending))
            return true;
    return false;
}

namespace {

// Finds a table's flag position by comparing member pointers. The pointer has to be one listed in
// joinTables(): reaching the end of the loop is undefined behaviour, not a reported error.
qsizetype joinIndex(QSet<qint64> ProductFormValues::*ids)
{
    const QList<ProductFormState::JoinTable> &tables = ProductFormState::joinTables();
    for (qsizetype i = 0; i < tables.size(); ++i)
        if (tables[i].ids == ids)
            return i;
    Q_UNREACHABLE();
    return 0;
}

} // namespace

void ProductFormState::applyLoadedLinks(QSet<qint64> ProductFormValues::*ids, const QSet<qint64> &linked)
{
    applyLoadedIds(ids, linked);
    // The failed flag may stay set from an earlier attempt, because linksUnread() asks
    // linksKnown() first and a successful read outweighs it.
    m_linksRead[joinIndex(ids)] = true;
}

void ProductFormState::markLinksUnread(QSet<qint64> ProductFormValues::*ids)
{
    // An earlier read tells nothing about the links now: they may have changed
    // meanwhile, also those of the product a create form holds.
    m_linksFailed[joinIndex(ids)] = true;
    m_linksRead[joinIndex(ids)] = false;
}

// Read at least once, or none stored while creating (the form's own, until a read of them failed).
bool ProductFormState::linksKnown(QSet<qint64> ProductFormValues::*ids) const
{
    // Without a stored row there can be no stored links, so a failed read does not matter yet.
    // Once the create form holds a saved row, the same failure makes the table unknown until a
    // read succeeds.
    return m_linksRead[joinIndex(ids)] || !savedItemId();
}

bool ProductFormState::linksUnread(QSet<qint64> ProductFormValues::*ids) const
{
    return m_linksFailed[joinIndex(ids)] && !linksKnown(ids);
}

std::optional<QUrl> ProductFormState::pageURL(const Website &website, const std::optional<QString> &storedSlug)
{
    if (!storedSlug || !Website::isOn(website.enableProducts) || !website.productsUrl
        || website.productsUrl->isEmpty())
        return std::nullopt;
    // The slug is appended directly with no separator added, so the products address must end with
    // its own slash. Strict parsing makes a malformed result invalid instead of repairing it, and
    // the caller then gets no address.
    const QUrl url(*website.productsUrl + *storedSlug, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Overwrites the row's own columns in `base` and returns it. The four link sets are not part of
// the row and pass through unchanged.
ProductFormState::Values ProductFormState::valuesFrom(const Product &product, Values base)
{
    base.title = product.title;
    base.slug = product.slug;
    base.productType = product.productType;
    base.productDescription = product.description.value_or(QString());
    base.shortDescription = product.shortDescription.value_or(QString());
    base.priceCurrency = product.priceCurrency.value_or(QString());
    base.priceAmountText = product.priceAmount ? AmountFormatting::plainNumberText(*product.priceAmount) : QString();
    base.isDraft = product.draft.value_or(false);
    base.mustSelectVariant = product.mustSelectVariant.value_or(false);
    base.orderText = product.order ? QString::number(*product.order) : QString();
    base.stockText = product.stock ? QString::number(*product.stock) : QString();
    base.externalStoreName = product.externalStoreName.value_or(QString());
    base.externalStoreLink = product.externalStoreLink.value_or(QString());
    base.externalStorePriceCurrency = product.externalStorePriceCurrency.value_or(QString());
    base.externalStorePriceAmount = product.externalStorePriceAmount.value_or(QString());
    base.metaTitle = product.metaTitle.value_or(QString());
    base.metaDescription = product.metaDescription.value_or(QString());
    base.activecampaignTags = product.activecampaignTags.value_or(QString());
    base.mainImageId = product.mainImage;
    base.pageCardImageId = product.pageCardImage;
    base.galleryImageIds = product.imageGallery.value_or(QList<qint64>());
    // What is stored: a date another editor cleared is cleared here too. An
    // unreadable one shows as none, and a save leaves it stored (keysToKeep).
    base.startDate = product.startDate ? DateFormatting::parseStoredDate(*product.startDate) : std::nullopt;
    base.endDate = product.endDate ? DateFormatting::parseStoredDate(*product.endDate) : std::nullopt;
    // An unparsable creation date leaves the publish date of `base` in place, since this field is
    // not optional and needs some value.
    if (const std::optional<QDateTime> published = DateFormatting::parseStoredDate(product.createdAt))
        base.publishDate = *published;
    return base;
}

void ProductFormState::rememberStoredDates(const Product &product)
{
    // Both flags are overwritten on each call, so a later row with readable dates lifts the
    // protection. Call it with the same row as valuesFrom(), or keysToKeep() judges by an older
    // one.
    m_unreadableStartDate = isUnreadableDate(product.startDate);
    m_unreadableEndDate = isUnreadableDate(product.endDate);
}

QStringList ProductFormState::keysToKeep(const Values &sent) const
{
    QStringList keys;
    // An update writes absent values as null, which would erase a date the user never saw. If the
    // stored start date is unreadable and the form has none, "start_date" is kept; if the user
    // picked a date, the key is not listed and the new date replaces the old text.
    if (m_unreadableStartDate && !sent.startDate)
        keys.append(QStringLiteral("start_date"));
    if (m_unreadableEndDate && !sent.endDate)
        keys.append(QStringLiteral("end_date"));
    return keys;
}

namespace {

// One mapping serves both bodies because the record types share their members and differ only in
// how absent values are written. A new column is added here once, and in valuesFrom() for the way
// back.
template<class Record>
Record payload(const ProductFormValues &values)
{
    Record record;
    record.title = values.title;
    record.slug = values.slug;
    record.productType = values.productType;
    record.description = unlessEmpty(values.productDescription);
    record.shortDescription = unlessEmpty(values.shortDescription);
    record.priceCurrency = unlessEmpty(values.priceCurrency);
    record.priceAmount = NumberText::finiteDecimal(values.priceAmountText);
    record.draft = values.isDraft;
    record.mainImage = values.mainImageId;
    record.pageCardImage = values.pageCardImageId;
    record.externalStoreName = unlessEmpty(values.externalStoreName);
    record.externalStoreLink = unlessEmpty(values.externalStoreLink);
    record.externalStorePriceCurrency = unlessEmpty(values.externalStorePriceCurrency);
    record.externalStorePriceAmount = unlessEmpty(values.externalStorePriceAmount);
    record.activecampaignTags = unlessEmpty(values.activecampaignTags);
    record.startDate = dateText(values.startDate);
    record.endDate = dateText(values.endDate);
    record.metaTitle = unlessEmpty(values.metaTitle);
    record.metaDescription = unlessEmpty(values.metaDescription);
    record.mustSelectVariant = values.mustSelectVariant;
    record.order = NumberText::integer(values.orderText);
    record.stock = NumberText::integer(values.stockText);
    // An empty gallery stays absent rather than becoming an empty list: the insert omits the key
    // and the update writes null, which clears the column.
    if (!values.galleryImageIds.isEmpty())
        record.imageGallery = values.galleryImageIds;
    record.createdAt = DateFormatting::isoText(values.publishDate);
    return record;
}

} // namespace

ProductInsert ProductFormState::insertPayload(const Values &values, qint64 websiteId)
{
    ProductInsert insert = payload<ProductInsert>(values);
    // The website is set only on insert; updatePayload() leaves it absent, so an update does not
    // carry a website of its own.
    insert.websiteId = websiteId;
    return insert;
}

ProductUpdate ProductFormState::updatePayload(const Values &values)
{
    return payload<ProductUpdate>(values);
}
