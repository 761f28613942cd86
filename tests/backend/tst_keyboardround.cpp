// The keyboard and the screen reader in the forms and lists, against the
// local backend: the Tab round in the order the eye reads, with the controls
// made after a form opened (chips, link rows) in their section's place and a
// list's header buttons before its rows; the page around a form's fields
// taking no Tab stop of its own; the keyboard after "Add Start Date"; and the
// names a screen reader reads for the fields that wrap their text field.
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SaveState.h"
#include "components/form/SlugField.h"
#include "components/widgets/ReturnPresses.h"
#include "platform/ApplicationStyle.h"
#include "support/AwaitTask.h"
#include "support/KeyboardRing.h"
#include "support/TestPalettes.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "views/events/EventFormView.h"
#include "views/options/OptionFormViews.h"
#include "views/posts/PostFormView.h"
#include "views/products/ProductFormView.h"
#include "views/products/ProductListView.h"
#include "views/users/LinksAndTagsEditor.h"
#include "views/users/UserFormView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QApplication>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 firstLoaf = 1; // a post with the tag "Bread"
constexpr qint64 ada = 1;       // the administrator, with social links

// The control Tab brings the keyboard to when `focused` has it: a field
// that hands the keyboard to a part of it (a date's text) counts as the field;
// the choices of one kind (a segmented control's) are one stop: Tab comes
// into them once, and arrows move between them.
QWidget *stopOf(QWidget *focused)
{
    QWidget *stop = focused;
    while (stop && stop->parentWidget() && stop->parentWidget()->focusProxy() == stop)
        stop = stop->parentWidget();
    if (const auto *choice = qobject_cast<QAbstractButton *>(stop); choice && choice->group()
        && choice->group()->exclusive())
        stop = stop->parentWidget();
    return stop;
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    const QString spoken = widget->accessibleName();
    return spoken.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, spoken);
}

QStringList namesOf(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names << nameOf(widget);
    return names;
}

bool inRichField(const QWidget *widget, const QWidget *within)
{
    const QList<MarkdownEditorField *> fields = within->findChildren<MarkdownEditorField *>();
    return std::any_of(fields.cbegin(), fields.cend(),
                       [widget](const MarkdownEditorField *field) { return field->isAncestorOf(widget); });
}

// Where `widget` is read in `area`: where it stands, but for the small
// remove button off a person's picture's corner, which the keyboard meets
// after the field's own choice of picture, as if beside it on its right.
QRect placeRead(const QWidget *widget, const QWidget *area)
{
    const QWidget *box = widget->parentWidget();
    if (widget->objectName() == QLatin1String("removeImageButton") && box
        && box->objectName() == QLatin1String("profilePicturePreview") && box->parentWidget()) {
        if (const auto *choose = box->parentWidget()->findChild<QWidget *>(QStringLiteral("chooseImageButton")))
            return QRect(choose->mapTo(area, QPoint(choose->width(), 0)), widget->size());
    }
    return QRect(widget->mapTo(area, QPoint()), widget->size());
}

// Whether `first` is read before `second` in `area`: above it, or beside it
// on its left where the two share a line.
bool readsBefore(const QWidget *first, const QWidget *second, const QWidget *area)
{
    const QRect a = placeRead(first, area);
    const QRect b = placeRead(second, area);
    const bool sameLine = a.top() <= b.bottom() && b.top() <= a.bottom();
    return sameLine ? a.left() < b.left() : a.top() < b.top();
}

// The controls of `area` that Tab reaches, shown and taking input, past the
// rich editors (whose own round is tested with the editor) and every control
// read before them.
QList<QWidget *> tabStopsAfterTheEditors(QWidget *area)
{
    QWidget *lastEditor = nullptr;
    for (MarkdownEditorField *field : area->findChildren<MarkdownEditorField *>()) {
        if (field->isVisible() && (!lastEditor || readsBefore(lastEditor, field, area)))
            lastEditor = field;
    }
    QList<QWidget *> stops;
    for (QWidget *widget : area->findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || !widget->isEnabled()
            || widget->focusProxy() || inRichField(widget, area))
            continue;
        QWidget *stop = stopOf(widget);
        if (lastEditor && stop->mapTo(area, QPoint()).y() < lastEditor->mapTo(area, QPoint()).y() + lastEditor->height())
            continue;
        if (!stops.contains(stop))
            stops << stop;
    }
    return stops;
}

