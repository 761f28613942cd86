/*
 * Runs the product form: a controller loads and saves the data, and a view shows it. Option lists
 * and the product's links load into one ProductFormState, and an answer from an outdated load is
 * dropped. A save takes a snapshot of the values and of the last stored ones, writes the product
 * row, then brings the join tables in line link by link. What is really stored afterwards becomes
 * the new baseline, so a link that failed still counts as a change. The widgets write edits into
 * the state through update(), and refreshers bring the state back to the widgets.
 */
#include "views/products/ProductFormView.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Query.h"
#include "components/widgets/DialogSheet.h"
#include "components/form/DateTimePicker.h"
#include "components/form/DateTyping.h"
#include "components/form/FormField.h"
#include "components/form/FormHeaderBar.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SlugField.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/ChipsField.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/FormWidgets.h"
#include "components/form/ImageField.h"
#include "components/form/SegmentedControl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/picker/MediaMultiPickerView.h"
#include "views/products/ProductGalleryField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// An empty product gives an empty id. The constructor below hands that same answer to the form
// state and to the base controller, so both agree on whether a stored product is being edited.
std::optional<qint64> idOf(const std::optional<Product> &product)
{
    return product ? std::optional<qint64>(product->id) : std::nullopt;
}

// The moment on another day, at the time of day it shows here; where the
// clocks skip that time that day, the time they show as far after the change
// (or, should that be the next day, the day's first moment).
QDateTime onDay(const QDateTime &moment, const QDate &day)
{
    // The day comes from a picker that shows local dates, so the time must be read in local time
    // too. A moment held in UTC would otherwise bring its UTC hour to the new day.
    const QTime time = moment.toLocalTime().time();
    const QDateTime same(day, time, Qt::LocalTime);
    if (same.isValid())
        return same;
    // The offset of the day before is the one in force ahead of the change. With clocks going from
    // 02:00 to 03:00 and an offset moving from +1 to +2 hours, 02:30 is taken at +1, which is
    // 01:30 UTC, and shows as 03:30 on the wanted day.
    const QDateTime dayBefore(day.addDays(-1), time, Qt::LocalTime);
    const QDateTime after = QDateTime(day, time, Qt::OffsetFromUTC, dayBefore.offsetFromUtc()).toLocalTime();
    // A skip just before midnight can carry the result over the day's end: where 23:00 to 24:00 is
    // left out, 23:30 becomes 00:30 on the next day. The picked day has to stay, so its first
    // moment is used then.
    return after.isValid() && after.date() == day ? after : day.startOfDay();
}

