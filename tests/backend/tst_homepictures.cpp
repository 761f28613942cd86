// Pictures of the home window for reviewers, kept with the test results: at
// the smallest size the window allows and 1400 pixels wide, in the light and
// the dark palette, with a product (its gallery and its save button while
// saving and after), a variant and an order open, and the media edit sheet.
#include "backend/JsonFields.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/SaveButton.h"
#include "components/form/SaveState.h"
#include "components/list/ListColumnBase.h"
#include "components/widgets/DialogSheet.h"
#include "services/AuthManager.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "components/media/images/MediaPreview.h"
#include "views/home/HomeView.h"
#include "views/media/MediaEditSheet.h"
#include "views/options/OptionFormViews.h"
#include "views/orders/OrderDetailView.h"
#include "views/products/ProductFormView.h"
#include "views/products/ProductGalleryField.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace SectionTestHelpers;

class HomePicturesTest : public SignedInTest
{
    Q_OBJECT

    std::unique_ptr<HomeView> openHome(bool smallest)
    {
        const AuthState session = fixture->authManager()->authState();
        auto home = std::make_unique<HomeView>(fixture->environment(), session.user(), session.websiteWithPermission());
        home->resize(1400, 860);
        home->show();
        if (!QTest::qWaitForWindowExposed(home.get()))
            return nullptr;
        if (smallest) {
            home->resize(home->minimumSize());
            if (!QTest::qWaitFor([&home] { return home->size() == home->minimumSize(); }, 5000))
                return nullptr;
        }
        return home;
    }

    static QString name(const QString &screen, bool smallest, bool dark)
    {
        return QStringLiteral("%1-%2-%3.png")
            .arg(screen, smallest ? QStringLiteral("smallest") : QStringLiteral("1400"),
                 dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    // Waits until the detail column holds a form of `Form` that has loaded its row.
    template<class Form>
    static Form *loadedForm(HomeView &home)
    {
        Form *form = nullptr;
        const bool loaded = QTest::qWaitFor(
            [&] {
                form = qobject_cast<Form *>(home.detailColumn());
                return form && !form->formController()->isWaitingForLoads();
            },
            10000);
        return loaded ? form : nullptr;
    }

private slots:
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("smallest");
        for (const bool dark : {false, true})
            for (const bool smallest : {true, false})
                QTest::newRow(qPrintable(name(QStringLiteral("home"), smallest, dark))) << dark << smallest;
    }

    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, smallest);
        const PaletteScope palette(dark);
        std::unique_ptr<HomeView> home = openHome(smallest);
        QVERIFY(home);

        // A product with its gallery in view, then its save button while saving and after.
        home->requestSectionChange(SidebarItem::Products);
        home->state<Product>(SidebarItem::Products)
            ->setSelected(decodeRecord<Product>(fixture->rows("products", "id", 1).first()));
        auto *product = loadedForm<ProductFormView>(*home);
        QVERIFY(product);
        ProductGalleryList *gallery = product->gallery()->list();
        QTRY_COMPARE_WITH_TIMEOUT(gallery->model()->rowCount(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!gallery->isLoadingThumbnails(), 10000);
        // Loaded thumbnails are scaled to their tiles off the main thread; the form settles its layout.
        QTest::qWait(500);
        auto *scroll = product->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(product->gallery(), 0, 40);
        QVERIFY(savePicture(*home, name(QStringLiteral("product-gallery"), smallest, dark)));
        SaveState *save = product->formController()->saveState();
        FormHeaderBar *header = product->findChild<FormHeaderBar *>();
        save->setSaving(true);
        header->saveButton()->iconSwap()->setCurrentTime(200);
        QVERIFY(savePicture(*header, name(QStringLiteral("save-button-saving"), smallest, dark)));
        save->setSaving(false);
        save->setSaveSucceeded(true);
        header->saveButton()->iconSwap()->setCurrentTime(100);
        QVERIFY(savePicture(*header, name(QStringLiteral("save-button-half-way"), smallest, dark)));
        header->saveButton()->iconSwap()->setCurrentTime(200);
        QVERIFY(savePicture(*header, name(QStringLiteral("save-button-saved"), smallest, dark)));
        save->setSaveSucceeded(false);

        // A variant: its header tile.
        home->requestSectionChange(SidebarItem::ProductVariants);
        home->state<ProductVariant>(SidebarItem::ProductVariants)
            ->setSelected(decodeRecord<ProductVariant>(fixture->rows("product_variants", "id", 1).first()));
        QVERIFY(loadedForm<ProductVariantFormView>(*home));
        QVERIFY(savePicture(*home, name(QStringLiteral("variant-form"), smallest, dark)));

        // The orders list with one order chosen.
        home->requestSectionChange(SidebarItem::Orders);
        auto *orders = qobject_cast<ListColumnBase *>(home->listColumn());
        QVERIFY(orders);
        QTRY_COMPARE_WITH_TIMEOUT(orders->content(), ListColumnBase::Content::Rows, 10000);
        home->state<Order>(SidebarItem::Orders)
            ->setSelected(decodeRecord<Order>(fixture->rows("orders", "id", 1).first()));
        OrderDetailView *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = qobject_cast<OrderDetailView *>(home->detailColumn())), 10000);
        QSignalSpy detailLoaded(detail, &OrderDetailView::loadFinished);
        QVERIFY(detailLoaded.wait(10000));
        QVERIFY(savePicture(*home, name(QStringLiteral("orders"), smallest, dark)));

        // The media edit sheet over the library.
        home->requestSectionChange(SidebarItem::Media);
        const Media media = decodeRecord<Media>(fixture->rows("media", "id", 1).first());
        DialogSheet *sheet = MediaEditSheet::present(home.get(), media, {});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<MediaEditSheet *>()->fileSize(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->findChild<MediaPreview *>()->contentKind(),
                                  MediaThumbnailPainter::Content::Kind::Image, 10000);
        QTest::qWait(300);   // the image's fade-in
        sheet->resize(sheet->width(), sheet->maximumHeight());   // the large size shows every section
        QVERIFY(!sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"))->isEnabled());
        QVERIFY(savePicture(*sheet, name(QStringLiteral("media-edit-sheet"), smallest, dark)));
        // Scrolled down to the details and the file's facts.
        auto *body = sheet->findChild<QScrollArea *>(QStringLiteral("sheetBody"));
        QVERIFY(body);
        body->ensureWidgetVisible(sheet->findChild<QWidget *>(QStringLiteral("uploadedValue")), 0, 60);
        QVERIFY(savePicture(*sheet, name(QStringLiteral("media-edit-sheet-details"), smallest, dark)));
        sheet->dismiss();
    }
};

LARKSPINDLE_TEST_MAIN(HomePicturesTest)
#include "tst_homepictures.moc"