// The controls the keyboard meets from `start` on, pressing `key` until it
// leaves `area`, comes into a rich editor or comes back to `start`. A field
// that takes Tab between its parts (a date's day, month and year) is met once.
QList<QWidget *> walk(QWidget *start, Qt::Key key, QWidget *area)
{
    start->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QList<QWidget *> met{start};
    for (int press = 0; press < 300; ++press) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *now = stopOf(QApplication::focusWidget());
        // Past the last control the round goes on before the first one.
        if (!now || !area->isAncestorOf(now) || inRichField(now, area) || now == start
            || (key == Qt::Key_Tab && readsBefore(now, start, area)))
            break;
        if (now != met.last())
            met << now;
    }
    return met;
}

// Tab goes over `stops` (all of them, each once) in the order they are read,
// from the first one read; Shift+Tab goes back over them the other way.
void checkTabRound(QList<QWidget *> stops, QWidget *area)
{
    QVERIFY2(stops.size() > 1, qPrintable(namesOf(stops).join(QStringLiteral(", "))));
    std::stable_sort(stops.begin(), stops.end(),
                     [area](const QWidget *a, const QWidget *b) { return readsBefore(a, b, area); });
    const QList<QWidget *> forward = walk(stops.first(), Qt::Key_Tab, area);
    const QString met = namesOf(forward).join(QStringLiteral(" > "));
    for (qsizetype i = 1; i < forward.size(); ++i)
        QVERIFY2(readsBefore(forward.at(i - 1), forward.at(i), area),
                 qPrintable(QStringLiteral("%1 after %2: %3")
                                .arg(nameOf(forward.at(i)), nameOf(forward.at(i - 1)), met)));
    QStringList expected = namesOf(stops);
    QStringList reached = namesOf(forward);
    expected.sort();
    reached.sort();
    QVERIFY2(reached == expected, qPrintable(QStringLiteral("%1 of %2").arg(met, namesOf(stops).join(QStringLiteral(", ")))));
    QList<QWidget *> backward = walk(forward.last(), Qt::Key_Backtab, area);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(namesOf(backward), namesOf(forward));
}

// Picks the first entry of the add menu of a chips field.
void addFirstOffered(QWidget *form, const QString &menuName)
{
    auto *menu = form->findChild<QMenu *>(menuName);
    QVERIFY2(menu, qPrintable(menuName));
    emit menu->aboutToShow();
    QVERIFY2(!menu->actions().isEmpty(), qPrintable(menuName));
    menu->actions().first()->trigger();
}

// The bakery with every product section on.
Website withEveryProductSection(Website website)
{
    website.enableProductAssets = true;
    website.enableProductVariants = true;
    website.enableTags = true;
    website.enableProductExternalStore = true;
    website.enableProductActivecampaignTags = true;
    website.enableStock = true;
    website.enableProductGalleries = true;
    return website;
}