// A QSet has no order to rely on. Sorting the ids makes the requests go out in the same order each
// time, which keeps the printed failures easy to compare.
QList<qint64> sorted(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

// What the join tables hold after a sync, table by table in the order of
// ProductFormState::joinTables(), and which tables could not be brought in line.
struct JoinSyncOutcome {
    // One entry per table, appended for skipped tables as well, because markPartlySaved in
    // prepareSave() matches entries to joinTables() by position alone. Leaving one out would move
    // the later sets to the wrong table.
    QList<QSet<qint64>> held;
    // A table is named here once, however many of its requests failed. Its other links may have
    // gone through, and `held` tells which.
    QStringList failedTables;
    // Tables whose links were never read but whose selection changed: left as they are.
    QStringList unreadTables;
};

// Brings the four join tables in line with the sent selection, one request at
// a time: each table's removals, then its additions. A table whose links were
// never read (`known` false) is not written. A failed request is printed and
// the rest still go; the outcome tells what is stored now.
QCoro::Task<void> syncJoinTables(BackendClient &backend, qint64 productId, ProductFormValues sent,
                                 ProductFormValues base, QList<bool> known, std::shared_ptr<JoinSyncOutcome> outcome,
                                 std::shared_ptr<QSet<QString>> unsureLinks, bool creating)
{
    // The values, lists and shared pointers are taken by value because the coroutine goes on after
    // its caller has returned, and its frame must own them across each await. Only the backend is
    // a reference, so it has to outlive the whole sync.
    const QString productColumn = QStringLiteral("product_id");
    const QList<ProductFormState::JoinTable> &tables = ProductFormState::joinTables();
    for (qsizetype index = 0; index < tables.size(); ++index) {
        const ProductFormState::JoinTable &join = tables[index];
        const QSet<qint64> &selected = sent.*join.ids;
        const QSet<qint64> &original = base.*join.ids;
        // Starts as what was stored and follows each confirmed request. With {2, 3} stored and {1,
        // 2, 5} selected, 3 is removed and 1 and 5 are added. If the insert of 5 fails, this ends
        // as {1, 2}, and 5 is still a difference at the next save.
        QSet<qint64> held = original;
        // The key is the table, a colon and the id, such as "product_tags:7". The loop below and
        // hasUnsettledLinks() take it apart again, so a change of this form has to be made in all
        // three places.
        const auto unsureKey = [&join](qint64 id) { return join.table + QLatin1Char(':') + QString::number(id); };
        // value() gives false for an index past the end of the list, so a table without an entry
        // counts as unread and is left alone. Its old links still go into `held`, which keeps the
        // positions right.
        if (!known.value(index)) {
            outcome->held.append(held);
            if (selected != original)
                outcome->unreadTables.append(join.table);
            continue;
        }
        // A link whose insert lost its answer may be stored: unticked, it is removed like a stored one.
        QSet<qint64> unsure;
        // The colon is part of the prefix, so a table whose name begins with another table's name
        // does not match that one's keys. What follows the colon is the id.
        for (const QString &key : std::as_const(*unsureLinks))
            if (key.startsWith(join.table + QLatin1Char(':')))
                unsure.insert(key.mid(join.table.size() + 1).toLongLong());
        bool failed = false;
        // A doubtful link that is still selected is not removed here; the insert loop looks it up
        // instead. With {3} stored, 8 in doubt and only 3 selected, the one removal sent is for 8.
        for (const qint64 id : sorted((original | unsure) - selected)) {
            try {
                // Both filters are needed: with the product alone, the request would remove the
                // product's links to all the other options in this table too. The returned rows
                // show whether anything was deleted.
                Query removal = backend.from(join.table);
                removal.remove()
                    .eq(productColumn, productId)
                    .eq(join.foreignKeyColumn, id)
                    .returning(join.foreignKeyColumn);
                bool gone = !(co_await removal.execute()).toArray().isEmpty();
                if (!gone) {
                    // Read again: a link gone with its option (or one whose insert
                    // had not landed) is removed; one still stored was refused.
                    // Built before the await: GCC 12 cannot keep a braced list alive across one.
                    const QList<std::pair<QString, qint64>> owner{{productColumn, productId}};
                    const QSet<qint64> ids{id};
                    gone = (co_await FormController::storedLinks(backend, join.table, owner, join.foreignKeyColumn,
                                                                 ids))
                               .isEmpty();
                }
                // Either answer settles the doubt, so the mark goes in both cases. An exception
                // jumps past this line and leaves the mark in place, and the next save then tries
                // the removal again.
                unsureLinks->remove(unsureKey(id));
                if (gone) {
                    held.remove(id);
                } else {
                    // This matters for a doubtful link, which was not in `original`: it has turned
                    // out to be stored. Once it is in `held` it reaches the baseline, and the form
                    // shows its removal as still to be done.
                    held.insert(id);
                    failed = true;
                    FormController::printLine(QStringLiteral("Failed to remove from %1: %2 is still stored")
                                                  .arg(join.table, QString::number(id)));
                }
            } catch (const std::exception &error) {
                // A stored link stays in `held` here, even though the removal may have landed
                // before the answer was lost. The next save then deletes no row, reads the link
                // again, finds it gone and counts that as done.
                failed = true;
                FormController::printLine(QStringLiteral("Failed to remove from %1: %2")
                                              .arg(join.table, FormController::describe(error)));
            }
        }
        for (const qint64 id : sorted(selected - original)) {
            // An earlier insert of this link lost its answer: it may be stored already.
            try {
                // Looking first prevents a second row for the same link when the earlier insert
                // did land. Links without a mark skip this extra read and are inserted at once.
                if (unsureLinks->contains(unsureKey(id))) {
                    // Built before the await: GCC 12 cannot keep a braced list alive across one.
                    const QList<std::pair<QString, qint64>> owner{{productColumn, productId}};
                    const QSet<qint64> ids{id};
                    const QSet<qint64> stored = co_await FormController::storedLinks(backend, join.table, owner,
                                                                                      join.foreignKeyColumn, ids);
                    // The read has answered, so the doubt is over. If the link is not stored, the
                    // insert below follows, and it sets the mark again should its own answer get
                    // lost.
                    unsureLinks->remove(unsureKey(id));
                    if (stored.contains(id)) {
                        held.insert(id);
                        continue;
                    }
                }
                QJsonObject row{{productColumn, productId}, {join.foreignKeyColumn, id}};
                Query insertion = backend.from(join.table);
                insertion.insert(row);
                co_await insertion.executeWithoutResult();
                held.insert(id);
            } catch (const std::exception &error) {
                failed = true;
                // Only a failure after which the request may have reached the server leaves the
                // link in doubt. After any other failure of the insert no mark is set, and the
                // link is simply inserted again at the next save.
                if (const auto *lost = dynamic_cast<const BackendError *>(&error); lost && lost->mayHaveReachedServer())
                    unsureLinks->insert(unsureKey(id));
                FormController::printLine(QStringLiteral("Failed to add to %1: %2")
                                              .arg(join.table, FormController::describe(error)));
            }
        }
        // Appended after both loops and before any error is thrown, so the outcome already
        // describes this table when the caller learns of a failure.
        outcome->held.append(held);
        if (failed)
            outcome->failedTables.append(join.table);
    }
    // A create form says it as what its stored product lacks.
    QStringList problems;
    // Failed and unread tables are told apart because they call for different steps: a failed link
    // can be retried by saving again, while an unread table needs the product to be opened anew.
    // Both messages can occur in one save and are then joined by a space.
    if (!outcome->failedTables.isEmpty())
        problems.append((creating ? QObject::tr("Some in %1 could not be changed.")
                                  : QObject::tr("The product was saved, but some of its links could not be changed "
                                                "(%1). Save again to retry them."))
                            .arg(outcome->failedTables.join(QStringLiteral(", "))));
    if (!outcome->unreadTables.isEmpty())
        problems.append((creating ? QObject::tr("Those in %1 could not be read, and saving them could remove or repeat "
                                                "links the product has.")
                                  : QObject::tr("The product was saved, but not its links in %1: they could not be "
                                                "read, and saving them could remove or repeat links the product has. "
                                                "Open the product again to change them."))
                            .arg(outcome->unreadTables.join(QStringLiteral(", "))));
    // Thrown only after the last table has been dealt with, so one failing table does not keep the
    // others from being written. By then the outcome has an entry for each table, whichever way it
    // went.
    if (!problems.isEmpty())
        throw BackendError(problems.join(QLatin1Char(' ')));
}

// The variants' chip colour, in the light and the dark variant.
QColor indigo()
{
    return Theme::isDark() ? QColor(0x5e, 0x5c, 0xe6) : QColor(0x58, 0x56, 0xd6);
}

} // namespace

// Without a product, the row id and `m_storedSlug` are both empty. The stored slug is kept apart
// from the form's values, so typing in the slug field does not alter it.
ProductFormController::ProductFormController(const Website &website, const std::optional<Product> &product,
                                             const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                             QObject *parent)
    : ContentFormController({QStringLiteral("products"), QStringLiteral("product"), QStringLiteral("product"), {},
                             tr("links")},
                            ProductFormState(idOf(product), website), website, idOf(product), callbacks, environment,
                            parent)
    , m_storedSlug(product ? std::optional<QString>(product->slug) : std::nullopt)
{
}

// Hands back functions rather than running tasks, because a QCoro task starts as soon as its
// function is called. Nothing is requested until the receiver of the list calls a step.
QList<std::function<QCoro::Task<>()>> ProductFormController::dependentLoads()
{
    QList<std::function<QCoro::Task<>()>> steps{[this] { return loadAllOptions(); }};
    // A product that was not stored yet has no links to read, so its form gets the options step
    // alone. The id is copied into the step, which therefore reads the links of the product that
    // was saved when the list was made.
    if (const std::optional<qint64> productId = savedItemId())
        steps.append([this, id = *productId] { return loadProductRelations(id); });
    return steps;
}

// Loads one option list of this website into the list member it is given; the member also settles
// the record type. The strings are taken by value because they are still used after the await.
// Errors end in the catch, so a failed list keeps its earlier content and does not disturb the
// loads running beside it.
template<class Record>
QCoro::Task<void> ProductFormController::loadOptions(QString table, QString orderColumn, QString failurePrefix,
                                                     QList<Record> ProductFormState::*list)
{
    // An answer that comes after a newer load began is that load's to give.
    const std::function<bool()> current = loadStillCurrent();
    try {
        Query query = client().from(table);
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), website().id)
            .order(orderColumn, SortOrder::Ascending);
        const QList<Record> records = co_await query.fetch<Record>();
        if (current())
            update([&records, list](ProductFormState &state) { state.*list = records; });
    } catch (const std::exception &error) {
        printLine(failurePrefix + describe(error));
    }
}

