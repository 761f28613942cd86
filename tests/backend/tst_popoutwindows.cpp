// Pop-out editor windows against the local backend, through the application
// object as the program uses it: each item type's window reads its item within
// the window's website and hosts that type's form, the home window shows its
// notice while the window is open, a delete in the window closes it and reloads
// the home list, the window keeps its own guard and dialog, windows come back
// after a restart and go on sign-out. Pictures of a window with a post open in
// the light and the dark palette are kept with the test results.
#include "app/ContentView.h"
#include "app/LarkspindleApp.h"
#include "app/MainWindow.h"
#include "views/home/AccountMenuButton.h"
#include "app/PopoutWindow.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "backend/Query.h"
#include "components/widgets/EmptyStateView.h"
#include "services/DocumentLockManager.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "components/form/ContentFormView.h"
#include "models/BackendConfig.h"
#include "models/Tag.h"
#include "platform/Updater.h"
#include "services/WindowRestoration.h"
#include "services/AuthManager.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/BackendTest.h"
#include "support/AppFixtures.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/SectionTestHelpers.h"
#include "views/home/HomeView.h"
#include "views/itemwindow/ItemEditorWindow.h"
#include "views/login/LoginView.h"
#include "views/login/SessionEndedSheet.h"
#include "views/tags/TagListView.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The website id that startApp() chooses. The same number goes into ItemWindowData and into the
// website_id filter that the request log is searched for.
constexpr qint64 bakery = 1;

// A null host or a missing label gives an empty string, so a comparison with the expected text
// fails with a message and not with a crash.
QString loadingText(QWidget *host)
{
    auto *label = host ? host->findChild<QLabel *>(QStringLiteral("loadingLabel")) : nullptr;
    return label ? label->text() : QString();
}

// Null for a null host and while the host shows some other widget. Callers use the result at once,
// so they first wait until the host's state is Error or NotFound.
EmptyStateView *emptyState(StatefulHost *host)
{
    return host ? qobject_cast<EmptyStateView *>(host->shown()) : nullptr;
}

// The contents come some time after the window and the form some time after the contents. Null at
// either stage lets loadedForm() call this again and again until the form is there.
ContentFormView *formOf(PopoutWindow *window)
{
    EditorWindowContents *contents = window ? window->editor()->contents() : nullptr;
    return contents ? qobject_cast<ContentFormView *>(contents->form()) : nullptr;
}

// Logged requests with this method to a path ending in `pathEnd`.
int requestCount(const QString &method, const QString &pathEnd)
{
    // The comparison joins method and path, and its bool adds 0 or 1. The log keeps the query
    // string in a field of its own, so a path ending is enough to match a request whatever its
    // filters are.
    int count = 0;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        count += request.value(QLatin1String("method")).toString() == method
            && request.value(QLatin1String("path")).toString().endsWith(pathEnd);
    }
    return count;
}