bool waitUntilShownAndActive(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

class KeyboardRoundTest : public SignedInTest
{
    Q_OBJECT

    // Shown and filled from the backend.
    template<class Form>
    static std::unique_ptr<Form> opened(std::unique_ptr<Form> form, QSize size = QSize(900, 1000))
    {
        QSignalSpy loaded(form->formController(), &FormController::loadFinished);
        form->resize(size);
        form->show();
        if (!loaded.wait(15000))
            qWarning("The form did not finish loading");
        return form;
    }

    // With "Close", as the hosts give it: the form's first control before its page.
    static FormCallbacks closable()
    {
        FormCallbacks callbacks;
        callbacks.onCancel = [] {};
        return callbacks;
    }

    std::unique_ptr<ContentFormView> openForm(const QString &kind)
    {
        const Website website = fixture->website(bakery);
        if (kind == u"product")
            return opened(std::make_unique<ProductFormView>(withEveryProductSection(website), std::nullopt,
                                                            closable(), fixture->environment()));
        if (kind == u"post")
            return opened(std::make_unique<PostFormView>(website, stub<Post>(firstLoaf), closable(),
                                                         fixture->environment()));
        if (kind == u"person")
            return opened(std::make_unique<UserFormView>(website, fixture->websiteUser(bakery, ada), closable(),
                                                         fixture->environment()));
        if (kind == u"event")
            return opened(std::make_unique<EventFormView>(website, std::nullopt, closable(), fixture->environment()));
        if (kind == u"variant")
            return opened(std::make_unique<ProductVariantFormView>(withEveryProductSection(website), std::nullopt,
                                                                   closable(), fixture->environment()));
        return opened(std::make_unique<ShippingOptionFormView>(website, std::nullopt, closable(),
                                                               fixture->environment()));
    }

private slots:
    // Return on a button, and the marks of the keyboard, as the application has them.
    void initTestCase()
    {
        SignedInTest::initTestCase();
        ApplicationStyle::install();
        ReturnPresses::install();
    }

    void tabFollowsWhatTheEyeReadsInAForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("met"); // controls made after the form opened that Tab must meet
        QTest::newRow("a product, with an asset, a variant and a tag picked and a start date added")
            << QStringLiteral("product")
            << QStringList{"removeAssetButton", "removeVariantButton", "removeTagButton", "metaTitleField",
                           "metaDescriptionField", "startDatePicker"};
        QTest::newRow("a post, with a tag picked") << QStringLiteral("post") << QStringList{"removeTagButton"};
        QTest::newRow("a person, with the links read after the form opened")
            << QStringLiteral("person") << QStringList{"deleteLinkButton"};
    }

    // Tab goes over the controls after the rich editors in the order they
    // are read, each once: a product's Meta Title before its Meta
    // Description; chips and link rows made after the form opened in their
    // section's place, not after the last control of the page.
    void tabFollowsWhatTheEyeReadsInAForm()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, met);
        auto form = openForm(kind);
        QVERIFY(waitUntilShownAndActive(*form));
        if (kind == u"product") {
            addFirstOffered(form.get(), QStringLiteral("addAssetMenu"));
            addFirstOffered(form.get(), QStringLiteral("addVariantMenu"));
            addFirstOffered(form.get(), QStringLiteral("addTagMenu"));
            form->findChild<QPushButton *>(QStringLiteral("addStartDateButton"))->click();
        } else if (kind == u"post") {
            addFirstOffered(form.get(), QStringLiteral("addTagMenu"));
        } else {
            QTRY_VERIFY(!form->findChildren<QWidget *>(QStringLiteral("deleteLinkButton")).isEmpty());
        }
        QWidget *page = form->findChild<QWidget *>(QStringLiteral("formPage"));
        const QList<QWidget *> stops = tabStopsAfterTheEditors(page);
        for (const QString &name : std::as_const(met))
            QVERIFY2(std::any_of(stops.cbegin(), stops.cend(), [&name](const QWidget *stop) { return stop->objectName() == name; }),
                     qPrintable(name));
        checkTabRound(stops, page);
    }

    // The products column's header buttons (Filters among them) come before
    // its search field and its rows, between what comes before the column
    // and what comes after it.
    void tabMeetsAListsHeaderBeforeItsRows()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        layout->addWidget(before);
        SectionState<Product> state;
        UnsavedChangesManager guard;
        auto *list = new ProductListView(withEveryProductSection(fixture->website(bakery)), state, guard, nullptr,
                                         &window);
        layout->addWidget(list, 1);
        auto *after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
        QSignalSpy loaded(list->column(), &ListColumnBase::loadFinished);
        window.resize(360, 700);
        window.show();
        QVERIFY(loaded.wait(15000));
        QVERIFY(waitUntilShownAndActive(window));
        QVERIFY(list->filterButton() && list->filterButton()->isVisible());
        QList<QWidget *> stops = tabStopsAfterTheEditors(&window);
        QVERIFY(stops.contains(list->filterButton()));
        QVERIFY(stops.contains(list->column()->listView()));
        checkTabRound(stops, &window);
    }

    void aDateAddedOrRemovedFromTheKeyboardKeepsIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const std::tuple<const char *, int, int> keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
                                                           {"Return", Qt::Key_Return, Qt::NoModifier},
                                                           {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier}};
        for (const auto &[pressed, key, modifiers] : keys) {
            QTest::addRow("a product's start date, %s", pressed)
                << QStringLiteral("product") << QStringLiteral("startDate") << key << modifiers;
            QTest::addRow("a product's end date, %s", pressed)
                << QStringLiteral("product") << QStringLiteral("endDate") << key << modifiers;
            QTest::addRow("an event's end date, %s", pressed)
                << QStringLiteral("event") << QStringLiteral("endDate") << key << modifiers;
        }
    }

    // "Add Start Date" or "Add End Date" pressed from the keyboard (Space,
    // Return or the keypad's Enter) hands it to the date field that takes the
    // button's place, where the next keys type the date; removing the date
    // hands it to the button again.
    void aDateAddedOrRemovedFromTheKeyboardKeepsIt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = openForm(kind);
        QVERIFY(waitUntilShownAndActive(*form));
        const QString Date = date.front().toUpper() + date.mid(1);
        auto *add = form->findChild<QPushButton *>(QStringLiteral("add") + Date + QStringLiteral("Button"));
        auto *remove = form->findChild<QPushButton *>(QStringLiteral("clear") + Date + QStringLiteral("Button"));
        auto *picker = form->findChild<QDateTimeEdit *>(date + QStringLiteral("Picker"));
        QVERIFY(add && remove && picker);
        QVERIFY(add->isVisible());
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(picker->isVisible());
        QCOMPARE(nameOf(stopOf(QApplication::focusWidget())), nameOf(picker));

        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!picker->isVisible());
        QCOMPARE(nameOf(QApplication::focusWidget()), nameOf(add));
        // A click leaves the keyboard with the date field all the same.
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(picker->isVisible());
        QCOMPARE(nameOf(stopOf(QApplication::focusWidget())), nameOf(picker));
    }

    void returnPressesCreateAndSave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const QString kind : {QStringLiteral("variant"), QStringLiteral("product")}) {
            const char *const what = kind == u"variant" ? "a variant's Create" : "a product's Add Start Date and Save";
            QTest::addRow("%s, Return", what) << kind << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, Enter on the keypad", what) << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }

    // Return or the keypad's Enter on a form's button presses it as Space
    // does: a new variant's Create stores it; a product's "Add Start Date"
    // adds the date, and Save stores it.
    void returnPressesCreateAndSave()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&](QWidget *button) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        const Website website = withEveryProductSection(fixture->website(bakery));
        std::unique_ptr<ContentFormView> form;
        constexpr qint64 bakingClass = 3; // a digital product, without a start date
        if (kind == u"variant") {
            form = openForm(kind);
            QVERIFY(waitUntilShownAndActive(*form));
            auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
            QVERIFY(title);
            title->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(title, QStringLiteral("Party size"));
        } else {
            form = opened(std::make_unique<ProductFormView>(website, stub<Product>(bakingClass), closable(),
                                                            fixture->environment()));
            QVERIFY(waitUntilShownAndActive(*form));
            auto *add = form->findChild<QPushButton *>(QStringLiteral("addStartDateButton"));
            auto *picker = form->findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker"));
            QVERIFY(add && picker);
            QVERIFY(add->isVisible() && !picker->isVisible());
            press(add);
            QVERIFY(picker->isVisible());
            QCOMPARE(nameOf(stopOf(QApplication::focusWidget())), nameOf(picker));
        }
        FormController *controller = form->formController();
        auto *save = form->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QVERIFY(save);
        QTRY_VERIFY(save->isEnabled());
        QSignalSpy stored(controller->saveState(), &SaveState::saveSucceededChanged);
        press(save);
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty() && stored.first().first().toBool(), 10000);
        QVERIFY2(!controller->errorMessage(), qPrintable(controller->errorMessage().value_or(QString())));
        if (kind == u"variant") {
            Query read = fixture->service().from(QStringLiteral("product_variants"));
            read.select(QStringLiteral("id")).eq(QStringLiteral("title"), QStringLiteral("Party size"));
            QCOMPARE(awaitTask(read.execute()).toArray().size(), 1);
        } else {
            Query read = fixture->service().from(QStringLiteral("products"));
            read.select(QStringLiteral("start_date")).eq(QStringLiteral("id"), bakingClass);
            const QJsonValue stored = awaitTask(read.execute()).toArray().first().toObject().value("start_date");
            QVERIFY2(stored.isString(), qPrintable(QString::fromUtf8(QJsonDocument(QJsonArray{stored}).toJson())));
        }
    }

    void aDatesRemoveButtonShowsTheKeyboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QPalette>("palette");
        for (const auto &[name, palette] : TestPalettes::all()) {
            QTest::addRow("a product's start date, %s", qPrintable(name))
                << QStringLiteral("product") << QStringLiteral("startDate") << palette;
            QTest::addRow("a product's end date, %s", qPrintable(name))
                << QStringLiteral("product") << QStringLiteral("endDate") << palette;
            QTest::addRow("an event's end date, %s", qPrintable(name))
                << QStringLiteral("event") << QStringLiteral("endDate") << palette;
        }
    }

    // A date's remove button, its symbol alone, shows plainly that Tab from
    // the date brought the keyboard to it.
    void aDatesRemoveButtonShowsTheKeyboard()
    {
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        auto form = openForm(kind);
        QVERIFY(waitUntilShownAndActive(*form));
        const QString Date = date.front().toUpper() + date.mid(1);
        auto *add = form->findChild<QPushButton *>(QStringLiteral("add") + Date + QStringLiteral("Button"));
        auto *remove = form->findChild<QPushButton *>(QStringLiteral("clear") + Date + QStringLiteral("Button"));
        auto *picker = form->findChild<QDateTimeEdit *>(date + QStringLiteral("Picker"));
        QVERIFY(add && remove && picker);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(remove->isVisible());
        // Away from the button's edges, where the date's own frame shows the keyboard.
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QVERIFY(title);
        const qreal mark = keyboardMarkContrast(remove, title, picker);
        QVERIFY2(mark >= 3, qPrintable(QString::number(mark)));
    }

    void thePageAroundTheFieldsTakesNoTabStop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("product") << QStringLiteral("product");
        QTest::newRow("post") << QStringLiteral("post");
    }

    // Shift+Tab from a form's first field goes to the control before the
    // page, and Tab from there back to the field: never to the page itself.
    void thePageAroundTheFieldsTakesNoTabStop()
    {
        QFETCH(QString, kind);
        auto form = openForm(kind);
        QVERIFY(waitUntilShownAndActive(*form));
        auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        title->setFocus(Qt::TabFocusReason);
        QTest::keyClick(title, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *before = QApplication::focusWidget();
        QVERIFY(before);
        QVERIFY2(before != scroll && !scroll->isAncestorOf(before), qPrintable(nameOf(before)));
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), nameOf(title));
    }

    void fieldsAreNamedByTheirLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("product, price") << QStringLiteral("product") << QStringLiteral("priceField")
                                        << QStringLiteral("Price");
        QTest::newRow("product, stock") << QStringLiteral("product") << QStringLiteral("stockField")
                                        << QStringLiteral("Stock Quantity");
        QTest::newRow("product, slug") << QStringLiteral("product") << QStringLiteral("slug") << QStringLiteral("Slug");
        QTest::newRow("variant, price") << QStringLiteral("variant") << QStringLiteral("priceField")
                                        << QStringLiteral("Price");
        QTest::newRow("variant, stock") << QStringLiteral("variant") << QStringLiteral("stockField")
                                        << QStringLiteral("Stock Quantity");
        QTest::newRow("shipping option, price") << QStringLiteral("shipping option") << QStringLiteral("priceField")
                                                << QStringLiteral("Price");
        QTest::newRow("post, slug") << QStringLiteral("post") << QStringLiteral("slug") << QStringLiteral("Slug");
    }

    // A screen reader reads the field's label as the name of the text field
    // the keyboard comes into, also where the field wraps it with its message.
    void fieldsAreNamedByTheirLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, label);
        auto form = openForm(kind);
        QWidget *text = field == u"slug" ? form->findChild<SlugField *>()->lineEdit()
                                         : form->findChild<QLineEdit *>(field);
        QVERIFY(text);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(text);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), label);
        // The wrapper is named by nothing of its own: the label is read once.
        for (QWidget *around = text->parentWidget(); around && around->objectName() != u"formField";
             around = around->parentWidget())
            QVERIFY2(around->accessibleName().isEmpty(), qPrintable(nameOf(around)));
    }
};

QTEST_MAIN(KeyboardRoundTest)
#include "tst_keyboardround.moc"