// The six reads are in flight together; each fills its own part when it answers.
QCoro::Task<void> ProductFormController::loadAllOptions()
{
    // Calling a QCoro task function starts it at once, so this line already sends the first
    // request. Writing `co_await loadOptions(...)` here instead would hold each read back until
    // the one before it had answered.
    QCoro::Task<void> tags = loadOptions(QStringLiteral("tags"), QStringLiteral("tag_name"),
                                         QStringLiteral("Failed to load tags: "), &ProductFormState::availableTags);
    QCoro::Task<void> assets = loadOptions(QStringLiteral("assets"), QStringLiteral("title"),
                                           QStringLiteral("Failed to load assets: "), &ProductFormState::availableAssets);
    QCoro::Task<void> variants =
        loadOptions(QStringLiteral("product_variants"), QStringLiteral("title"),
                    QStringLiteral("Failed to load variants: "), &ProductFormState::availableVariants);
    QCoro::Task<void> shipping =
        loadOptions(QStringLiteral("shipping_options"), QStringLiteral("title"),
                    QStringLiteral("Failed to load shipping options: "), &ProductFormState::availableShippingOptions);
    QCoro::Task<void> images = loadSelectedImages();
    QCoro::Task<void> gallery = loadGalleryMedia();
    // These awaits only collect tasks that are already running, so their order does not matter for
    // speed. The step is finished when the slowest of them is.
    co_await tags;
    co_await assets;
    co_await variants;
    co_await shipping;
    co_await images;
    co_await gallery;
}

QCoro::Task<void> ProductFormController::loadSelectedImages()
{
    // The ids are read now, after the row, so they are the reloaded ones.
    QPointer<ProductFormController> self(this);
    co_await loadChosenImage(this, &ProductFormValues::mainImageId, QStringLiteral("Failed to load main image: "),
                             [](ProductFormState &state, const Media &media) { state.setMainImage(media); });
    // The form may be closed while the first image is loading. From then on `this` is gone, and
    // naming it for the second load would touch freed memory.
    if (!self)
        co_return;
    co_await loadChosenImage(this, &ProductFormValues::pageCardImageId,
                             QStringLiteral("Failed to load page card image: "),
                             [](ProductFormState &state, const Media &media) { state.setPageCardImage(media); });
}

// Runs as one of the option loads and again when the gallery picker closes, to take in images
// uploaded there. If the read fails, the list from the last successful read stays in use.
QCoro::Task<void> ProductFormController::loadGalleryMedia()
{
    const std::function<bool()> current = loadStillCurrent();
    try {
        Query query = client().from(QStringLiteral("media"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("website_id"), website().id)
            .order(QStringLiteral("created_at"), SortOrder::Descending);
        const QList<Media> rows = co_await query.fetch<Media>();
        QList<Media> images;
        // The query fetches all of the website's media, and the images are picked out here.
        // copy_if keeps the order of the answer, so the newest still come first.
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(images), &ProductFormState::isImage);
        if (current())
            update([&images](ProductFormState &state) { state.setAvailableGalleryMedia(images); });
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to load gallery media: ") + describe(error));
    }
}

namespace {

template<class Link>
QSet<qint64> linkedIds(const QList<Link> &links, qint64 Link::*key)
{
    // A set, so that two rows linking the same option count as one. Rows for 4, 4 and 9 give {4,
    // 9}.
    QSet<qint64> ids;
    for (const Link &link : links)
        ids.insert(link.*key);
    return ids;
}

} // namespace

// Tells whether a link may be stored that the form does not show. Such a link came from an insert
// whose answer was lost and was then unticked, so the values can equal the baseline while the
// backend still holds it. A doubtful link that is still ticked does not count.
bool ProductFormController::hasUnsettledLinks() const
{
    for (const QString &key : std::as_const(*m_unsureLinks)) {
        // Splits a key at its first colon, as syncJoinTables() put it together: "product_tags:7"
        // gives the table "product_tags" and the id 7. Table names must therefore hold no colon.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            if (join.table == key.left(colon) && !(state().values().*join.ids).contains(key.mid(colon + 1).toLongLong()))
                return true;
    }
    return false;
}

QCoro::Task<void> ProductFormController::loadProductRelations(qint64 productId)
{
    QPointer<ProductFormController> self(this);
    // An older load's answer never replaces the links a newer one read.
    const std::function<bool()> current = loadStillCurrent();
    // One table after another, in the order of the join tables; a failed one leaves its selection as it was.
    const auto read = [this, current, productId]<class Link>(QString table, QString failurePrefix, qint64 Link::*key,
                                                             QSet<qint64> ProductFormValues::*ids) -> QCoro::Task<void> {
        // A coroutine lambda finds its captures in the closure object, not in its own frame.
        // `read` is a local of the surrounding coroutine, and each call is awaited before the
        // next, so the closure outlives the tasks it starts. Keeping such a task beyond this
        // method would break that.
        try {
            Query query = client().from(table);
            query.select(QStringLiteral("*")).eq(QStringLiteral("product_id"), productId);
            const QList<Link> links = co_await query.fetch<Link>();
            if (current())
                update([&](ProductFormState &state) { state.applyLoadedLinks(ids, linkedIds(links, key)); });
        } catch (const std::exception &error) {
            printLine(failurePrefix + describe(error));
            // The selection stays as it was, but the table is marked unread. Its relation field
            // then shows the unread text and offers nothing to add. An outdated load must not set
            // the mark, as a newer one may have read the links well.
            if (current())
                update([ids](ProductFormState &state) { state.markLinksUnread(ids); });
        }
    };
    // The pointer to the link's key member also tells the compiler which record type to fetch. The
    // table name, the key and the selection have to belong together, because nothing here checks
    // that they do.
    co_await read(QStringLiteral("product_tags"), QStringLiteral("Failed to load product tags: "),
                  &ProductTag::tagId, &ProductFormValues::tagIds);
    if (!self)
        co_return;
    co_await read(QStringLiteral("products_assets"), QStringLiteral("Failed to load product assets: "),
                  &ProductAsset::assetId, &ProductFormValues::assetIds);
    if (!self)
        co_return;
    co_await read(QStringLiteral("products_product_variants"), QStringLiteral("Failed to load product variants: "),
                  &ProductProductVariant::variantId, &ProductFormValues::variantIds);
    if (!self)
        co_return;
    co_await read(QStringLiteral("products_shipping_options"),
                  QStringLiteral("Failed to load product shipping options: "),
                  &ProductShippingOption::shippingOptionId, &ProductFormValues::shippingOptionIds);
}

