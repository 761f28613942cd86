// The tag and testimonial screens against the local backend, driven as a user
// would: choosing a row opens its form, a save closes it and reloads the list,
// the testimonial form shows the parts its website has, and pictures of both
// screens in the light and the dark palette are kept with the test results.
#include "components/form/SaveState.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "views/events/EventsView.h"
#include "views/options/OptionSplitViews.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/products/ProductsView.h"
#include "views/tags/TagFormView.h"
#include "views/tags/TagListView.h"
#include "views/tags/TagsView.h"
#include "views/testimonials/TestimonialFormView.h"
#include "views/testimonials/TestimonialListView.h"
#include "views/testimonials/TestimonialsView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace SectionTestHelpers;

namespace {

// The expected numbers below are written for this website's rows: three tags, with "Pastry"
// second, and two testimonials.
constexpr qint64 bakery = 1;

// The first field of a form that takes typing.
QLineEdit *firstTextField(QWidget *form)
{
    // The search takes in nested widgets, so it also meets the line edit inside a spin box; its
    // parent is the spin box, and it is passed over. isVisible() is true only once the window is
    // shown, so a form not yet on screen yields nothing.
    for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly()
            && !qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
            return field;
    }
    // Null means "not yet" to the callers: they call this again inside QTRY_VERIFY_WITH_TIMEOUT
    // until a field can be typed in.
    return nullptr;
}

} // namespace

