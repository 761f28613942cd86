// The product variant and shipping option sections against the local backend:
// what their forms write (nulls for what was emptied, nothing for a price that
// does not convert), the rules of the shared form layer for both, their lists
// (title order, rows, search, refresh by id), the guard in front of a fresh
// create form, and pictures of both screens in the light and the dark palette.
#include "components/form/FormHeaderBar.h"
#include "components/form/SaveState.h"
#include "services/UnsavedChangesManager.h"
#include "components/list/TextRow.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "views/options/OptionFormViews.h"
#include "views/options/OptionListViews.h"
#include "views/options/OptionSplitViews.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace SectionTestHelpers;

namespace {

// Both the id of the website the forms and lists are opened for and the website_id used to filter
// stored rows in titleOnlyVariantStoresNulls.
constexpr qint64 bakery = 1;

// Flattens a drawn row into one list, badges first and then the lines in order, so a single
// comparison checks both texts and order. The brackets keep a badge apart from a line: a "Sold
// out" badge becomes "[Sold out]".
QStringList lineTexts(const TextRow &row)
{
    QStringList texts;
    for (const TextRow::BadgeItem &badge : row.badges)
        texts.append(QStringLiteral("[%1]").arg(badge.text));
    for (const TextRow::Line &line : row.lines)
        texts.append(line.text);
    return texts;
}

} // namespace

// Most rules are checked once per section: a data row names the section and its table, and the
// helpers below turn the name into the right controller. The tests count on the same starting rows
// each time. One clears the stock of variant 1, for example, while a later one expects it to read
// "12 in stock".
class OptionSectionsTest : public SignedInTest
{
    Q_OBJECT


    Website bakeryWebsite() const { return fixture->website(bakery); }

    // Builds the edit controller for one row behind the common base type. Any section name other
    // than "variant" gives a shipping option form. Only the id is handed over, so a test calls
    // appear() and waits for the load before it relies on the fields.
    std::unique_ptr<FormController> editForm(const QString &section, qint64 id, const FormCallbacks &callbacks = {})
    {
        if (section == QLatin1String("variant"))
            return std::make_unique<ProductVariantFormController>(bakeryWebsite(), stub<ProductVariant>(id),
                                                                  callbacks, fixture->environment());
        return std::make_unique<ShippingOptionFormController>(bakeryWebsite(), stub<ShippingOption>(id), callbacks,
                                                              fixture->environment());
    }