// Reads only the key columns, and collects all the tables before changing anything. Unlike
// loadProductRelations(), it catches no error: a failed read goes to the caller, and the selection
// is then still untouched.
QCoro::Task<void> ProductFormController::readLinksAgain()
{
    const std::optional<qint64> productId = savedItemId();
    if (!productId)
        co_return;
    QPointer<ProductFormController> self(this);
    // Fetched once before the first await. The loop goes on without asking whether the form still
    // exists, so it must not call a member such as client() again.
    BackendClient &backend = client();
    QList<QSet<qint64>> linked;
    for (const ProductFormState::JoinTable &join : ProductFormState::joinTables()) {
        Query query = backend.from(join.table);
        query.select(join.foreignKeyColumn).eq(QStringLiteral("product_id"), *productId);
        const QJsonValue rows = co_await query.execute();
        QSet<qint64> ids;
        for (const QJsonValue &row : rows.toArray())
            ids.insert(row.toObject().value(join.foreignKeyColumn).toInteger());
        linked.append(ids);
    }
    // The loop needed only locals, so this is the first place where the controller itself has to
    // be alive. If the form was closed meanwhile, the answers are dropped.
    if (!self)
        co_return;
    // All tables are applied in a single update, so the widgets are not refreshed with some links
    // new and others old. `linked` was filled in the order of joinTables(), which is why the index
    // pairs them.
    update([&linked](ProductFormState &state) {
        const QList<ProductFormState::JoinTable> &tables = ProductFormState::joinTables();
        for (qsizetype i = 0; i < tables.size(); ++i)
            state.applyLoadedLinks(tables[i].ids, linked[i]);
    });
}

// Makes the form count no link as known to be stored. The relation fields then show their unread
// texts and offer no additions, until a later read fills the links in again.
void ProductFormController::forgetStoredLinks()
{
    update([](ProductFormState &state) {
        // Starts from the baseline and not from the current values. Passing the current values to
        // markSaved() would record unsaved edits in the other fields as if they were stored.
        ProductFormValues stored = state.baseline();
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            (stored.*join.ids).clear();
        state.markSaved(stored);
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            state.markLinksUnread(join.ids);
    });
}

bool ProductFormController::hasUnreadLinks() const
{
    // One unread table is enough for a true answer, even if the other tables were read.
    const QList<ProductFormState::JoinTable> &tables = ProductFormState::joinTables();
    return std::ranges::any_of(tables, [this](const auto &join) { return state().linksUnread(join.ids); });
}

// Collects all that a save needs into one job, so that the writes depend on nothing the user does
// while they run. The row's bodies are built here. The links follow in afterWrite, because a new
// product has no id to link to before its row is written.
FormController::SaveJob ProductFormController::prepareSave(const QDateTime &)
{
    // A copy, taken once. The bodies, the links and the later baseline all come from it, so an
    // edit made during the save is not taken for a stored one.
    const ProductFormValues sent = state().values();
    // What the join tables held when the save started: the last load or save,
    // empty for a product still to be inserted.
    ProductFormValues base = state().baseline();
    // With an empty base, the difference formed in syncJoinTables() is the whole selection, so
    // each chosen link of a new product is inserted and nothing is removed.
    if (!savedItemId()) {
        for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
            (base.*join.ids).clear();
    }
    SaveJob job = saveJobFor(sent);
    job.insertBody = encodeRecord(ProductFormState::insertPayload(sent, website().id));
    job.updateBody = encodeRecord(ProductFormState::updatePayload(sent));
    // A key that is not in the body is not sent, so the update leaves that column as the backend
    // has it. The insert body keeps all of its keys.
    for (const QString &key : state().keysToKeep(sent))
        job.updateBody.remove(key);

    // Recorded at the start, in the order of joinTables(), like the values. A load that ends while
    // the save is running cannot change which tables this save writes.
    QList<bool> known;
    for (const ProductFormState::JoinTable &join : ProductFormState::joinTables())
        known.append(state().linksKnown(join.ids));
    // Shared by the two functions below: the sync fills it, and markPartlySaved reads it after the
    // sync has thrown. An exception could not carry these sets, as it holds only the message.
    auto outcome = std::make_shared<JoinSyncOutcome>();
    // Captures neither `this` nor a pointer to the form, so the sync can finish its requests after
    // the form has been closed. The set of doubtful links is shared and not copied, so marks set
    // by this save are there for the next one.
    job.afterWrite = [sent, base, known, outcome, unsure = m_unsureLinks,
                      creating = isCreating()](BackendClient &backend, qint64 id) {
        return syncJoinTables(backend, id, sent, base, known, outcome, unsure, creating);
    };
    // The row went through but some links did not: the row's values and the
    // links that did change become the baseline; the failed ones still show as changes.
    QPointer<ProductFormController> self(this);
    job.markPartlySaved = [this, self, sent, outcome] {
        if (!self)
            return;
        // The sent values count as stored, except for the link sets, which are taken from the
        // outcome. If tags {1, 2, 5} were sent and 5 failed, the baseline gets {1, 2}, and the
        // form still shows 5 as unsaved.
        ProductFormValues stored = sent;
        const QList<ProductFormState::JoinTable> &tables = ProductFormState::joinTables();
        // Bounded by both lists, so that an outcome with fewer entries than there are tables is
        // not read past its end.
        for (qsizetype i = 0; i < tables.size() && i < outcome->held.size(); ++i)
            stored.*tables[i].ids = outcome->held[i];
        mutableState().markSaved(stored);
    };
    return job;
}

// The controller is made here and passed to the base class, so formController() gives back that
// same object and the static_cast to the product type holds. `m_controller` is only a typed
// pointer to it.
ProductFormView::ProductFormView(const Website &website, const std::optional<Product> &product,
                                 const FormCallbacks &callbacks, const ViewEnvironment &environment, QWidget *parent)
    : ContentFormView(new ProductFormController(website, product, callbacks, environment),
                      {QStringLiteral("productFormView"), QStringLiteral("bag"), Theme::green(), tr("New Product"),
                       tr("Edit Product"), tr("Delete Product"),
                       tr("Are you sure you want to delete this product? This action cannot be undone."), true},
                      parent)
    , m_controller(static_cast<ProductFormController *>(formController()))
{
    // Without a page URL the header bar gets none. This is asked once, while the form is being
    // built.
    if (const std::optional<QUrl> url = m_controller->productPageURL())
        headerBar()->setViewOnWebsiteURL(*url);
    // The order of these calls is the order on the page, and it is also the order in which Tab
    // moves, since that follows the creation of the widgets. finishLayout() comes last, when all
    // the sections exist.
    addTitleSection();
    addPricingSection();
    addMediaSection();
    addGallerySection();
    addDescriptionSection();
    addRelatedSections();
    addExternalStoreSection();
    addAvailabilitySection();
    addSeoSection();
    addMarketingSection();
    addInventorySection();
    addPublishingSection();
    finishLayout();
}