// A dialog that exists but is hidden counts as none, so a QTRY_VERIFY around this call waits until
// the user could really see it.
QMessageBox *shownDialog(QWidget *host, const QString &name)
{
    auto *dialog = host->findChild<QMessageBox *>(name);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

// QTest keeps its data columns as QVariant, so addColumn and QFETCH need ItemType known to the
// meta type system. The macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(ItemType)

class TestPopoutWindows : public BackendTest
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_app, which is given the raw pointer: members are destroyed in reverse
    // order, so the app goes first, then the settings, then the directory with their file.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<LarkspindleApp> m_app;

    // A new application object on the stored settings, its session ready on the bakery.
    void startApp()
    {
        // The new app is created before the assignment destroys an old one. Callers that restart
        // therefore reset m_app first, or two app objects would be alive on the same settings for
        // a while.
        m_app = AppFixtures::startSignedIn(m_settings.get());
        // A failed check leaves only this helper, before a website is chosen on a null app. The
        // calling test function still goes on.
        QVERIFY(m_app);
        chooseWebsite(bakery);
    }

    // Takes the user and the websites from what the AuthManager has cached, so a user must have
    // been loaded before. An id that is not among the cached websites leaves the state as it was,
    // and the closing check then looks only at the kind of that state.
    void chooseWebsite(qint64 websiteId)
    {
        AuthManager *auth = m_app->authManager();
        for (const WebsiteWithPermission &candidate : auth->cachedWebsites()) {
            if (candidate.website.id == websiteId)
                auth->setAuthState(AuthState::ready(*auth->cachedUser(), candidate));
        }
        QCOMPARE(auth->authState().kind(), AuthState::Case::Ready);
    }

    // Opens through the application object, so the tracker and the stored window list take part as
    // in normal use. Exposed means only that the window is on screen; its item may still be
    // loading, which loadedForm() waits for. Null when the window is not exposed in time.
    PopoutWindow *open(ItemWindowData data)
    {
        PopoutWindow *window = m_app->openPopoutWindow(data);
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    // The window's form once it has read its row.
    ContentFormView *loadedForm(PopoutWindow *window)
    {
        // Set inside the waiting lambda, so the pointer that ended the wait is the one used below
        // and no second lookup is needed.
        ContentFormView *form = nullptr;
        if (!QTest::qWaitFor([&] { return (form = formOf(window)) != nullptr; }, 10000))
            return nullptr;
        FormController *controller = form->formController();
        // The form exists before its row has arrived. Tests type into fields and compare their
        // text, so they must start from the stored values and not from empty fields. This wait has
        // its own 10 seconds after the first one.
        if (!QTest::qWaitFor([controller] { return controller->hasLoadedRow() && !controller->isLoading(); }, 10000))
            return nullptr;
        return form;
    }

    void closeEveryWindow()
    {
        // Skips the question about unsaved edits, so a test that failed halfway through typing
        // cannot hold its window open into the next test.
        for (PopoutWindow *window : m_app->popoutWindows())
            window->closeWithoutAsking();
        // A window may leave the app's list only after the event loop has run, hence a wait and
        // not a single check.
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
    }

    // The backend drops every session; the app's next refresh is refused.
    void endSessionFromServer()
    {
        // The reset has to come before the refresh: the client still holds its session, and only a
        // backend that has forgotten it will refuse to renew it.
        DevBackend::reset();
        try {
            // The refusal arrives as a BackendError, which is the result wanted here, so it is
            // dropped. An exception of another type would still reach the test.
            awaitTask(backendClient().auth().refreshSession());
        } catch (const BackendError &) {
        }
        // The helper returns only when the app itself has noticed, so callers can look for the
        // sign-in sheet straight away.
        QTRY_VERIFY(m_app->authManager()->isSessionEnded());
    }

    // Walks both steps of the login form, the address and then the code sent to it. It returns
    // after pressing the verify button without waiting for the outcome, because callers expect
    // different ones: a question about another user, or the end of the ended session.
    void signInThrough(SessionEndedSheet *sheet, const QString &email)
    {
        LoginView *login = sheet->loginView();
        auto *field = login->findChild<QLineEdit *>(QStringLiteral("emailField"));
        // An address may still stand in the field from earlier, and the typed one would be added
        // to it.
        field->clear();
        QTest::keyClicks(field, email);
        login->findChild<QPushButton *>(QStringLiteral("continueButton"))->click();
        // The code is fetched only after this wait. Asked for sooner, the backend could have no
        // code for the address yet, or an older one.
        QTRY_VERIFY(login->isOTPSent());
        QTest::keyClicks(login->findChild<QLineEdit *>(QStringLiteral("codeField")), DevBackend::latestCode(email));
        login->findChild<QPushButton *>(QStringLiteral("verifyButton"))->click();
    }

    static QMessageBox *otherUserDialog()
    {
        // Searches the widgets of the whole application, because the question need not be a child
        // of the window or sheet the test holds. Null when no visible one exists, so the call can
        // be polled.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == QLatin1String("otherUserDiscardDialog") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    }

    // Waits until the main window has got as far as the home screen, which needs a chosen website,
    // then asks for the section. The new section may not be built yet on return, so callers poll
    // for its list or detail column.
    HomeView *homeOn(MainWindow *main, SidebarItem section)
    {
        HomeView *home = nullptr;
        if (!QTest::qWaitFor([&] { return (home = qobject_cast<HomeView *>(main->contentView()->currentScreen())); },
                             10000))
            return nullptr;
        home->requestSectionChange(section);
        return home;
    }

private slots:
    void initTestCase()
    {
        DevBackend::url();
        // Set before the first app starts, so sessions stay in this process's memory and neither
        // read nor replace one kept on the machine.
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
        // An ini file in the temporary directory keeps the tests apart from the user's own
        // settings. It outlasts each app object, so a restarted app finds what the one before it
        // stored.
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        startApp();
    }

    void init()
    {
        // QTest calls the init() it finds on this class, which hides the one in the base class, so
        // the base's preparation has to be called by name. The same goes for cleanup().
        BackendTest::init();
        // A test that stopped early can leave the app at the website choice. Choosing again gives
        // the next test the Ready state it expects.
        if (m_app->authManager()->authState().kind() != AuthState::Case::Ready)
            chooseWebsite(bakery);
    }

    void cleanup()
    {
        // The windows go before the base class cleans up, so none is still open on its item when
        // that happens.
        closeEveryWindow();
        BackendTest::cleanup();
    }

    void cleanupTestCase() { m_app.reset(); }

    void readsTheItemWithinItsWebsite_data()
    {
        QTest::addColumn<ItemType>("type");
        QTest::addColumn<qint64>("itemId");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("formName");       // empty: "Not Found"
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("notFound");

        // One line per item type. The constructor data below turns each into three rows, so 8
        // types make 24 runs of the test.
        struct Type {
            const char *name;
            ItemType type;
            // Ids are counted per table, so the same number means different items: 3 is the
            // bakery's own episode but another website's event.
            qint64 own;     // an item of the bakery
            qint64 other;   // an item of another website the user administers too
            const char *table;
            const char *loading;
            const char *formName;
            const char *symbol;
            const char *notFound;
        };
        const Type types[] = {
            {"product", ItemType::Product, 1, 4, "products", "Loading product...", "productFormView", "bag",
             "Product not found"},
            {"post", ItemType::Post, 1, 4, "posts", "Loading post...", "postFormView", "doc.text", "Post not found"},
            {"event", ItemType::Event, 1, 3, "events", "Loading event...", "eventFormView", "calendar",
             "Event not found"},
            {"testimonial", ItemType::Testimonial, 1, 3, "testimonials", "Loading testimonial...",
             "testimonialFormView", "star", "Testimonial not found"},
            {"tag", ItemType::Tag, 1, 4, "tags", "Loading tag...", "tagFormView", "tag", "Tag not found"},
            {"episode", ItemType::PodcastEpisode, 3, 1, "podcast_episodes", "Loading episode...",
             "podcastEpisodeFormView", "mic", "Episode not found"},
            {"variant", ItemType::ProductVariant, 1, 3, "product_variants", "Loading variant...",
             "productVariantFormView", "square.stack.3d.up", "Variant not found"},
            {"shipping option", ItemType::ShippingOption, 1, 3, "shipping_options", "Loading shipping option...",
             "shippingOptionFormView", "shippingbox", "Shipping option not found"},
        };
        for (const Type &t : types) {
            // Builds one row from a type and the three things that vary. The row's name joins
            // both, for example "tag: missing id", so a failure tells which type and which case it
            // was.
            const auto row = [&](const char *what, qint64 id, const char *formName) {
                QTest::addRow("%s: %s", t.name, what)
                    << t.type << id << QString::fromLatin1(t.table) << QString::fromLatin1(t.loading)
                    << QString::fromLatin1(formName) << QString::fromLatin1(t.symbol) << QString::fromLatin1(t.notFound);
            };
            // For tags the three rows open ids 1, 999999 and 4. Only the first names a form; the
            // other two expect the same "Not Found" text, so an item of another website looks just
            // like one that does not exist.
            row("own item", t.own, t.formName);
            row("missing id", 999999, "");
            row("item of another website", t.other, "");
        }
    }

    void readsTheItemWithinItsWebsite()
    {
        QFETCH(ItemType, type);
        QFETCH(qint64, itemId);
        QFETCH(QString, table);
        QFETCH(QString, loading);
        QFETCH(QString, formName);
        QFETCH(QString, symbol);
        QFETCH(QString, notFound);
        // The item's read waits a moment, so its loading state can be seen.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/") + table, 0, 1, 600);

        // The delay is set up before the window opens, because the window starts reading on its
        // own and the item's request could otherwise be answered too soon.
        PopoutWindow *window = open({bakery, type, itemId});
        QVERIFY(window);
        // 900 × 700 where the screen has room, within the screen where it has not.
        QCOMPARE(window->size(), QSize(900, 700).boundedTo(window->size()));
        // The frame includes the title bar and borders, which size() leaves out, so this checks
        // that the whole window can be reached on the screen.
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        // The contents are created only once the window has read its website. Until then the
        // window shows a state of its own.
        QTRY_VERIFY_WITH_TIMEOUT(window->editor()->contents(), 10000);
        EditorWindowContents *contents = window->editor()->contents();
        // A plain comparison is enough here because the delayed read keeps the contents in Loading
        // for a moment after they appear.
        QCOMPARE(contents->state(), StatefulHost::State::Loading);
        QCOMPARE(loadingText(contents), loading);

        if (formName.isEmpty()) {
            // Reached for a missing id and for an item of another website alike. Title, symbol and
            // text come from the type, so a wrong type in the window would show up here.
            QTRY_COMPARE_WITH_TIMEOUT(contents->state(), StatefulHost::State::NotFound, 10000);
            QCOMPARE(emptyState(contents)->title(), QStringLiteral("Not Found"));
            QCOMPARE(emptyState(contents)->systemImage(), symbol);
            QCOMPARE(emptyState(contents)->description(), notFound);
        } else {
            ContentFormView *form = loadedForm(window);
            QVERIFY(form);
            QCOMPARE(form->objectName(), formName);
            // The controller's item id is optional, and QCOMPARE wants the same type on both
            // sides.
            QCOMPARE(form->formController()->itemId(), std::optional<qint64>(itemId));
            // The form works on the website named in the window's data.
            QCOMPARE(form->formController()->website().id, bakery);
            // Edit mode with only a delete: no "Close" button in a pop-out window.
            QVERIFY(!form->findChild<QWidget *>(QStringLiteral("closeButton")));
        }
        // The window's read of its item names the item and the window's website.
        bool filtered = false;
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QJsonObject request = entry.toObject();
            // Whole terms are compared, not pieces of the query: "website_id=eq.1" contains
            // "id=eq.1", and "id=eq.10" starts with it, so a search for the text alone would
            // accept a request without the right id filter.
            const QStringList terms = request.value(QLatin1String("query")).toString().split(QLatin1Char('&'));
            // Once true it stays true. The path and both filters must belong to one and the same
            // request, not be spread over several.
            filtered = filtered
                || (request.value(QLatin1String("path")).toString() == QStringLiteral("/rest/v1/") + table
                    && terms.contains(QStringLiteral("id=eq.%1").arg(itemId))
                    && terms.contains(QStringLiteral("website_id=eq.%1").arg(bakery)));
        }
        QVERIFY(filtered);
        // Checked for every row, so an item that could not be found is still counted as open while
        // its window stands.
        QVERIFY(m_app->popoutWindowTracker()->isOpen(type, itemId));
    }

    // The first three rows end in a state of the window itself, since its website could not be
    // had. In the last one the website is read and only the tag's read fails, so the contents show
    // the error.
    void windowStates_data()
    {
        QTest::addColumn<qint64>("websiteId");
        QTest::addColumn<QString>("faultPath"); // a GET that fails with 500; empty: none
        QTest::addColumn<bool>("windowError");  // the window's own state, else its contents'
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description"); // empty: any

        // The website exists but the user has no rights on it. The expected text is the same as
        // for an id that does not exist, so the window does not tell the two apart.
        QTest::newRow("website not administered") << qint64(3) << QString() << false << QStringLiteral("Not Found")
                                                  << QStringLiteral("Could not load the requested item");
        QTest::newRow("missing website") << qint64(999) << QString() << false << QStringLiteral("Not Found")
                                         << QStringLiteral("Could not load the requested item");
        QTest::newRow("website read fails") << bakery << QStringLiteral("/rest/v1/websites") << true
                                            << QStringLiteral("Error") << QString();
        QTest::newRow("item read fails") << bakery << QStringLiteral("/rest/v1/tags") << false
                                         << QStringLiteral("Error") << QString();
    }

    // Whatever the window shows, its item counts as open in a window.
    void windowStates()
    {
        QFETCH(qint64, websiteId);
        QFETCH(QString, faultPath);
        QFETCH(bool, windowError);
        QFETCH(QString, title);
        QFETCH(QString, description);
        if (!faultPath.isEmpty())
            DevBackend::injectFault(QStringLiteral("GET"), faultPath, 500);

        PopoutWindow *window = open({websiteId, ItemType::Tag, 1});
        QVERIFY(window);
        ItemEditorWindow *editor = window->editor();
        StatefulHost *host = editor;
        // Chooses whose state to look at. "item read fails" has the title "Error" and windowError
        // false, so the contents are used. "missing website" also has windowError false, but its
        // title is "Not Found", so the window itself stays chosen; waiting for contents there
        // would time out.
        if (title == QLatin1String("Error") && !windowError) {
            QTRY_VERIFY_WITH_TIMEOUT(editor->contents(), 10000);
            host = editor->contents();
        }
        // Waits for either final state, so if the wrong one comes the title comparison below fails
        // and names it, and not a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(host->state() == StatefulHost::State::Error
                                     || host->state() == StatefulHost::State::NotFound,
                                 10000);
        EmptyStateView *state = emptyState(host);
        QCOMPARE(state->title(), title);
        // An empty description in the row means the wording is left open, but some text must still
        // be there.
        if (!description.isEmpty())
            QCOMPARE(state->description(), description);
        else
            QVERIFY(!state->description().isEmpty());
        if (title == QLatin1String("Error"))
            QCOMPARE(state->systemImage(), QStringLiteral("exclamationmark.triangle"));
        QVERIFY(m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 1));
        window->close();
        // No form was loaded, so there are no edits to ask about and a plain close() is enough to
        // free the item.
        QTRY_VERIFY(!m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 1));
    }

    void oneWindowPerItem()
    {
        PopoutWindow *window = open({bakery, ItemType::Tag, 2});
        // Calls the app directly, since the point is the returned pointer: a second request must
        // give the window that is already there and not a new one.
        QCOMPARE(m_app->openPopoutWindow({bakery, ItemType::Tag, 2}), window);
        // The item is the same whichever website a request names.
        QCOMPARE(m_app->openPopoutWindow({2, ItemType::Tag, 2}), window);
        // Three requests were made, two for website 1 and one for website 2, and they share one
        // window because the item's type and id decide.
        QCOMPARE(m_app->popoutWindows().size(), 1);
    }

    void homeWindowShowsTheNoticeWhileTheWindowIsOpen()
    {
        MainWindow *main = m_app->openMainWindow();
        HomeView *home = homeOn(main, SidebarItem::Tags);
        QVERIFY(home);
        // The selection takes a whole row, so the tag is read here and not put together by hand.
        const Tag bread = awaitTask(backendClient().from(QStringLiteral("tags")).select()
                                        .eq(QStringLiteral("id"), 1).fetchOne<Tag>());
        home->state<Tag>(SidebarItem::Tags)->setSelected(bread);
        // Sets the starting point: the home window has its own form for the tag, so the notice
        // that follows can only come from the pop-out window.
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::EditForm);

        PopoutWindow *window = open({bakery, ItemType::Tag, 1});
        // The tracker already knows the item when the window is open, while the home window may
        // follow a little later, hence the plain check here and the wait on the next one.
        QVERIFY(m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 1));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::PopoutNotice);
        QCOMPARE(home->detailColumn()->objectName(), QStringLiteral("popoutNotice"));
        QVERIFY(loadedForm(window));

        window->close();
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
        // No wait is needed: by the time the window has left the app's list, its item must have
        // been released too.
        QVERIFY(!m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 1));
        // The selection was kept under the notice, so the form comes back without a new choice.
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::EditForm);
        // cleanup() closes the pop-out windows only, so the test removes the main window itself.
        delete main;
    }

    // With a selection, the home window must also let go of the deleted tag. Without one, the list
    // must still reload and nothing may become selected.
    void deleteClosesTheWindowAndReloadsTheHomeList_data()
    {
        QTest::addColumn<bool>("selectedAtHome");
        QTest::newRow("selected in the home window") << true;
        QTest::newRow("not selected") << false;
    }

    void deleteClosesTheWindowAndReloadsTheHomeList()
    {
        QFETCH(bool, selectedAtHome);
        MainWindow *main = m_app->openMainWindow();
        HomeView *home = homeOn(main, SidebarItem::Tags);
        QVERIFY(home);
        TagListView *list = nullptr;
        QTRY_VERIFY((list = dynamic_cast<TagListView *>(home->listColumn())));
        // The count before the delete has to be settled at three, or the later count of two could
        // be met by a list that is still filling.
        QTRY_COMPARE_WITH_TIMEOUT(list->rows().size(), 3, 10000);
        SectionState<Tag> *state = home->state<Tag>(SidebarItem::Tags);
        // The test takes the third row to be tag 3, the one deleted in the window below.
        if (selectedAtHome)
            state->setSelected(list->rows().at(2));

        PopoutWindow *window = open({bakery, ItemType::Tag, 3});
        ContentFormView *form = loadedForm(window);
        QVERIFY(form);
        // This button only asks. The delete itself starts from the confirmation, which is looked
        // up as a child of the form.
        form->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        QMessageBox *confirmation = nullptr;
        QTRY_VERIFY((confirmation = shownDialog(form, QStringLiteral("deleteConfirmation"))));
        confirmation->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();

        // The test does not close the window: it must go by itself once the delete has gone
        // through.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->popoutWindows().isEmpty(), 10000);
        QVERIFY(!m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 3));
        QTRY_VERIFY(dynamic_cast<TagListView *>(home->listColumn()));
        // Looked up again, because the home window may have built a new list column and the
        // earlier pointer would then be dangling.
        list = dynamic_cast<TagListView *>(home->listColumn());
        QTRY_COMPARE_WITH_TIMEOUT(list->rows().size(), 2, 10000);
        // A selection that still named tag 3 would point to a row that is gone.
        QCOMPARE(state->selectedId(), std::nullopt);
        delete main;
    }

    void windowKeepsItsOwnGuard()
    {
        PopoutWindow *window = open({bakery, ItemType::Tag, 2});
        ContentFormView *form = loadedForm(window);
        QVERIFY(form);
        // The typed text makes the form differ from its stored row, which the window's own
        // UnsavedChangesManager must report.
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral(" & cakes"));
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        // Closing asks first; "Cancel" keeps the window and its edits.
        window->close();
        // The close is refused at once and the question comes after it, so the window must still
        // be visible right here.
        QVERIFY(window->isVisible());
        QMessageBox *dialog = nullptr;
        QTRY_VERIFY((dialog = window->editor()->discardDialog()));
        QCOMPARE(dialog->text(), QStringLiteral("You have unsaved changes. Are you sure you want to discard them?"));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        // The first dialog has to be gone before the next close(), or the wait for the second one
        // could pick up the old one.
        QTRY_VERIFY(!window->editor()->discardDialog());
        QVERIFY(window->isVisible());
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        // "Discard" closes it; nothing was written.
        window->close();
        QTRY_VERIFY((dialog = window->editor()->discardDialog()));
        dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
        QVERIFY(!m_app->popoutWindowTracker()->isOpen(ItemType::Tag, 2));
        // Updates go to this REST interface as PATCH, so a count of 0 shows that the discarded
        // text did not reach the tags table.
        QCOMPARE(requestCount(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/tags")), 0);
    }

    // "Sign Out" closes the pop-out windows, so one with unsaved edits asks first.
    void signOutAsksAboutAPopoutWindowsEdits()
    {
        MainWindow *main = m_app->openMainWindow();
        HomeView *home = homeOn(main, SidebarItem::Tags);
        QVERIFY(home);
        PopoutWindow *window = open({bakery, ItemType::Tag, 2});
        ContentFormView *form = loadedForm(window);
        QVERIFY(form);
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral("!"));
        // Triggers the action by its object name without opening the menu, since a shown popup
        // would wait for input. Used twice, for the cancelled and the confirmed sign-out.
        const auto signOut = [home] {
            auto *menu = home->findChild<AccountMenuButton *>(QStringLiteral("accountMenuButton"))->menu();
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String("signOutAction"))
                    action->trigger();
            }
        };

        signOut();
        QMessageBox *dialog = nullptr;
        // The edits belong to the pop-out window, so the question must appear on that window,
        // although the sign-out was started in the home window.
        QTRY_VERIFY((dialog = window->editor()->discardDialog()));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!window->editor()->discardDialog());
        // Cancelling in the pop-out window stops the whole sign-out: the session, the window and
        // its edits must all remain.
        QVERIFY(m_app->authManager()->authState().isSignedIn());
        QCOMPARE(m_app->popoutWindows().size(), 1);
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        signOut();
        QTRY_VERIFY((dialog = window->editor()->discardDialog()));
        dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        // The order matters to the user: sign-out goes ahead only after "Discard", and both the
        // state and the windows follow through the event loop.
        QTRY_VERIFY(!m_app->authManager()->authState().isSignedIn());
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
        QCOMPARE(requestCount(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/tags")), 0);
        delete main;
        // The next tests want a signed-in app again.
        m_app.reset();
        startApp();
    }

    void restartReopensStoredWindowsWithTheirForms()
    {
        open({bakery, ItemType::Event, 1});
        open({bakery, ItemType::Tag, 2});
        // A second WindowRestoration on the same settings reads what the app has stored, which
        // shows that open windows are recorded while they are open and not only at exit.
        QCOMPARE(WindowRestoration(m_settings.get()).popoutWindows().size(), 2);
        // Leaves through quit(), as a normal exit does, and the stored list of two must come
        // through it unharmed.
        m_app->quit();
        m_app.reset();
        // Lets events the old app left in the queue run out before a new app starts on the same
        // settings.
        QApplication::processEvents();

        startApp();
        // Starting the app does not bring the windows back; this call does, from the stored list.
        m_app->restoreWindows();
        const QList<PopoutWindow *> windows = m_app->popoutWindows();
        QCOMPARE(windows.size(), 2);
        QStringList forms;
        for (PopoutWindow *window : windows) {
            ContentFormView *form = loadedForm(window);
            QVERIFY(form);
            forms << form->objectName();
        }
        // The order is compared as well: the windows come back in the order in which they were
        // opened, event first.
        QCOMPARE(forms, (QStringList{QStringLiteral("eventFormView"), QStringLiteral("tagFormView")}));
    }

    // The first row restores the windows at once on a newly built app, before its session is
    // known. The second does so on an app that is already signed in.
    void restoredWindowsShowTheirItemsWhileTheWebsiteIsChosen_data()
    {
        QTest::addColumn<bool>("restoredWhileLoading");
        QTest::newRow("restored as the app starts") << true;
        QTest::newRow("restored at the website choice") << false;
    }

    // The user administers two websites, so every start passes through the
    // website choice. Meanwhile each restored pop-out window reads its item
    // and shows its form, its lock held for the signed-in user, and never
    // says "Not Found". Two windows with no kept place open one off the
    // other, within the screen. Choosing a website keeps each form, edits
    // included.
    void restoredWindowsShowTheirItemsWhileTheWebsiteIsChosen()
    {
        QFETCH(bool, restoredWhileLoading);
        // The two windows belong to different websites, 1 and 2, so whichever website is chosen
        // later, one of them is not on it.
        const ItemWindowData post{bakery, ItemType::Post, 1};
        const ItemWindowData product{2, ItemType::Product, 4};
        m_app->quit();
        m_app.reset();
        QApplication::processEvents();
        {
            // Kept without a place: as after windows the app never saw closing.
            WindowRestoration restoration(m_settings.get());
            // Writing an empty list first drops any place kept for these items by earlier windows.
            // The check below makes sure that none is left, since the later test of their
            // positions depends on it.
            restoration.setPopoutWindows({}, 1);
            restoration.setPopoutWindows({post, product}, 1);
            QVERIFY(!restoration.popoutWindowPlace(post) && !restoration.popoutWindowPlace(product));
        }

        QList<QSharedPointer<QSignalSpy>> states;
        if (restoredWhileLoading) {
            // Built directly and not through AppFixtures, so restoreWindows() below runs without
            // waiting for the sign-in state to settle.
            m_app = std::make_unique<LarkspindleApp>(backendClient(), new Updater(QUrl(), QStringLiteral("1.0")),
                                                     m_settings.get());
        } else {
            m_app = AppFixtures::startSignedIn(m_settings.get());
            QVERIFY(m_app);
        }
        MainWindow *main = m_app->openMainWindow();
        // Deletes the main window on every way out of the test, a failed check included, and
        // before cleanup() runs.
        const auto closeMain = qScopeGuard([main] { delete main; });
        m_app->restoreWindows();
        const QList<PopoutWindow *> windows = m_app->popoutWindows();
        QCOMPARE(windows.size(), 2);
        // The spies are attached right after restoring, so they record each state the windows pass
        // through from here on. A QSignalSpy cannot be copied, so the list holds shared pointers
        // to them.
        for (PopoutWindow *window : windows)
            states.append(QSharedPointer<QSignalSpy>::create(window->editor(), &StatefulHost::stateChanged));
        AuthManager *auth = m_app->authManager();
        // Confirms that the app has stopped at the website choice. The forms below must load
        // without any website having been chosen.
        QTRY_COMPARE_WITH_TIMEOUT(auth->authState().kind(), AuthState::Case::NeedsWebsiteSelection, 10000);
        QTRY_COMPARE(main->contentView()->currentScreen()->objectName(), QStringLiteral("websiteSelector"));

        QList<ContentFormView *> forms;
        for (PopoutWindow *window : windows) {
            ContentFormView *form = loadedForm(window);
            // On failure the message gives the name of the window's state, which tells a window
            // that is still loading from one that shows an error.
            QVERIFY2(form, qPrintable(window->editor()->metaObject()->enumerator(0).valueToKey(
                               int(window->editor()->state()))));
            forms << form;
            // The lock is this user's, as in a window opened after the choice.
            DocumentLockManager *lock = form->formController()->lockManager();
            QVERIFY(lock);
            // The lock is taken by a request of its own and may come after the row, so it gets its
            // own wait.
            QTRY_VERIFY_WITH_TIMEOUT(lock->holdsLock(), 10000);
            QVERIFY(!lock->isLockUnavailable());
        }
        QCOMPARE(forms.at(0)->objectName(), QStringLiteral("postFormView"));
        QCOMPARE(forms.at(1)->objectName(), QStringLiteral("productFormView"));
        // The website comes from the stored window data, since the app has none at this point.
        QCOMPARE(forms.at(1)->formController()->website().id, 2);
        for (const QSharedPointer<QSignalSpy> &spy : std::as_const(states)) {
            // Each recorded signal carries the new state as its first argument. Looking at all of
            // them catches a "Not Found" that showed for a moment and was then replaced by the
            // form.
            for (const QList<QVariant> &change : std::as_const(*spy))
                QVERIFY(change.at(0).value<StatefulHost::State>() != StatefulHost::State::NotFound);
        }
        // Read from the table with a separate client, so the check rests on what the backend has
        // stored and not on what the lock managers believe.
        const QJsonValue locks = awaitTask(PostFixtures::serviceClient()
                                               ->from(QStringLiteral("document_locks"))
                                               .select(QStringLiteral("document_type,document_id,locked_by_user_id"))
                                               .execute());
        QSet<QString> held;
        for (const QJsonValue &row : locks.toArray()) {
            const QJsonObject lock = row.toObject();
            // One text per lock, made of type, item and user: "post:1:1" is post 1 held by user 1.
            held.insert(QStringLiteral("%1:%2:%3")
                            .arg(lock.value(QLatin1String("document_type")).toString())
                            .arg(lock.value(QLatin1String("document_id")).toInteger())
                            .arg(lock.value(QLatin1String("locked_by_user_id")).toInteger()));
        }
        QVERIFY(held.contains(QStringLiteral("post:1:1")));
        QVERIFY(held.contains(QStringLiteral("product:4:1")));

        // One off the other by at least a title bar, each within the screen.
        const QPoint apart = windows.at(1)->geometry().topLeft() - windows.at(0)->geometry().topLeft();
        // One direction is enough, and the second window must lie to the right of or below the
        // first: an offset of (30, 0) passes, while (10, 10) and (-30, 0) fail.
        QVERIFY2(apart.x() >= 24 || apart.y() >= 24, qPrintable(QStringLiteral("%1, %2").arg(apart.x()).arg(apart.y())));
        for (PopoutWindow *window : windows)
            QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));

        auto *title = forms.at(1)->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTest::keyClicks(title, QStringLiteral(" (kept)"));
        // Read back from the field, so the later comparison holds wherever the cursor stood when
        // the text was typed.
        const QString typed = title->text();
        chooseWebsite(bakery);
        // The pointers are compared, not just the kind of form: a form built anew would look the
        // same but would have lost the typed text and its lock manager.
        QCOMPARE(formOf(windows.at(0)), forms.at(0));
        QCOMPARE(formOf(windows.at(1)), forms.at(1));
        QCOMPARE(title->text(), typed);
        QVERIFY(windows.at(1)->unsavedChangesManager()->hasUnsavedChanges());
        // Clears the mark, so nothing is left to ask about when the main window is deleted and
        // cleanup() closes the windows.
        windows.at(1)->unsavedChangesManager()->reset();
    }

    void signOutClosesEveryWindow_data()
    {
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another user signs in") << true;
    }

    // Signing out (the home window asked about edits first) or another user
    // taking over closes every pop-out window: what they show is not theirs.
    void signOutClosesEveryWindow()
    {
        QFETCH(bool, anotherUser);
        open({bakery, ItemType::Tag, 1});
        // One window without edits and one with them: both must go, the edited one without a
        // question.
        PopoutWindow *edited = open({bakery, ItemType::Tag, 2});
        ContentFormView *form = loadedForm(edited);
        QVERIFY(form);
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral("!"));
        QVERIFY(edited->unsavedChangesManager()->hasUnsavedChanges());

        AuthManager *auth = m_app->authManager();
        // Kept as a copy, because the state is replaced below and has to be put back at the end.
        const AuthState before = auth->authState();
        if (anotherUser) {
            // Only the user id differs, from 1 to 2; the website and the permission stay the same.
            // So it is the change of user alone that makes the windows close.
            AppUser other = before.user();
            other.id = 2;
            auth->setAuthState(AuthState::ready(other, before.websiteWithPermission()));
        } else {
            auth->setAuthState(AuthState::unauthenticated());
        }
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
        QVERIFY(m_app->popoutWindowTracker()->openPopoutItems().isEmpty());
        // The stored list must be emptied too, or the next start would open these items again for
        // whoever signs in.
        QVERIFY(WindowRestoration(m_settings.get()).popoutWindows().isEmpty());
        // The next test signs the same user in again on the same client session.
        auth->setAuthState(before);
    }

    // The server ends the session (the backend drops every session; the next
    // refresh is refused): the window and its edits stay under the sign-in
    // sheet, a save meanwhile fails with the sheet's message, another user's
    // sign-in asks first, and the same user signing in again carries on where
    // they were, the save going through.
    void serverEndedSessionKeepsEveryWindow()
    {
        PopoutWindow *edited = open({bakery, ItemType::Tag, 2});
        ContentFormView *form = loadedForm(edited);
        QVERIFY(form);
        // This pointer is used to the end of the test, which is sound only while the form is not
        // rebuilt. The repeated comparisons of formOf() with form keep watch over that.
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        QTest::keyClicks(name, QStringLiteral(" Loaves"));
        const QString typed = name->text();
        AuthManager *auth = m_app->authManager();
        const QString ended = QStringLiteral("Your session has ended. Sign in again to continue.");

        endSessionFromServer();
        // An ended session is a mark beside the state, not a state of its own. The kind stays
        // Ready, which is why the windows are not closed as they are at a sign-out.
        QCOMPARE(auth->authState().kind(), AuthState::Case::Ready);
        QCOMPARE(m_app->popoutWindows(), QList<PopoutWindow *>{edited});
        QCOMPARE(formOf(edited), form);
        QCOMPARE(name->text(), typed);
        QVERIFY(edited->unsavedChangesManager()->hasUnsavedChanges());
        // The sheet is deleted after a successful sign-in. The QPointer then turns null, which the
        // test waits for further down.
        QPointer<SessionEndedSheet> sheet = edited->sessionEndedSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("noticeLabel"))->text(), ended);
        // Escape rejects a QDialog by default. Here it must do nothing, or the user would be left
        // in a window without a session.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(sheet->isVisible());

        awaitTask(form->formController()->save());
        // The failed save comes back through the controller's message and not as an exception, and
        // the edits stay marked as unsaved.
        QCOMPARE(form->formController()->errorMessage(), std::optional<QString>(ended));
        QCOMPARE(name->text(), typed);
        QVERIFY(edited->unsavedChangesManager()->hasUnsavedChanges());

        // Someone else: asked first, and Cancel leaves them signed out again.
        signInThrough(sheet, QStringLiteral("editor@example.com"));
        QMessageBox *ask = nullptr;
        QTRY_VERIFY((ask = otherUserDialog()));
        // With "Cancel" as the default button, pressing Enter by habit does not throw the edits
        // away.
        QCOMPARE(ask->defaultButton()->objectName(), QStringLiteral("cancelButton"));
        ask->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        // The other user had already signed in on the client, so cancelling must drop that session
        // again, while the app keeps user 1 and the ended state.
        QTRY_VERIFY(!backendClient().auth().currentSession());
        QVERIFY(auth->isSessionEnded());
        QCOMPARE(auth->authState().user().id, 1);
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(name->text(), typed);

        // The same user: where they were, and the save goes through.
        sheet->loginView()->findChild<QPushButton *>(QStringLiteral("differentEmailButton"))->click();
        // The button pressed just before brings the login form back to the address step, where
        // signInThrough() starts.
        signInThrough(sheet, QStringLiteral("admin@example.com"));
        QTRY_VERIFY(!auth->isSessionEnded());
        // Null here means that the sheet was really deleted and not merely hidden.
        QTRY_VERIFY(!sheet);
        QCOMPARE(m_app->popoutWindows(), QList<PopoutWindow *>{edited});
        QCOMPARE(formOf(edited), form);
        QCOMPARE(name->text(), typed);
        awaitTask(form->formController()->save());
        QCOMPARE(form->formController()->errorMessage(), std::nullopt);
        QVERIFY(!edited->unsavedChangesManager()->hasUnsavedChanges());
        // Read with another client, so the name comes from the table and not from the form that
        // saved it.
        const QList<Tag> stored = awaitTask(PostFixtures::serviceClient()->from(QStringLiteral("tags")).select(QStringLiteral("*"))
                                                .eq(QStringLiteral("id"), 2).fetch<Tag>());
        QCOMPARE(stored.first().tagName, typed);

        // Ended again, and this time another user's sign-in is let through:
        // the ended session's window goes once "Discard" was chosen.
        QTest::keyClicks(name, QStringLiteral("!"));
        endSessionFromServer();
        // Asked for anew, since the sheet from the first time is gone and the pointer has been
        // null since then.
        sheet = edited->sessionEndedSheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        // The window is deleted when it closes, so the wait below needs a pointer that turns null;
        // the plain pointer must not be used after this.
        QPointer<PopoutWindow> window(edited);
        signInThrough(sheet, QStringLiteral("editor@example.com"));
        QTRY_VERIFY((ask = otherUserDialog()));
        ask->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(!window);
        QVERIFY(!auth->isSessionEnded());
        // The app now belongs to the second user, the result that "Cancel" prevented earlier.
        QCOMPARE(auth->authState().user().id, 2);

        // The next tests want the bakery's admin again.
        awaitTask(backendClient().auth().signOut());
        // The client is not part of the app object, so the second user's session was signed out on
        // it separately before the app is replaced.
        m_app.reset();
        startApp();
    }

    // The same user signs in again after the server ended the session, but
    // meanwhile administers the pop-out window's website no longer: the
    // window is checked as at a sign-in and shows nothing of that website.
    void resumedSessionChecksThePopoutWindowsWebsites()
    {
        // The app itself works on website 2, so losing the bakery must affect the pop-out window
        // alone.
        chooseWebsite(2);
        PopoutWindow *window = open({bakery, ItemType::Tag, 2});
        QVERIFY(loadedForm(window));
        AuthManager *auth = m_app->authManager();
        endSessionFromServer();
        // Done after the session has ended, because endSessionFromServer() resets the backend and
        // that reset must not come after the removal.
        const TestHttp::Reply removed = DevBackend::request("DELETE", QStringLiteral("/rest/v1/website_permissions?id=eq.1"),
                                                            DevBackend::serviceKey());
        QVERIFY2(removed.status >= 200 && removed.status < 300, removed.body.constData());
        QPointer<SessionEndedSheet> sheet = window->sessionEndedSheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        signInThrough(sheet, QStringLiteral("admin@example.com"));
        QTRY_VERIFY(!auth->isSessionEnded());
        QCOMPARE(auth->authState().kind(), AuthState::Case::Ready);
        // The home window's website is still administered, so it stays chosen and the user is not
        // sent back to the website choice.
        QCOMPARE(auth->authState().websiteWithPermission().website.id, 2);
        QTRY_COMPARE_WITH_TIMEOUT(window->editor()->state(), StatefulHost::State::NotFound, 10000);
        // The form must be gone and not just covered, since it holds the data of a website this
        // user may no longer see.
        QVERIFY(!formOf(window));

        // The next tests want the bakery's admin again, with the bakery among the websites.
        awaitTask(backendClient().auth().signOut());
        m_app.reset();
        startApp();
    }

    // Two palettes times two sizes make four runs, each with files of its own, as palette and
    // width are part of the picture's name.
    void picturesOfTheEndedSession_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light small") << false << QSize(720, 560);
        QTest::newRow("light large") << false << QSize(1400, 900);
        QTest::newRow("dark small") << true << QSize(720, 560);
        QTest::newRow("dark large") << true << QSize(1400, 900);
    }

    // The sign-in sheet over a window with its edits, as the user sees it
    // after the server ended the session.
    void picturesOfTheEndedSession()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Set before the window is created, so it is built in the right palette, and in force
        // until the test function returns.
        const PaletteScope palette(dark);
        PopoutWindow *window = open({bakery, ItemType::Tag, 2});
        ContentFormView *form = loadedForm(window);
        QVERIFY(form);
        window->resize(size);
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral(" Loaves"));
        endSessionFromServer();
        QPointer<SessionEndedSheet> sheet = window->sessionEndedSheet();
        QTRY_VERIFY(sheet && sheet->isVisible());
        QVERIFY(SectionTestHelpers::savePicture(*window, QStringLiteral("session-ended-window-%1-%2.png")
                                                             .arg(dark ? "dark" : "light")
                                                             .arg(size.width())));
        // The window with the sheet over it, where the window manager puts a sheet.
        QPixmap picture = window->grab();
        // Grabbing a widget draws that widget and its children only. The sheet is a window of its
        // own, so it is grabbed separately and painted over the first picture.
        const QPixmap sheetPicture = sheet->grab();
        QPainter painter(&picture);
        // Black at 60 of 255, a little under a quarter, dims the window behind the sheet.
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
        // Centred at the top edge: a window 1400 wide with a sheet 400 wide puts it at x = 500. A
        // sheet wider than the window would give a negative x, so it starts at 0 instead.
        painter.drawPixmap(qMax(0, (picture.width() - sheetPicture.width()) / 2), 0, sheetPicture);
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        QVERIFY(picture.save(QStringLiteral("artifacts/session-ended-%1-%2.png")
                                 .arg(dark ? "dark" : "light")
                                 .arg(size.width())));
        // Signing in again ends the ended session, so the next row starts with a working one.
        signInThrough(sheet, QStringLiteral("admin@example.com"));
        QTRY_VERIFY(!m_app->authManager()->isSessionEnded());
        // The typed text is still unsaved, so a plain close() would stop at the question.
        window->closeWithoutAsking();
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        PopoutWindow *window = open({bakery, ItemType::Product, 1});
        // The picture is to show the loaded item, so it waits for the row and not just for the
        // window.
        QVERIFY(loadedForm(window));
        QVERIFY(SectionTestHelpers::savePicture(
            *window, dark ? QStringLiteral("popout-product-dark.png") : QStringLiteral("popout-product-light.png")));
        window->closeWithoutAsking();
        QTRY_VERIFY(m_app->popoutWindows().isEmpty());
    }
};

// The test class is declared in this source file and not in a header, so the moc output for its
// Q_OBJECT has to be included here, after the class.
LARKSPINDLE_TEST_MAIN(TestPopoutWindows)
#include "tst_popoutwindows.moc"