// The tests drive real screens, so each wait runs the event loop with a bound. They also count on
// the same stored rows at every start: one test adds a third testimonial, yet pictures(), which
// runs later, expects two.
class SectionScreensTest : public SignedInTest
{
    Q_OBJECT


private slots:
    void tagScreenOpensSavesAndReloads()
    {
        TagsView view(fixture->website(bakery), fixture->environment());
        view.resize(1000, 700);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.column()->rows().size(), 3, 10000);
        clickRow(view.column()->listView(), 1);
        // The cast gives null while the detail column still shows something other than a tag form,
        // so the check below also proves that the click opened it.
        auto *form = qobject_cast<TagFormView *>(view.detail());
        QVERIFY(form);
        QSignalSpy loaded(form->controller(), &FormController::loadFinished);
        // wait() sees only signals emitted while it runs; it relies on the form still loading when
        // the click returns.
        QVERIFY(loaded.wait(10000));
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        QCOMPARE(name->text(), QStringLiteral("Pastry"));
        QVERIFY(!form->controller()->canSave());
        // A form inside this screen holds no window guard.
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // The keys go in at the caret, which setText leaves at the end of the loaded text:
        // "Pastry" becomes "Pastry & cakes".
        QTest::keyClicks(name, QStringLiteral(" & cakes"));
        QVERIFY(form->controller()->canSave());
        // Room for about one row, and the saved row out of view: the list
        // stays where it is after the save.
        QListView *rows = view.column()->listView();
        rows->setFixedHeight(40);
        rows->scrollToTop();
        QTRY_COMPARE(rows->verticalScrollBar()->value(), 0);
        // The spy has to exist before the save, as the list may finish its reload while the save
        // is still being awaited.
        QSignalSpy reloaded(view.column(), &ListColumnBase::loadFinished);
        awaitTask(form->controller()->save());
        QTRY_VERIFY(!view.state().selected());
        // A reload that has already ended is in the spy's list; wait() alone would miss it and run
        // into its timeout.
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(10000));
        // The index stays 1: the save renames the row in place in the list's order and adds none.
        QCOMPARE(view.column()->rows().at(1).tagName, QStringLiteral("Pastry & cakes"));
        QCOMPARE(view.detail()->objectName(), QStringLiteral("detailEmptyState"));
        QVERIFY(view.column()->findChild<QLineEdit *>(QStringLiteral("searchField"))->isHidden());
        // A scroll back would come 0.1 s after the reload: a timer of that
        // length started now runs out after it.
        QSignalSpy passed(this, &QObject::objectNameChanged);
        // The test object's own name serves as the signal: changing it emits objectNameChanged,
        // which ends the wait below. That wait runs the event loop, so a pending scroll timer gets
        // its turn too.
        QTimer::singleShot(100, this, [this] { setObjectName(QStringLiteral("passed")); });
        QVERIFY(passed.wait());
        // Setting a name the object already has emits nothing, so the name is emptied for the next
        // use.
        setObjectName({});
        QCOMPARE(rows->verticalScrollBar()->value(), 0);
    }

    // The testimonials screen: a save closes the form (in either mode) and
    // reads the whole list again; the saved testimonial is not chosen again.
    void testimonialScreenOpensSavesAndReloads()
    {
        TestimonialsView view(fixture->website(bakery), fixture->environment());
        view.resize(1000, 700);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.column()->rows().size(), 2, 10000);
        // No search and no refresh button on this screen.
        QVERIFY(view.column()->findChild<QLineEdit *>(QStringLiteral("searchField"))->isHidden());
        QVERIFY(view.column()->findChild<QWidget *>(QStringLiteral("refreshButton"))->isHidden());
        // The id is kept, not the index, because the reload replaces the rows and the saved one is
        // looked up again by id.
        const qint64 chosenId = view.column()->rows().at(0).id;
        clickRow(view.column()->listView(), 0);
        auto *form = qobject_cast<TestimonialFormView *>(view.detail());
        QVERIFY(form);
        QVERIFY(awaitLoad(*form->controller()));
        auto *firstName = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        QVERIFY(!firstName->text().isEmpty());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        // With the old name selected, typing replaces it, so the field holds exactly "Joanna", the
        // value compared after the reload.
        firstName->selectAll();
        QTest::keyClicks(firstName, QStringLiteral("Joanna"));
        QVERIFY(form->controller()->canSave());

        // Cleared only after the list and the form have loaded: their own reads would otherwise
        // satisfy the check for a GET after the save.
        DevBackend::clearRequestLog();
        QSignalSpy reloaded(view.column(), &ListColumnBase::loadFinished);
        awaitTask(form->controller()->save());
        QTRY_VERIFY(!view.state().selected());
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(10000));
        QCOMPARE(view.detail()->objectName(), QStringLiteral("detailEmptyState"));
        // The whole list was read again and holds the saved name.
        QVERIFY(!PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/testimonials")).isEmpty());
        // Stays false if the row is gone from the list as well as if it has another name; a row
        // without a first name does not match either.
        bool found = false;
        for (const Testimonial &row : view.column()->rows()) {
            if (row.id == chosenId)
                found = row.firstName == std::optional<QString>(QStringLiteral("Joanna"));
        }
        QVERIFY(found);
        // The screen's state was checked above; this is the list's own highlight, which must be
        // empty too.
        QCOMPARE(view.column()->listView()->selectionModel()->selectedRows().size(), 0);

        // A new testimonial: saved, the form closes and the list has one more row.
        view.column()->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        auto *create = qobject_cast<TestimonialFormView *>(view.detail());
        QVERIFY(create);
        QLineEdit *newName = nullptr;
        // The assignment is repeated on each try until a field is found. Only the wait matters
        // here: the name is then set in the field looked up by its object name.
        QTRY_VERIFY_WITH_TIMEOUT((newName = firstTextField(create)), 10000);
        create->findChild<QLineEdit *>(QStringLiteral("firstNameField"))->setText(QStringLiteral("Ravi"));
        QTRY_VERIFY(create->controller()->canSave());
        // A new spy is needed: the first one still holds the earlier reload and would pass at
        // once.
        QSignalSpy reloadedAgain(view.column(), &ListColumnBase::loadFinished);
        awaitTask(create->controller()->save());
        QTRY_COMPARE(view.detail()->objectName(), QStringLiteral("detailEmptyState"));
        QVERIFY(!reloadedAgain.isEmpty() || reloadedAgain.wait(10000));
        QCOMPARE(view.column()->rows().size(), 3);
        QVERIFY(!view.state().selected());
    }

    // "New" opens a form with the caret in its first field.
    void newFormFocusesItsFirstField()
    {
        TagsView view(fixture->website(bakery), fixture->environment());
        view.resize(1000, 700);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.column()->rows().size(), 3, 10000);
        view.column()->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        auto *form = qobject_cast<TagFormView *>(view.detail());
        QVERIFY(form);
        // focusWidget() names the child that has the focus within this window, even when the
        // window itself is not the active one.
        QTRY_COMPARE(view.focusWidget(), form->findChild<QLineEdit *>(QStringLiteral("tagNameField")));
    }

    void newAgainKeepsTheOpenCreateForm_data()
    {
        QTest::addColumn<QString>("screen");
        // Each name picks a branch in the test, and its last branch takes whatever is left, here
        // "episodes"; a further screen needs a branch of its own before that.
        for (const char *screen : {"products", "variants", "shippingOptions", "events", "episodes"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    // "New" pressed again while creating keeps the create form and its input.
    void newAgainKeepsTheOpenCreateForm()
    {
        QFETCH(QString, screen);
        const Website website = fixture->website(bakery);
        const ViewEnvironment environment = fixture->environment();
        std::unique_ptr<QWidget> view;
        // The screens are held as plain QWidgets, so each branch stores a call to its own
        // detail(). The captured pointer stays valid as long as `view` owns the screen.
        std::function<QWidget *()> detail;
        if (screen == QLatin1String("products")) {
            auto *products = new ProductsView(website, environment);
            detail = [products] { return products->detail(); };
            view.reset(products);
        } else if (screen == QLatin1String("variants")) {
            auto *variants = new ProductVariantsView(website, environment);
            detail = [variants] { return variants->detail(); };
            view.reset(variants);
        } else if (screen == QLatin1String("shippingOptions")) {
            auto *options = new ShippingOptionsView(website, environment);
            detail = [options] { return options->detail(); };
            view.reset(options);
        } else if (screen == QLatin1String("events")) {
            auto *events = new EventsView(website, environment);
            detail = [events] { return events->detail(); };
            view.reset(events);
        } else {
            auto *episodes = new PodcastEpisodesView(website, environment);
            detail = [episodes] { return episodes->detail(); };
            view.reset(episodes);
        }
        view->resize(1100, 800);
        view->show();
        auto *create = view->findChild<QToolButton *>(QStringLiteral("createButton"));
        QTest::mouseClick(create, Qt::LeftButton);
        // A QPointer turns null if the form is deleted, so the comparison further down cannot pass
        // by a new form landing at the old address.
        QPointer<QWidget> form = detail();
        QVERIFY(form && form->objectName() != QLatin1String("detailEmptyState"));
        QLineEdit *field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = firstTextField(form)), 10000);
        QTest::keyClicks(field, QStringLiteral("Typed before plus"));

        QTest::mouseClick(create, Qt::LeftButton);
        // Lets queued events run, so that a form swapped through the event queue would show up in
        // the comparison.
        QApplication::processEvents();
        // This comes before the field is read: if the form was replaced, the test returns here and
        // does not touch a field that may be gone.
        QCOMPARE(detail(), form.data());
        QCOMPARE(field->text(), QStringLiteral("Typed before plus"));
    }

    void testimonialFormShowsTheWebsitesParts_data()
    {
        QTest::addColumn<qint64>("websiteId");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("9") << qint64(9)
                           << QStringList{"photosSection", "singlePhotoField", "beforePhotoField", "afterPhotoField",
                                          "videoSection"}
                           << QStringList{"companyNameField"};
        QTest::newRow("13") << qint64(13) << QStringList{"photosSection", "beforePhotoField", "afterPhotoField"}
                            << QStringList{"singlePhotoField", "videoSection", "companyNameField"};
        QTest::newRow("14") << qint64(14) << QStringList{"companyNameField"}
                            << QStringList{"photosSection", "videoSection"};
        // An empty list of shown parts makes the first loop check nothing; this row tests only
        // what is absent.
        QTest::newRow("other") << qint64(1) << QStringList{}
                               << QStringList{"photosSection", "videoSection", "companyNameField"};
    }

    void testimonialFormShowsTheWebsitesParts()
    {
        QFETCH(qint64, websiteId);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Website website = fixture->website(bakery);
        // All rows use the bakery's data with only the id changed, so any difference between the
        // forms comes from the id.
        website.id = websiteId;
        TestimonialFormView form(website, std::nullopt, {}, fixture->environment());
        for (const QString &name : shown)
            QVERIFY2(form.findChild<QWidget *>(name), qPrintable(name));
        // findChild also finds hidden widgets, so an absent part must not have been created at
        // all; hiding it would fail here.
        for (const QString &name : absent)
            QVERIFY2(!form.findChild<QWidget *>(name), qPrintable(name));
        if (websiteId == 9) {
            form.show();
            auto *orientation = form.findChild<QWidget *>(QStringLiteral("videoOrientationField"));
            QVERIFY(orientation->isHidden());
            // One letter is enough: the orientation field appears as soon as the address field has
            // text, not only for a complete address.
            QTest::keyClicks(form.findChild<QLineEdit *>(QStringLiteral("videoUrlField")), QStringLiteral("h"));
            QVERIFY(!orientation->isHidden());
        }
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // Pictures of both screens with an item open, for reviewers.
    void pictures()
    {
        QFETCH(bool, dark);
        // Declared before the screens, so they are built under this palette and destroyed before
        // it ends.
        const PaletteScope palette(dark);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        {
            TagsView tags(fixture->website(bakery), fixture->environment());
            tags.resize(1100, 700);
            tags.show();
            QTRY_COMPARE_WITH_TIMEOUT(tags.column()->rows().size(), 3, 10000);
            clickRow(tags.column()->listView(), 0);
            auto *form = qobject_cast<TagFormView *>(tags.detail());
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            QVERIFY(loaded.wait(10000));
            QVERIFY(savePicture(tags, QStringLiteral("tags") + suffix));
        }
        {
            TestimonialsView testimonials(fixture->website(bakery), fixture->environment());
            testimonials.resize(1100, 700);
            testimonials.show();
            QTRY_COMPARE_WITH_TIMEOUT(testimonials.column()->rows().size(), 2, 10000);
            clickRow(testimonials.column()->listView(), 0);
            auto *form = qobject_cast<TestimonialFormView *>(testimonials.detail());
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            QVERIFY(loaded.wait(10000));
            QVERIFY(savePicture(testimonials, QStringLiteral("testimonials") + suffix));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// after it.
LARKSPINDLE_TEST_MAIN(SectionScreensTest)
#include "tst_sectionscreens.moc"