// Reads the title from the state, so it follows typing that has not been saved. Only a fully empty
// title is replaced by "Untitled"; one made of spaces is shown as it is.
QString ProductFormView::subtitle() const
{
    const QString title = m_controller->state().values().title;
    return title.isEmpty() ? tr("Untitled") : title;
}

// One line edit for any text member of the values, chosen by a member pointer. The setter writes
// the text as typed, so fields that need more than plain storing, such as the title, do their own
// binding.
QLineEdit *ProductFormView::textField(const QString &objectName, QString ProductFormValues::*member)
{
    ProductFormController *form = m_controller;
    auto *field = FormWidgets::lineEdit(objectName, page());
    bind(field, [form, member] { return form->state().values().*member; }, [form, member](const QString &text) {
        form->update([&](ProductFormState &state) { state.editableValues().*member = text; });
    });
    return field;
}

void ProductFormView::addTitleSection()
{
    ProductFormController *form = m_controller;
    // The title goes through setTitle() and not straight into the values as the slug does, which
    // lets the state act on a new title. Using textField() here would bypass that.
    auto *title = FormWidgets::lineEdit(QStringLiteral("titleField"), page());
    bind(title, [form] { return form->state().values().title; },
         [form](const QString &text) { form->update([&text](ProductFormState &state) { state.setTitle(text); }); });
    auto *slug = new SlugField(page());
    bind(slug, [form] { return form->state().values().slug; }, [form](const QString &text) {
        form->update([&text](ProductFormState &state) { state.editableValues().slug = text; });
    });
    addSection({}, {new FormField(tr("Title"), true, title, std::nullopt, page()),
                    new FormField(tr("Slug"), true, slug,
                                  tr("URL-friendly version of the title. Auto-generated but can be customized."),
                                  page())});
}

void ProductFormView::addPricingSection()
{
    ProductFormController *form = m_controller;
    QList<QWidget *> fields;
    // Where the website does not use this field, no control is built and the stored product type
    // stays in the values unchanged.
    if (form->sections().productType) {
        auto *type = new SegmentedControl({{tr("Digital"), QStringLiteral("digital")},
                                           {tr("Physical"), QStringLiteral("physical")}},
                                          page());
        type->setObjectName(QStringLiteral("productTypePicker"));
        bind(type, [form] { return form->state().values().productType; }, [form](const QString &value) {
            form->update([&value](ProductFormState &state) { state.editableValues().productType = value; });
        });
        fields.append(new FormField(tr("Product Type"), true, type, std::nullopt, page()));
    }

    auto *currency = new QComboBox(page());
    currency->setObjectName(QStringLiteral("currencyPicker"));
    for (const auto &[label, code] : ProductFormState::currencyOptions())
        currency->addItem(label, code);
    currency->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // activated is sent only when the user picks a row, not when code sets the index. The
    // refresher below can therefore move the menu without writing anything back to the state;
    // currentIndexChanged would fire for both.
    connect(currency, &QComboBox::activated, this, [this, form, currency](int row) {
        if (!acceptsEdits())
            return;
        const QString code = currency->itemData(row).toString();
        form->update([&code](ProductFormState &state) { state.editableValues().priceCurrency = code; });
    });
    // A stored code the menu does not list shows no row and stays as it is.
    addRefresher([form, currency] {
        // findData() gives -1 for a code that is not in the list, and setting index -1 leaves the
        // menu without a chosen row. Since that writes nothing, the stored code survives a save.
        const int row = currency->findData(form->state().values().priceCurrency);
        if (currency->currentIndex() != row)
            currency->setCurrentIndex(row);
    });
    fields.append(new FormField(tr("Currency"), false, currency, std::nullopt, page()));

    // The price is edited as text and not as a number. An entry that cannot be read therefore
    // stays in the field, with the message below it, instead of being dropped or turned into zero.
    auto *price = textField(QStringLiteral("priceField"), &ProductFormValues::priceAmountText);
    QLabel *priceMessage = FormWidgets::fieldMessage(
        QStringLiteral("priceMessage"), tr("Please enter a number such as 12.50, or leave it empty"), page());
    addRefresher([form, priceMessage] { priceMessage->setVisible(!form->state().isPriceValid()); });
    fields.append(new FormField(tr("Price"), false, FormWidgets::withMessage(price, priceMessage, page()),
                                tr("Leave empty for free products"), page()));
    addSection(tr("Pricing"), fields, QStringLiteral("pricingSection"));
}

void ProductFormView::addMediaSection()
{
    ProductFormController *form = m_controller;
    // The id and the image are read by separate functions because they arrive at different times:
    // the id comes with the product, while the image itself is fetched afterwards by
    // loadSelectedImages().
    auto *mainImage = new ImageField(tr("Image"), QStringLiteral("mainImagePreview"), page());
    mainImage->setObjectName(QStringLiteral("mainImageField"));
    bind(mainImage, [form] { return form->state().values().mainImageId; }, [form] { return form->state().mainImage(); },
         [form](const std::optional<Media> &media) {
             form->update([&media](ProductFormState &state) { state.applyPickedMainImage(media); });
         });
    QList<QWidget *> fields{
        new FormField(tr("Main Image"), false, mainImage, tr("Select an image from the media library"), page())};
    if (form->sections().pageCardImage) {
        auto *card = new ImageField(tr("Image"), QStringLiteral("pageCardImagePreview"), page());
        card->setObjectName(QStringLiteral("pageCardImageField"));
        bind(card, [form] { return form->state().values().pageCardImageId; },
             [form] { return form->state().pageCardImage(); },
             [form](const std::optional<Media> &media) {
                 form->update([&media](ProductFormState &state) { state.applyPickedPageCardImage(media); });
             });
        fields.append(new FormField(tr("Page Card Image"), false, card, tr("Alternative image for page cards"),
                                    page()));
    }
    addSection(tr("Media"), fields, QStringLiteral("mediaSection"));
}