    // Edits the description through the controller's own update(), since the state types of the
    // two sections are unrelated to the base class the tests hold.
    static void setDescription(FormController &form, const QString &text)
    {
        // The dynamic_cast decides the type. The static_cast in the other branch is unchecked and
        // holds only while these two controllers are the only ones passed in.
        if (auto *variant = dynamic_cast<ProductVariantFormController *>(&form))
            variant->update([&text](ProductVariantFormState &state) { state.editableValues().description = text; });
        else
            static_cast<ShippingOptionFormController &>(form).update(
                [&text](ShippingOptionFormState &state) { state.editableValues().description = text; });
    }

private slots:
    // Shared rows for the tests that run once per section; their own _data slots just call this
    // one. Qt Test does not run a slot ending in _data as a test, so no matching sections() is
    // needed. The table name serves both for request paths and for reading stored rows.
    void sections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("table");
        QTest::newRow("variant") << "variant" << "product_variants";
        QTest::newRow("shipping option") << "shipping option" << "shipping_options";
    }

    // Each form's header tile: its symbol in its colour (indigo for a variant,
    // orange for a shipping option), in either palette.
    void headerTileSymbolAndColour_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("variant, light") << "variant" << false << "square.stack.3d.up" << QColor(0x58, 0x56, 0xd6);
        QTest::newRow("variant, dark") << "variant" << true << "square.stack.3d.up" << QColor(0x5e, 0x5c, 0xe6);
        QTest::newRow("shipping option, light") << "shipping option" << false << "shippingbox" << QColor(0xff, 0x95, 0x00);
        QTest::newRow("shipping option, dark") << "shipping option" << true << "shippingbox" << QColor(0xff, 0x9f, 0x0a);
    }

    // Shows an empty create form, compares the icon name, then grabs the tile and sorts its pixels
    // by colour, which also catches a right symbol painted in the wrong tint.
    void headerTileSymbolAndColour()
    {
        QFETCH(QString, section);
        QFETCH(bool, dark);
        QFETCH(QString, symbol);
        QFETCH(QColor, colour);
        // Set up before the view so that the view is built and painted under it, and declared
        // first so that it is destroyed after the view.
        const PaletteScope palette(dark);
        std::unique_ptr<ContentFormView> view;
        if (section == QLatin1String("variant"))
            view = std::make_unique<ProductVariantFormView>(bakeryWebsite(), std::nullopt, FormCallbacks{},
                                                            fixture->environment());
        else
            view = std::make_unique<ShippingOptionFormView>(bakeryWebsite(), std::nullopt, FormCallbacks{},
                                                            fixture->environment());
        view->resize(800, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *header = view->findChild<FormHeaderBar *>();
        QCOMPARE(header->iconName(), symbol);
        // What the tile shows: the symbol's strokes in that colour, and nothing of another hue.
        const QImage tile = header->findChild<QWidget *>(QStringLiteral("formHeaderIcon"))->grab().toImage();
        // The corner pixel stands for the background, which holds as long as the symbol does not
        // reach the corner.
        const QColor ground = tile.pixelColor(0, 0);
        int inColour = 0;
        int otherHue = 0;
        for (int y = 0; y < tile.height(); ++y) {
            for (int x = 0; x < tile.width(); ++x) {
                const QColor pixel = tile.pixelColor(x, y);
                // Only solid stroke pixels match exactly. Smoothed edges blend with the ground, so
                // they are judged by hue instead: within 12 degrees passes, and a saturation of 60
                // or less is skipped because the hue of a near-grey says little. For the light
                // orange, hue about 35, roughly 23 to 47 is accepted. The plain difference is
                // enough because neither section's range crosses the 0/360 seam.
                if (pixel.rgb() == colour.rgb())
                    ++inColour;
                else if (pixel != ground && pixel.hsvSaturation() > 60 && std::abs(pixel.hsvHue() - colour.hsvHue()) > 12)
                    ++otherHue;
            }
        }
        // Asks for a clear number of exact pixels, so a blank tile cannot pass merely by having no
        // other hue. The count is printed on failure.
        QVERIFY2(inColour > 20, qPrintable(QString::number(inColour)));
        QCOMPARE(otherHue, 0);
    }

    // The stored text is really cleared, and a fresh form reads it back empty.
    void clearingTheDescriptionWritesNull_data() { sections_data(); }
    // Follows one cleared field through each stage: the request body, the stored column, and a
    // second form that loads the row again.
    void clearingTheDescriptionWritesNull()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        int saves = 0;
        // The callbacks are positional: the first runs after a save and, as deleteCallsOnDelete
        // shows, the third after a delete.
        auto form = editForm(section, 1, FormCallbacks{[&saves] { ++saves; }, {}, {}});
        form->appear();
        // The edit has to wait for the load, because emptying the field is a change only when
        // compared with the loaded text.
        QVERIFY(awaitLoad(*form));
        setDescription(*form, QString());
        QVERIFY(form->canSave());
        // Cleared after the load and just before the save, so the log holds only what the save
        // sends.
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        QCOMPARE(saves, 1);
        const QList<QJsonObject> patches = fixture->requests(QStringLiteral("PATCH"), QLatin1Char('/') + table);
        QCOMPARE(patches.size(), 1);
        // QJsonObject::value() gives Undefined for a missing key, and isNull() is false for that.
        // The check therefore passes only if the key was sent with an explicit null, not if it was
        // left out.
        QVERIFY(fixture->body(patches.first()).toObject().value(QLatin1String("description")).isNull());
        QVERIFY(fixture->rows(table, QStringLiteral("id"), 1).first().toObject().value(QLatin1String("description"))
                    .isNull());
        form->disappear();

        // A new controller has to read the row from the backend, so it cannot pass on values kept
        // by the first form.
        auto reopened = editForm(section, 1);
        reopened->appear();
        QVERIFY(awaitLoad(*reopened));
        // The stored null comes back as an empty string, and that conversion alone must not mark
        // the form as changed.
        QVERIFY(!reopened->hasChanges());
        if (auto *variant = dynamic_cast<ProductVariantFormController *>(reopened.get()))
            QCOMPARE(variant->state().values().description, QString());
        else
            QCOMPARE(static_cast<ShippingOptionFormController *>(reopened.get())->state().values().description,
                     QString());
        reopened->disappear();
    }

    // Creating differs from editing: empty fields are left out of the POST altogether, whereas
    // clearing a field of an existing row sends null.
    void titleOnlyVariantStoresNulls()
    {
        ProductVariantFormController form(bakeryWebsite(), std::nullopt, {}, fixture->environment());
        form.appear();
        form.update([](ProductVariantFormState &state) { state.editableValues().title = QStringLiteral("Medium"); });
        QVERIFY(form.canSave());
        DevBackend::clearRequestLog();
        awaitTask(form.save());
        QVERIFY(!form.errorMessage());
        const QList<QJsonObject> posts = fixture->requests(QStringLiteral("POST"), QStringLiteral("/product_variants"));
        QCOMPARE(posts.size(), 1);
        QStringList keys = fixture->body(posts.first()).toObject().keys();
        // keys() returns the names sorted, so the expected list is alphabetical and does not
        // depend on the order in which the body was built.
        QCOMPARE(keys, (QStringList{"created_at", "title", "website_id"}));
        QJsonObject stored;
        // The new row's id is not known here, so it is looked up by title among the bakery's
        // variants.
        for (const QJsonValue &row : fixture->rows(QStringLiteral("product_variants"), QStringLiteral("website_id"),
                                                   bakery))
            if (row.toObject().value(QLatin1String("title")).toString() == QLatin1String("Medium"))
                stored = row.toObject();
        QVERIFY(!stored.isEmpty());
        // The stored row must carry these columns as null; zero or an empty string would fail. The
        // column name is the failure message.
        for (const char *column : {"description", "price", "variant_image", "stock"})
            QVERIFY2(stored.value(QLatin1String(column)).isNull(), column);
        form.disappear();
    }

    // A typo must never erase a stored price or stock: the save is blocked,
    // the message sits next to the field and nothing is sent.
    void unconvertibleNumbersBlockTheSave_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        // The object name of the label that must appear, so each row also checks that the message
        // belongs to the field at fault.
        QTest::addColumn<QString>("message");
        QTest::newRow("variant price with a comma") << "variant" << "12,50" << "12" << "priceMessage";
        QTest::newRow("variant price with a sign") << "variant" << "$12" << "12" << "priceMessage";
        // JSON has no number for infinity or NaN, so such input has to be stopped in the form even
        // where a parser would accept it.
        QTest::newRow("variant price infinite") << "variant" << "inf" << "12" << "priceMessage";
        // The price typed here equals the stored 6.5, which leaves the stock as the only real
        // change and the only cause of the block.
        QTest::newRow("variant stock fraction") << "variant" << "6.5" << "2.5" << "stockMessage";
        // The empty stock means "do not touch a stock field"; the test types into one only when
        // this text is not empty.
        QTest::newRow("shipping price with a blank inside") << "shipping option" << "1 2" << QString() << "priceMessage";
        QTest::newRow("shipping price not a number") << "shipping option" << "NaN" << QString() << "priceMessage";
    }

    // Works on the whole view instead of a bare controller, because the message label and the
    // typing belong to the widgets. It checks the block twice, once through canSave() and once by
    // calling save() directly.
    void unconvertibleNumbersBlockTheSave()
    {
        QFETCH(QString, section);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(QString, message);
        const bool isVariant = section == QLatin1String("variant");
        const QString table = isVariant ? QStringLiteral("product_variants") : QStringLiteral("shipping_options");
        std::unique_ptr<ContentFormView> view;
        if (isVariant)
            view = std::make_unique<ProductVariantFormView>(bakeryWebsite(), stub<ProductVariant>(1), FormCallbacks{},
                                                            fixture->environment());
        else
            view = std::make_unique<ShippingOptionFormView>(bakeryWebsite(), stub<ShippingOption>(1), FormCallbacks{},
                                                            fixture->environment());
        FormController *form = view->formController();
        // The spy is connected before show(), which starts the load, so the signal cannot be
        // missed.
        QSignalSpy loaded(form, &FormController::loadFinished);
        view->show();
        QVERIFY(loaded.wait(10000));
        auto *messageLabel = view->findChild<QLabel *>(message);
        QVERIFY(messageLabel);
        // isHidden() reports the label's own state, regardless of whether its parents are on
        // screen.
        QVERIFY(messageLabel->isHidden());

        auto *priceField = view->findChild<QLineEdit *>(QStringLiteral("priceField"));
        priceField->clear();
        // Real key events send the text through the field's own input handling, as a user's typing
        // would.
        QTest::keyClicks(priceField, price);
        if (!stock.isEmpty()) {
            auto *stockField = view->findChild<QLineEdit *>(QStringLiteral("stockField"));
            stockField->clear();
            QTest::keyClicks(stockField, stock);
        }
        // Text that does not convert still counts as an edit, so it is not dropped silently when
        // the user leaves the form.
        QVERIFY(form->hasChanges());
        QVERIFY(!form->canSave());
        QVERIFY(!messageLabel->isHidden());

        // Even a save that gets past the button sends nothing.
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QLatin1Char('/') + table).isEmpty());
        // The exact wording is compared for the price rows only; the stock row just has to report
        // some error.
        if (!isVariant || message == QLatin1String("priceMessage"))
            QCOMPARE(form->errorMessage(), std::optional<QString>(QStringLiteral("Invalid price")));
        QVERIFY(form->hasChanges());
        const QJsonObject stored = fixture->rows(table, QStringLiteral("id"), 1).first().toObject();
        // The stored row is read back to show that the old numbers survived: 6.5 and 12 for
        // variant 1, and 0 for the price of shipping option 1.
        QCOMPARE(stored.value(QLatin1String("price")).toDouble(), isVariant ? 6.5 : 0.0);
        if (isVariant)
            QCOMPARE(stored.value(QLatin1String("stock")).toInteger(), 12);
    }

    // Empty means none: the variant's price and stock are cleared with null.
    void emptyVariantNumbersClearTheColumns()
    {
        ProductVariantFormController form(bakeryWebsite(), stub<ProductVariant>(1), {}, fixture->environment());
        form.appear();
        QVERIFY(awaitLoad(form));
        // Shows that the field starts out filled, so the null found later comes from the clearing.
        // It also fixes the text form: 6.5 is loaded as "6.5", without a padded decimal.
        QCOMPARE(form.state().values().priceText, QStringLiteral("6.5"));
        form.update([](ProductVariantFormState &state) {
            state.editableValues().priceText.clear();
            state.editableValues().stockText.clear();
        });
        awaitTask(form.save());
        QVERIFY(!form.errorMessage());
        const QJsonObject stored =
            fixture->rows(QStringLiteral("product_variants"), QStringLiteral("id"), 1).first().toObject();
        QVERIFY(stored.value(QLatin1String("price")).isNull());
        QVERIFY(stored.value(QLatin1String("stock")).isNull());
        form.disappear();
    }

    // A shipping option needs a price, unlike a variant, which can be saved with a title alone. An
    // untouched price blocks the save quietly, and the message is kept for text that does not
    // convert. Here "Express" alone is not enough, and adding "9.99" enables the save.
    void emptyShippingPriceKeepsSaveDisabledWithoutAMessage()
    {
        ShippingOptionFormView view(bakeryWebsite(), std::nullopt, {}, fixture->environment());
        view.show();
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral("Express"));
        QVERIFY(!view.formController()->canSave());
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("priceMessage"))->isHidden());
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("priceField")), QStringLiteral("9.99"));
        QVERIFY(view.formController()->canSave());
        DevBackend::clearRequestLog();
        awaitTask(view.formController()->save());
        QVERIFY(!view.formController()->errorMessage());
        const QList<QJsonObject> posts = fixture->requests(QStringLiteral("POST"), QStringLiteral("/shipping_options"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(fixture->body(posts.first()).toObject().value(QLatin1String("price")).toDouble(), 9.99);
    }

    void failedLoadKeepsSaveDisabled_data() { sections_data(); }
    void failedLoadKeepsSaveDisabled()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        // The fault must be in place before appear(), because that is when the row is requested.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/") + table, 500);
        auto form = editForm(section, 1);
        form->appear();
        // awaitLoad() is true once the load has ended, even if it failed; the outcome is read from
        // loadError().
        QVERIFY(awaitLoad(*form));
        QVERIFY(form->loadError());
        // After a failed load the fields do not hold the row's values, so a save could overwrite
        // good data with blanks.
        QVERIFY(!form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QLatin1Char('/') + table).isEmpty());
        form->disappear();
    }

    void updateOfAGoneRowKeepsTheEdits_data() { sections_data(); }
    void updateOfAGoneRowKeepsTheEdits()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        int saves = 0;
        auto form = editForm(section, 1, FormCallbacks{[&saves] { ++saves; }, {}, {}});
        form->appear();
        QVERIFY(awaitLoad(*form));
        setDescription(*form, QStringLiteral("Changed"));
        // Removes the row directly, after the form has loaded it and before it saves, as if it had
        // been deleted elsewhere.
        awaitTask(fixture->service().from(table).remove().eq(QStringLiteral("id"), 1).executeWithoutResult());
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        // An update filtered by id that matches no row is not an error in itself, so the form has
        // to notice it and say so. The edits stay and the save callback is not run.
        QVERIFY(form->errorMessage()->contains(QStringLiteral("no longer exists")));
        QVERIFY(form->hasChanges());
        QCOMPARE(saves, 0);
        form->disappear();
    }

    void deleteCallsOnDelete_data() { sections_data(); }
    void deleteCallsOnDelete()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        int deletes = 0;
        auto form = editForm(section, 2, FormCallbacks{{}, {}, [&deletes] { ++deletes; }});
        // Watches for a dismiss request, which must not come: after a delete the form reports only
        // through the delete callback, and what happens next is left to that callback.
        QSignalSpy dismissed(form.get(), &FormController::dismissRequested);
        form->appear();
        QVERIFY(awaitLoad(*form));
        awaitTask(form->deleteItem());
        QVERIFY(!form->errorMessage());
        QCOMPARE(deletes, 1);
        QCOMPARE(dismissed.size(), 0);
        QVERIFY(fixture->rows(table, QStringLiteral("id"), 2).isEmpty());
        form->disappear();
    }

    // Rows in title order, as drawn: stock badge, title, description, price.
    void variantListRows()
    {
        // A price above a thousand shows both the group separator and the padded decimals: 1234.5
        // is drawn as "1,234.50".
        awaitTask(fixture->service().from(QStringLiteral("product_variants"))
                      .update(QJsonObject{{QStringLiteral("price"), 1234.5}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        // Declared before the list that works on it, so it is destroyed after the list.
        SectionState<ProductVariant> state;
        const Website website = bakeryWebsite();
        ProductVariantListView list(website, state, *fixture->guard());
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, 10000);
        QCOMPARE(list.rows().at(0).title, QStringLiteral("Large"));
        // A variant without its own price shows "Uses product price" in place of a number.
        QCOMPARE(lineTexts(ProductVariantListView::row(list.rows().at(0), true, false)),
                 (QStringList{"[Sold out]", "Large", "Serves six\nSliced on request", "Uses product price"}));
        QCOMPARE(lineTexts(ProductVariantListView::row(list.rows().at(1), true, false)),
                 (QStringList{"[12 in stock]", "Small", "Serves two", "1,234.50"}));
        // The same row with the second argument false loses its stock badge and nothing else.
        QCOMPARE(lineTexts(ProductVariantListView::row(list.rows().at(1), false, false)),
                 (QStringList{"Small", "Serves two", "1,234.50"}));

        // Search ignores case and covers the description: "SLICED" occurs only in the text of
        // "Large". The next search, "sma", matches part of a title.
        list.setSearchText(QStringLiteral("SLICED"));
        QCOMPARE(list.shownRows().size(), 1);
        QCOMPARE(list.shownRows().first().id, 2);
        list.setSearchText(QStringLiteral("sma"));
        QCOMPARE(list.shownRows().first().id, 1);
    }

    // The screens' lists have no search field and no refresh button, and the
    // variants screen's rows show no stock (so they are a badge line shorter).
    void screensLeaveOutSearchRefreshAndStock_data() { sections_data(); }
    void screensLeaveOutSearchRefreshAndStock()
    {
        QFETCH(QString, section);
        std::unique_ptr<QWidget> screen;
        ListColumnBase *column = nullptr;
        if (section == QLatin1String("variant")) {
            auto *variants = new ProductVariantsView(bakeryWebsite(), fixture->environment());
            // column() belongs to the concrete screen class, so it is fetched before the screen is
            // stored as a plain QWidget. The pointer is borrowed and is valid only while the
            // screen lives.
            column = variants->column();
            screen.reset(variants);
        } else {
            auto *options = new ShippingOptionsView(bakeryWebsite(), fixture->environment());
            column = options->column();
            screen.reset(options);
        }
        QVERIFY(showScreen(*screen, column, QSize(1000, 700)));
        // The field still exists in the column but is hidden. isVisibleTo() asks whether it would
        // show whenever the screen does, so hidden parents in between count too.
        QVERIFY(!column->findChild<QWidget *>(QStringLiteral("searchField"))->isVisibleTo(screen.get()));
        QVERIFY(!column->findChild<QWidget *>(QStringLiteral("refreshButton"))->isVisibleTo(screen.get()));
        QVERIFY(column->findChild<QWidget *>(QStringLiteral("createButton"))->isVisibleTo(screen.get()));
        if (section != QLatin1String("variant"))
            return;
        // The same variant ("Small", 12 in stock) in the home window's column has its badge line.
        SectionState<ProductVariant> state;
        ProductVariantListView homeColumn(bakeryWebsite(), state, *fixture->guard());
        // Equal sizes make the text wrap at the same width, so the difference in height comes from
        // the badge line.
        homeColumn.resize(column->size());
        homeColumn.show();
        QTRY_COMPARE_WITH_TIMEOUT(homeColumn.rows().size(), 2, 10000);
        // Measures index 1, which is "Small" in title order, using the height the list's delegate
        // asks for.
        const auto rowHeight = [](ListColumnBase *list) {
            return list->listView()->sizeHintForIndex(list->listView()->model()->index(1, 0)).height();
        };
        QVERIFY2(rowHeight(column) < rowHeight(&homeColumn),
                 qPrintable(QStringLiteral("%1 / %2").arg(rowHeight(column)).arg(rowHeight(&homeColumn))));
    }

    void shippingListRowsSearchAndRefresh()
    {
        SectionState<ShippingOption> state;
        ShippingOptionListView list(bakeryWebsite(), state, *fixture->guard());
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, 10000);
        QCOMPARE(list.rows().at(0).title, QStringLiteral("Courier"));
        // A price of zero is drawn as "0.00", not left out.
        QCOMPARE(lineTexts(ShippingOptionListView::row(list.rows().at(1), false)),
                 (QStringList{"Pick-up", "At the shop counter", "0.00"}));
        list.setSearchText(QStringLiteral("COUNTER"));
        QCOMPARE(list.shownRows().size(), 1);
        QCOMPARE(list.shownRows().first().id, 1);
        list.setSearchText(QString());

        // A refresh by id replaces that row in place and clears the id.
        state.setSelected(list.rows().at(0));
        awaitTask(fixture->service().from(QStringLiteral("shipping_options"))
                      .update(QJsonObject{{QStringLiteral("price"), 1234.5}})
                      .eq(QStringLiteral("id"), 2)
                      .executeWithoutResult());
        state.setRefreshId(2);
        // The id being cleared is the sign that the refresh has finished, so the rows are compared
        // only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!state.refreshId(), 10000);
        QCOMPARE(list.rows().at(0).id, 2);
        QCOMPARE(list.rows().at(0).price, 1234.5);
        QCOMPARE(state.selected()->price, 1234.5);
        QCOMPARE(ShippingOptionListView::row(list.rows().at(0), false).lines.last().text, QStringLiteral("1,234.50"));
    }

    // A fresh create form counts as changed: choosing a row waits behind "Discard Changes?".
    void leavingAFreshCreateFormAsksFirst()
    {
        SectionState<ShippingOption> state;
        ShippingOptionListView list(bakeryWebsite(), state, *fixture->guard());
        list.resize(320, 600);
        list.show();
        QTRY_COMPARE_WITH_TIMEOUT(list.rows().size(), 2, 10000);
        list.findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        QVERIFY(state.isCreating());
        // The list only records that a form is being created. The form itself is made here, and
        // showing it is enough for the guard to report unsaved changes, with nothing typed.
        ShippingOptionFormView form(bakeryWebsite(), std::nullopt, {}, fixture->environment());
        form.show();
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        // The click on "Courier" is held back: there is no selection yet and the create state
        // stays. Confirming the discard then carries out the held choice, so id 2 is selected and
        // creating ends.
        clickRow(list.listView(), 0);
        QVERIFY(fixture->guard()->showingDiscardConfirmation());
        QVERIFY(!state.selected());
        QVERIFY(state.isCreating());
        fixture->guard()->confirmDiscard();
        QCOMPARE(state.selectedId(), std::optional<qint64>(2));
        QVERIFY(!state.isCreating());
        form.hide();
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // Opens each screen, selects a row and saves a picture once the form has loaded. The inner
    // blocks destroy the first screen before the second is built.
    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        {
            ProductVariantsView variants(bakeryWebsite(), fixture->environment());
            variants.resize(1100, 700);
            variants.show();
            QTRY_COMPARE_WITH_TIMEOUT(variants.column()->rows().size(), 2, 10000);
            // Row 1 is "Small". The detail form exists only after this click, which is why the spy
            // is connected afterwards, while the load is still running.
            clickRow(variants.column()->listView(), 1);
            auto *form = qobject_cast<ProductVariantFormView *>(variants.detail());
            QVERIFY(form);
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            QVERIFY(loaded.wait(10000));
            QVERIFY(savePicture(variants, QStringLiteral("productvariants") + suffix));
        }
        {
            ShippingOptionsView options(bakeryWebsite(), fixture->environment());
            options.resize(1100, 700);
            options.show();
            QTRY_COMPARE_WITH_TIMEOUT(options.column()->rows().size(), 2, 10000);
            clickRow(options.column()->listView(), 0);
            auto *form = qobject_cast<ShippingOptionFormView *>(options.detail());
            QVERIFY(form);
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            // Without this wait the picture could show a form whose fields are not filled yet.
            QVERIFY(loaded.wait(10000));
            QVERIFY(savePicture(options, QStringLiteral("shippingoptions") + suffix));
        }
    }
};

LARKSPINDLE_TEST_MAIN(OptionSectionsTest)
#include "tst_optionsections.moc"