void ProductFormView::addGallerySection()
{
    // With no gallery section, `m_gallery` is not set here, so other code must not count on it
    // being there.
    if (!m_controller->sections().gallery)
        return;
    ProductFormController *form = m_controller;
    m_gallery = new ProductGalleryField(page());
    ProductGalleryList *list = m_gallery->list();
    // The signal carries media ids and not row numbers, so the move is worked out on the state's
    // own list. The new order comes back to the widget through the refresher below.
    connect(list, &ProductGalleryList::moveRequested, this, [this, form](qint64 dragged, qint64 target) {
        if (!acceptsEdits())
            return;
        form->update([dragged, target](ProductFormState &state) {
            state.editableValues().galleryImageIds =
                ProductFormState::movedGallery(state.values().galleryImageIds, dragged, target);
        });
    });
    connect(list, &ProductGalleryList::removeRequested, this, [this, form](qint64 id) {
        if (acceptsEdits())
            form->update([id](ProductFormState &state) { state.removeGalleryImage(id); });
    });
    connect(m_gallery, &ProductGalleryField::addImagesClicked, this, &ProductFormView::openGalleryPicker);
    ProductGalleryField *gallery = m_gallery;
    addRefresher([form, gallery] { gallery->setItems(form->state().orderedGalleryItems()); });
    addSection(tr("Image Gallery"), {gallery}, QStringLiteral("gallerySection"));
}

// The picker starts with the images chosen so far, and its answer replaces the whole list instead
// of being added to it. It works through a guarded pointer because the form may be gone when the
// sheet answers.
void ProductFormView::openGalleryPicker()
{
    ProductFormController *form = m_controller;
    const QPointer<ProductFormView> self(this);
    DialogSheet *sheet = MediaMultiPickerView::present(
        this, form->website(), form->state().values().galleryImageIds, [self](QList<qint64> ids) {
            if (self)
                self->m_controller->update(
                    [&ids](ProductFormState &state) { state.editableValues().galleryImageIds = ids; });
        });
    // However the sheet closes, images uploaded from inside it become known to the gallery.
    connect(sheet, &QDialog::finished, this, [self] {
        // The returned task is dropped on purpose: it has already started, and it catches and
        // prints its own errors. The chosen ids are not touched, only the images known to the
        // gallery.
        if (self)
            self->m_controller->loadGalleryMedia();
    });
}

void ProductFormView::addDescriptionSection()
{
    ProductFormController *form = m_controller;
    auto *shortDescription = new GrowingTextEdit(2, 4, page());
    shortDescription->setObjectName(QStringLiteral("shortDescriptionField"));
    StyledTextFieldModifier::apply(shortDescription);
    bind(shortDescription, [form] { return form->state().values().shortDescription; }, [form](const QString &text) {
        form->update([&text](ProductFormState &state) { state.editableValues().shortDescription = text; });
    });
    // This editor takes its label and help text itself, so it goes into the section directly. A
    // FormField around it would show the label twice.
    auto *description = new MarkdownEditorField(
        tr("Description"), false, tr("Full product description. Supports Markdown formatting."), page());
    description->setObjectName(QStringLiteral("descriptionField"));
    bind(description, [form] { return form->state().values().productDescription; }, [form](const QString &text) {
        form->update([&text](ProductFormState &state) { state.editableValues().productDescription = text; });
    });
    addSection(tr("Description"),
               {new FormField(tr("Short Description"), false, shortDescription,
                              tr("Brief summary shown in product listings"), page()),
                description},
               QStringLiteral("descriptionSection"));
}

// Builds the chips field used for assets, variants, shipping options and tags. The chosen ids live
// only in the state, under the member given as `ids`, and each change passes through it. `items`
// is a function because the option lists arrive after the form is built and their texts can change
// with the currency.
ChipsField *ProductFormView::relationField(const QString &stem, const QString &emptyText, const QString &unreadText,
                                           const QString &addLabel, const QColor &colour,
                                           QSet<qint64> ProductFormValues::*ids,
                                           std::function<QList<RelationItem>()> items)
{
    ProductFormController *form = m_controller;
    auto *field = new ChipsField({stem, emptyText, addLabel, colour, 0.12},
                                 [form, ids, items] {
                                     QList<ChipsField::Entry> entries;
                                     for (const RelationItem &item : items())
                                         if (!(form->state().values().*ids).contains(item.id))
                                             entries.append({item.id, item.menuText});
                                     return entries;
                                 },
                                 page());
    // The id goes into a set, so adding one that is already chosen changes nothing. The chip
    // appears when the refresher below runs, not here.
    connect(field, &ChipsField::added, this, [this, form, ids](qint64 id) {
        if (acceptsEdits())
            form->update([ids, id](ProductFormState &state) { (state.editableValues().*ids).insert(id); });
    });
    connect(field, &ChipsField::removed, this, [this, form, ids](qint64 id) {
        if (acceptsEdits())
            form->update([ids, id](ProductFormState &state) { (state.editableValues().*ids).remove(id); });
    });
    addRefresher([form, field, ids, items, emptyText, unreadText] {
        const QSet<qint64> &chosen = form->state().values().*ids;
        QList<ChipsField::Chip> chips;
        // Turns true when at least one option is not chosen yet. With options 1, 2 and 3 and {2,
        // 9} chosen, 2 gets a chip and 1 and 3 make the field addable. The unknown 9 gets no chip,
        // but it stays selected and is saved.
        bool addable = false;
        for (const RelationItem &item : items()) {
            if (chosen.contains(item.id))
                chips.append({item.id, item.text, item.detail});
            else
                addable = true;
        }
        // Nothing is offered while the product's links could not be read: they could not be saved.
        const bool unread = form->state().linksUnread(ids);
        field->setEmptyText(unread ? unreadText : emptyText);
        // Chosen ids the lists do not hold get no chip and hide the empty text all the same.
        field->setChips(chips, false, chosen.isEmpty(), addable && !unread, addable);
    });
    return field;
}

void ProductFormView::addRelatedSections()
{
    ProductFormController *form = m_controller;
    // Taken once, so the assets, variants and tags sections are fixed when the form is built.
    // Shipping depends on a choice within the form and is asked again at each refresh instead.
    const ProductFormState::Sections sections = form->sections();
    if (sections.assets) {
        auto *assets = relationField(QStringLiteral("asset"), tr("No assets attached"),
                                     tr("The assets could not be read"), tr("Attach Asset"),
                                     Theme::blue(), &ProductFormValues::assetIds, [form] {
                                         QList<RelationItem> items;
                                         for (const Asset &asset : form->state().availableAssets)
                                             items.append({asset.id, asset.title, {}, asset.title});
                                         return items;
                                     });
        addSection(tr("Assets"), {assets}, QStringLiteral("assetsSection"));
    }
    if (sections.variants) {
        auto *variants = relationField(
            QStringLiteral("variant"), tr("No variants selected"), tr("The variants could not be read"),
            tr("Add Variant"), indigo(),
            &ProductFormValues::variantIds, [form] {
                QList<RelationItem> items;
                // Read on each call, so picking another currency changes the price texts of the
                // chips and of the menu at the next refresh.
                const QString currency = form->state().values().priceCurrency;
                for (const ProductVariant &variant : form->state().availableVariants) {
                    // With a price that formats as $5.00, the variant "Large" gets the chip detail
                    // "($5.00)" and the menu text "Large ($5.00)". Without a price of its own the
                    // detail is empty and the menu says "Large (uses product price)".
                    const std::optional<QString> price = variant.formattedPrice(currency);
                    items.append({variant.id, variant.title,
                                  price ? QStringLiteral("(%1)").arg(*price) : QString(),
                                  price ? QStringLiteral("%1 (%2)").arg(variant.title, *price)
                                        : tr("%1 (uses product price)").arg(variant.title)});
                }
                return items;
            });
        auto *requireVariant = new QCheckBox(page());
        requireVariant->setObjectName(QStringLiteral("mustSelectVariantToggle"));
        bind(requireVariant, [form] { return form->state().values().mustSelectVariant; }, [form](bool on) {
            form->update([on](ProductFormState &state) { state.editableValues().mustSelectVariant = on; });
        });
        auto *requireRow = new FormField(tr("Require Variant Selection"), false, requireVariant,
                                         tr("Customers must select a variant before purchasing"), page());
        requireRow->setObjectName(QStringLiteral("mustSelectVariantField"));
        // The switch makes sense only with at least one chosen variant. Removing the last variant
        // hides the row but does not reset the switch, so its value returns with the next variant
        // added.
        addRefresher([form, requireRow] { requireRow->setVisible(!form->state().values().variantIds.isEmpty()); });
        addSection(tr("Variants"), {variants, requireRow}, QStringLiteral("variantsSection"));
    }
    // Shown for physical products only; a hidden section keeps its choices, and they are saved.
    auto *shipping = relationField(QStringLiteral("shippingOption"), tr("No shipping options selected"),
                                   tr("The shipping options could not be read"), tr("Add Shipping Option"), Theme::orange(), &ProductFormValues::shippingOptionIds,
                                   [form] {
                                       QList<RelationItem> items;
                                       const QString currency = form->state().values().priceCurrency;
                                       for (const ShippingOption &option : form->state().availableShippingOptions) {
                                           const QString price = option.formattedPrice(currency);
                                           items.append({option.id, option.title, QStringLiteral("(%1)").arg(price),
                                                         QStringLiteral("%1 (%2)").arg(option.title, price)});
                                       }
                                       return items;
                                   });
    // Built in any case and then shown or hidden, since the product type can change while the form
    // is open. Leaving it out for a digital product would give no section to show after a switch
    // to physical.
    QWidget *shippingSection = addSection(tr("Shipping"), {shipping}, QStringLiteral("shippingSection"));
    addRefresher([form, shippingSection] { shippingSection->setVisible(form->sections().shipping); });

    if (sections.tags) {
        auto *tags = relationField(QStringLiteral("tag"), tr("No tags selected"), tr("The tags could not be read"),
                                   tr("Add Tag"), Theme::blue(),
                                   &ProductFormValues::tagIds, [form] {
                                       QList<RelationItem> items;
                                       for (const Tag &tag : form->state().availableTags)
                                           items.append({tag.id, tag.tagName, {}, tag.tagName});
                                       return items;
                                   });
        addSection(tr("Tags"), {tags}, QStringLiteral("tagsSection"));
    }
}

void ProductFormView::addExternalStoreSection()
{
    // Without the section no widgets are made, but the values stay in the state as they were
    // loaded. The same holds for the marketing and inventory sections.
    if (!m_controller->sections().externalStore)
        return;
    addSection(tr("External Store"),
               {new FormField(tr("Store Name"), false,
                              textField(QStringLiteral("externalStoreNameField"), &ProductFormValues::externalStoreName),
                              tr("Name of the external store (e.g., Amazon, Etsy)"), page()),
                new FormField(tr("Store Link"), false,
                              textField(QStringLiteral("externalStoreLinkField"), &ProductFormValues::externalStoreLink),
                              tr("URL to the product on the external store"), page()),
                new FormField(tr("External Store Currency"), false,
                              textField(QStringLiteral("externalStoreCurrencyField"),
                                        &ProductFormValues::externalStorePriceCurrency),
                              std::nullopt, page()),
                new FormField(tr("External Store Price"), false,
                              textField(QStringLiteral("externalStorePriceField"),
                                        &ProductFormValues::externalStorePriceAmount),
                              std::nullopt, page())},
               QStringLiteral("externalStoreSection"));
}

// Shows a date that may be missing. The row holds the picker, a clear button and an add button,
// and the refresher at the end shows either the first two or the last one, depending on whether
// the state has a value. The handlers change only the state and leave the visibility to the
// refresher.
QWidget *ProductFormView::optionalDateField(const QString &name, const QString &label, const QString &addLabel,
                                            std::optional<QDateTime> ProductFormValues::*member)
{
    ProductFormController *form = m_controller;
    auto *field = new QWidget(page());
    field->setObjectName(name + QStringLiteral("Field"));
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    // The day only: the time held in the value is kept but not shown.
    auto *picker = new QDateEdit(field);
    picker->setObjectName(name + QStringLiteral("Picker"));
    picker->setCalendarPopup(true);
    DateTimePicker::useFieldFormat(picker, false);
    // The field's label names the row around it; screen readers meet the picker and the symbol alone.
    picker->setAccessibleName(label);
    DateTyping::install(picker);
    auto *clear = new QPushButton(Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::secondaryText()),
                                  QString(), field);
    // The object names are derived from `name`, which must not be empty because front() needs a
    // first character. "startDate" gives startDateField, startDatePicker, clearStartDateButton and
    // addStartDateButton.
    clear->setObjectName(QStringLiteral("clear") + name.front().toUpper() + name.mid(1) + QStringLiteral("Button"));
    clear->setFlat(true);
    clear->setAccessibleName(tr("Remove %1").arg(label));
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus.circle")), addLabel, field);
    add->setObjectName(QStringLiteral("add") + name.front().toUpper() + name.mid(1) + QStringLiteral("Button"));
    row->addWidget(picker);
    row->addWidget(clear);
    row->addWidget(add);
    row->addStretch(1);
    // Only the day is replaced: 5 May 14:20 with 9 May picked becomes 9 May 14:20. The picker
    // holds some date even while it is hidden, so a missing value is left missing here and only
    // the add button can create one.
    connect(picker, &QDateEdit::dateChanged, this, [this, form, member](const QDate &day) {
        if (!acceptsEdits())
            return;
        form->update([&](ProductFormState &state) {
            std::optional<QDateTime> &value = state.editableValues().*member;
            if (value)
                value = onDay(*value, day);
        });
    });
    // The click makes its own button disappear, and the keyboard focus would go with it. The
    // change is therefore run by a helper that is also given the widget taking the button's place.
    // The new value is the present moment, including its time.
    connect(add, &QPushButton::clicked, this, [this, form, member, add, picker] {
        if (acceptsEdits())
            FormWidgets::swapKeepingKeyboard(add, picker, [form, member] {
                form->update([member](ProductFormState &state) {
                    state.editableValues().*member = QDateTime::currentDateTime();
                });
            });
    });
    connect(clear, &QPushButton::clicked, this, [this, form, member, clear, add] {
        if (acceptsEdits())
            FormWidgets::swapKeepingKeyboard(clear, add, [form, member] {
                form->update([member](ProductFormState &state) { state.editableValues().*member = std::nullopt; });
            });
    });
    addRefresher([form, member, picker, clear, add] {
        const std::optional<QDateTime> value = form->state().values().*member;
        picker->setVisible(value.has_value());
        clear->setVisible(value.has_value());
        add->setVisible(!value);
        // Compared in local time, as the picker shows it: 23:30 UTC on 1 May is already 2 May two
        // hours east. The date is set only when it differs, so a refresh does not disturb what is
        // being typed in the picker.
        if (value && picker->date() != value->toLocalTime().date())
            picker->setDate(value->toLocalTime().date());
    });
    return field;
}

void ProductFormView::addAvailabilitySection()
{
    ProductFormController *form = m_controller;
    QWidget *section = addSection(
        tr("Availability"),
        {new FormField(tr("Start Date"), false,
                       optionalDateField(QStringLiteral("startDate"), tr("Start Date"), tr("Add Start Date"),
                                         &ProductFormValues::startDate),
                       tr("When the product becomes available"), page()),
         new FormField(tr("End Date"), false,
                       optionalDateField(QStringLiteral("endDate"), tr("End Date"), tr("Add End Date"),
                                         &ProductFormValues::endDate),
                       tr("When the product is no longer available"), page())},
        QStringLiteral("availabilitySection"));
    // Asked again at each refresh, so the section can come and go while the form is open. Hiding
    // it does not clear the two dates.
    addRefresher([form, section] { section->setVisible(form->sections().availability); });
}

void ProductFormView::addSeoSection()
{
    ProductFormController *form = m_controller;
    // Made in the order they show: Tab follows the order widgets are made in.
    QLineEdit *metaTitle = textField(QStringLiteral("metaTitleField"), &ProductFormValues::metaTitle);
    // The title field above is made as a separate step for the sake of this order. Made inside the
    // addSection() call, as the external store fields are, it would come after this widget and Tab
    // would reach the description first.
    auto *metaDescription = new GrowingTextEdit(2, 4, page());
    metaDescription->setObjectName(QStringLiteral("metaDescriptionField"));
    StyledTextFieldModifier::apply(metaDescription);
    bind(metaDescription, [form] { return form->state().values().metaDescription; }, [form](const QString &text) {
        form->update([&text](ProductFormState &state) { state.editableValues().metaDescription = text; });
    });
    addSection(tr("SEO"),
               {new FormField(tr("Meta Title"), false, metaTitle, tr("SEO title for search engines"), page()),
                new FormField(tr("Meta Description"), false, metaDescription,
                              tr("SEO description for search engines"), page())},
               QStringLiteral("seoSection"));
}

void ProductFormView::addMarketingSection()
{
    if (!m_controller->sections().marketing)
        return;
    addSection(tr("Marketing"),
               {new FormField(tr("ActiveCampaign Tags"), false,
                              textField(QStringLiteral("activecampaignTagsField"),
                                        &ProductFormValues::activecampaignTags),
                              tr("Comma-separated list of tag IDs"), page())},
               QStringLiteral("marketingSection"));
}

void ProductFormView::addInventorySection()
{
    if (!m_controller->sections().inventory)
        return;
    ProductFormController *form = m_controller;
    auto *stock = textField(QStringLiteral("stockField"), &ProductFormValues::stockText);
    stock->setPlaceholderText(tr("Unlimited"));
    stock->setClearButtonEnabled(true);
    stock->setFixedWidth(120);
    // The clear button empties the field without a key press.
    connect(stock, &QLineEdit::textChanged, this, [this, form](const QString &text) {
        // Acts only when the field is empty and the state is not, so it does nothing when ordinary
        // typing or a refresh has already brought the two in line. Without it, the clear button
        // could leave the old number in the state to be saved.
        if (acceptsEdits() && text.isEmpty() && !form->state().values().stockText.isEmpty())
            form->update([](ProductFormState &state) { state.editableValues().stockText.clear(); });
    });
    QLabel *stockMessage = FormWidgets::fieldMessage(
        QStringLiteral("stockMessage"), tr("Please enter a whole number, or leave it empty"), page());
    // The stock is kept as text, like the price, so a wrong entry stays visible together with its
    // message. The message follows the state's own check, not one made in the field.
    addRefresher([form, stockMessage] { stockMessage->setVisible(!form->state().isStockValid()); });
    addSection(tr("Inventory"),
               {new FormField(tr("Stock Quantity"), false, FormWidgets::withMessage(stock, stockMessage, page()),
                              tr("Leave empty for unlimited stock. When variants are used, manage stock on each "
                                 "variant instead."),
                              page())},
               QStringLiteral("inventorySection"));
}

void ProductFormView::addPublishingSection()
{
    ProductFormController *form = m_controller;
    // The publish date is always present, unlike the start and end dates, so it has no add or
    // clear button, and its picker edits the time as well as the day.
    auto *publishDate = DateTimePicker::forForm(QStringLiteral("publishDatePicker"), page());
    bind(publishDate, [form] { return form->state().values().publishDate; }, [form](const QDateTime &moment) {
        form->update([&moment](ProductFormState &state) { state.editableValues().publishDate = moment; });
    });
    auto *draft = new QCheckBox(page());
    draft->setObjectName(QStringLiteral("draftToggle"));
    bind(draft, [form] { return form->state().values().isDraft; },
         [form](bool on) { form->update([on](ProductFormState &state) { state.editableValues().isDraft = on; }); });
    addSection(tr("Publishing"),
               {new FormField(tr("Publish Date & Time"), true, publishDate,
                              tr("The date and time this product is published"), page()),
                new FormField(tr("Draft"), false, draft, tr("Mark this product as a draft (not published)"), page())},
               QStringLiteral("publishingSection"));
}
