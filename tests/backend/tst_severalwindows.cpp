// Several main windows (File › New Window) on one session against the local
// backend, through the application object as the program uses it: an item's
// edit form lives in one window at a time, and what is typed into a sheet of
// one window counts in that window's guard for every way out, whichever
// window starts it.
#include "app/ContentView.h"
#include "app/LarkspindleApp.h"
#include "app/MainWindow.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/form/ContentFormView.h"
#include "components/form/FormController.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "components/list/ListColumnBase.h"
#include "components/list/ListColumnModel.h"
#include "components/media/upload/MediaUploadView.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/EmptyStateView.h"
#include "models/BackendConfig.h"
#include "platform/Updater.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "support/AwaitTask.h"
#include "support/AppFixtures.h"
#include "support/DevBackend.h"
#include "support/EditorPageTest.h"
#include "support/SectionTestHelpers.h"
#include "views/home/AccountMenuButton.h"
#include "views/home/HomeView.h"
#include "views/login/LoginView.h"
#include "views/login/SessionEndedSheet.h"
#include "views/media/MediaListView.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostFormView.h"
#include "services/DocumentLockManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QWebEnginePage>


#include <chrono>
#include <memory>
#include <optional>

namespace {

constexpr qint64 bakery = 1;


// Null as well when the home window went.
QMessageBox *shownDiscardDialog(HomeView *home)
{
    if (!home)
        return nullptr;
    auto *dialog = home->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Any "Discard Changes?" shown under `root`: the window's own or a sheet's.
QMessageBox *shownQuestion(QWidget *root)
{
    if (!root)
        return nullptr;
    for (QMessageBox *dialog : root->findChildren<QMessageBox *>(QStringLiteral("discardChangesDialog"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers every "Discard Changes?" shown under `roots` with `button`, from
// inside whatever waits for it (the desktop session's end runs the question in
// a loop of its own); `answered` counts them. Gives up after ten seconds.
struct QuestionAnswerer : QObject
{
    QuestionAnswerer(QList<QPointer<HomeView>> roots, const QString &button)
    {
        timer.setInterval(20);
        waited.start();
        connect(&timer, &QTimer::timeout, this, [this, roots, button] {
            if (waited.elapsed() > 10000)
                timer.stop();
            for (const QPointer<HomeView> &root : roots) {
                if (QMessageBox *dialog = shownQuestion(root)) {
                    ++answered;
                    dialog->findChild<QPushButton *>(button)->click();
                    return;
                }
            }
        });
        timer.start();
    }
    QTimer timer;
    QElapsedTimer waited;
    int answered = 0;
};

ListColumnBase *listOf(HomeView *home)
{
    QWidget *list = home->listColumn();
    if (auto *column = qobject_cast<ListColumnBase *>(list))
        return column;
    return list ? list->findChild<ListColumnBase *>() : nullptr;
}

ContentFormView *editForm(HomeView *home)
{
    return home->detailContent().kind == DetailContent::Kind::EditForm
        ? qobject_cast<ContentFormView *>(home->detailColumn())
        : nullptr;
}

// Live edit locks of the signed-in administrator on one document.
int ownLocks(const QString &documentType, qint64 documentId)
{
    const QJsonArray rows = awaitTask(backendClient()
                                          .from(QStringLiteral("document_locks"))
                                          .select(QStringLiteral("id"))
                                          .eq(QStringLiteral("document_type"), documentType)
                                          .eq(QStringLiteral("document_id"), documentId)
                                          .execute())
                                .toArray();
    return int(rows.size());
}

} // namespace

class TestSeveralWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<LarkspindleApp> m_app;

    // A new application object, its session ready on the bakery.
    void startApp()
    {
        m_app = AppFixtures::startSignedIn(m_settings.get());
        QVERIFY(m_app);
        chooseBakery();
    }

    void chooseBakery()
    {
        AuthManager *auth = m_app->authManager();
        for (const WebsiteWithPermission &candidate : auth->cachedWebsites()) {
            if (candidate.website.id == bakery)
                auth->setAuthState(AuthState::ready(*auth->cachedUser(), candidate));
        }
        QCOMPARE(auth->authState().kind(), AuthState::Case::Ready);
    }

    // A new main window's home window on `section`, its list loaded.
    HomeView *openHome(SidebarItem section)
    {
        MainWindow *main = m_app->openMainWindow();
        if (!QTest::qWaitForWindowExposed(main))
            return nullptr;
        HomeView *home = nullptr;
        if (!QTest::qWaitFor([&] { return (home = qobject_cast<HomeView *>(main->contentView()->currentScreen())); },
                             10000))
            return nullptr;
        home->requestSectionChange(section);
        if (section == SidebarItem::Media) {
            auto *media = qobject_cast<MediaListView *>(home->listColumn());
            if (!media || !QTest::qWaitFor([media] { return !media->isLoading() && !media->media().isEmpty(); }, 10000))
                return nullptr;
            return home;
        }
        ListColumnBase *list = listOf(home);
        if (!list || !QTest::qWaitFor([list] { return !list->isLoading() && list->listView()->model()->rowCount() >= 2; }, 10000))
            return nullptr;
        return home;
    }

    // The first row's edit form, once it has read its row; null if it did not within ten seconds.
    static ContentFormView *openFirstRow(HomeView *home)
    {
        SectionTestHelpers::clickRow(listOf(home)->listView(), 0);
        ContentFormView *form = nullptr;
        const bool loaded = QTest::qWaitFor(
            [&] {
                form = editForm(home);
                return form && form->formController()->hasLoadedRow() && !form->formController()->isLoading();
            },
            10000);
        return loaded ? form : nullptr;
    }

    static MainWindow *windowOf(HomeView *home) { return qobject_cast<MainWindow *>(home->window()); }

    // A posts window with its first post open: the post's body field.
    MarkdownEditorField *openFirstPostsBody(QPointer<HomeView> &home)
    {
        home = openHome(SidebarItem::Posts);
        ContentFormView *form = home ? openFirstRow(home) : nullptr;
        return form ? form->findChild<MarkdownEditorField *>() : nullptr;
    }

    static QMessageBox *otherUserDialog()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == QLatin1String("otherUserDiscardDialog") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    }

    // The media library of `home` chosen and loaded.
    static bool showMedia(HomeView *home)
    {
        home->requestSectionChange(SidebarItem::Media);
        return QTest::qWaitFor(
            [home] {
                auto *media = qobject_cast<MediaListView *>(home->listColumn());
                return media && !media->isLoading() && !media->media().isEmpty();
            },
            10000);
    }

    // The section whose first form `leaving` leaves: the posts offer "Close".
    static SidebarItem sectionLeftBy(const QString &leaving)
    {
        return leaving == QLatin1String("close") ? SidebarItem::Posts : SidebarItem::Tags;
    }

    // The first row's form shown in `home` (on the section sectionLeftBy()
    // gives), an edit typed into it, then left in the way `leaving` names (a
    // section change, "Close") and "Discard" answered, the media library
    // shown after: the window's guard has given up what was open then.
    static void showAndLeaveAForm(HomeView *home, const QString &leaving)
    {
        SectionTestHelpers::clickRow(listOf(home)->listView(), 0);
        ContentFormView *form = nullptr;
        QTRY_VERIFY((form = editForm(home)));
        QTRY_VERIFY(form->formController()->hasLoadedRow() && !form->formController()->isLoading());
        UnsavedChangesManager *guard = windowOf(home)->unsavedChangesManager();
        const bool closing = leaving == QLatin1String("close");
        auto *name = form->findChild<QLineEdit *>(closing ? QStringLiteral("titleField") : QStringLiteral("tagNameField"));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral(" Extra"));
        QVERIFY(guard->hasUnsavedChanges());
        if (closing)
            form->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        else
            home->requestSectionChange(SidebarItem::Media);
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = shownQuestion(home)));
        question->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(!editForm(home));
        QVERIFY(showMedia(home));
        QVERIFY(!editForm(home));
        QVERIFY(!guard->mayHaveUnsavedChanges());
    }

    // The sheet `kind` names ("media": a file's Edit Media; "profile") opened
    // over `home`, with `typed` added to one of its fields, which it returns.
    static QWidget *openSheetAndType(HomeView *home, const QString &kind, const QString &typed, DialogSheet *&sheet)
    {
        sheet = nullptr;
        QWidget *field = nullptr;
        if (kind == QLatin1String("media")) {
            auto *media = qobject_cast<MediaListView *>(home->listColumn());
            media->openEditSheet(media->media().first().id);
            if (!QTest::qWaitFor(
                    [&] { return (sheet = home->findChild<DialogSheet *>(QStringLiteral("mediaEditDialog"))); }, 10000))
                return nullptr;
            field = sheet->findChild<QWidget *>(QStringLiteral("descriptionField"));
        } else {
            home->setShowingProfileSheet(true);
            if (!QTest::qWaitFor([&] { return (sheet = home->findChild<DialogSheet *>(QStringLiteral("profileSheet"))); },
                                 10000))
                return nullptr;
            FormController *profile = sheet->findChild<ContentFormView *>()->formController();
            if (!QTest::qWaitFor([profile] { return profile->hasLoadedRow() && !profile->isLoading(); }, 10000))
                return nullptr;
            field = sheet->findChild<QLineEdit *>(QStringLiteral("lastNameField"));
        }
        if (!field)
            return nullptr;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        return field;
    }

    // takeWayOutAndCancel, after which the window, the session, the sheet and
    // what was typed into it (`typed`) are all still there, and still count.
    void takeWayOutAndCancelKeepsTheSheet(HomeView *home, HomeView *other, QWidget *field, DialogSheet *sheet,
                                          const QString &wayOut, const QString &typed)
    {
        const QPointer<MainWindow> window(windowOf(home));
        takeWayOutAndCancel(home, other, field, sheet, wayOut);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(window && window->isVisible());
        QVERIFY(signedInOnTheBakery());
        QVERIFY(sheet->isVisible());
        QCOMPARE(textOf(field), typed);
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());
    }

    // The way out `wayOut` names taken from the sheet over `home` (its
    // Escape, its close button, Quit, the desktop session's end, or the
    // account menu's "signOut" or "switchWebsite" in `other`), asked about in
    // `home`, and "Cancel" answered.
    void takeWayOutAndCancel(HomeView *home, HomeView *other, QWidget *field, DialogSheet *sheet,
                             const QString &wayOut)
    {
        if (wayOut == QLatin1String("sessionEnd")) {
            QuestionAnswerer answerer({home}, QStringLiteral("cancelButton"));
            QVERIFY(!m_app->confirmEndingSession([] { return true; }));
            QCOMPARE(answerer.answered, 1);
        } else {
            if (wayOut == QLatin1String("escape"))
                QTest::keyClick(field, Qt::Key_Escape);
            else if (wayOut == QLatin1String("closeButton"))
                sheet->close();
            else if (wayOut == QLatin1String("quit"))
                m_app->quit();
            else
                AppFixtures::accountMenuAction(other, wayOut + QStringLiteral("Action"))->trigger();
            QMessageBox *question = nullptr;
            QTRY_VERIFY((question = shownQuestion(home)));
            question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            QTRY_VERIFY(!shownQuestion(home));
        }
        QApplication::processEvents();
    }

    static QString textOf(QWidget *field)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            return line->text();
        return field->property("plainText").toString();
    }

    // Every main window goes, none asking.
    void closeMainWindows()
    {
        for (MainWindow *window : m_app->mainWindows()) {
            window->unsavedChangesManager()->reset();
            delete window;
        }
    }

    bool signedInOnTheBakery() const
    {
        return m_app->authManager()->authState().kind() == AuthState::Case::Ready;
    }

private slots:
    // After Create in the home window the create form goes, its row stored;
    // the keyboard is left on the list's "+", whether Create was clicked
    // (press and release at it) or pressed with Space, Return or the keypad's
    // Enter, so that the key starts the next row, whose first field then
    // takes the keys typed.
    void afterCreateTheKeyboardIsOnNew_data()
    {
        QTest::addColumn<int>("key"); // 0: Create clicked, "+" pressed with Space
        QTest::addColumn<int>("modifiers");
        QTest::newRow("clicked") << 0 << int(Qt::NoModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void afterCreateTheKeyboardIsOnNew()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const bool byKey = key != 0;
        const Qt::Key pressed = byKey ? Qt::Key(key) : Qt::Key_Space;
        const auto held = Qt::KeyboardModifiers(modifiers);
        startApp();
        HomeView *home = openHome(SidebarItem::Testimonials);
        QVERIFY(home);
        home->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home->window()));
        auto *create = listOf(home)->findChild<QToolButton *>(QStringLiteral("createButton"));
        QVERIFY(create);
        const auto newForm = [home](QLineEdit *&first) {
            auto *form = home->findChild<ContentFormView *>();
            first = form && form->formController()->isCreating()
                        ? form->findChild<QLineEdit *>(QStringLiteral("firstNameField")) : nullptr;
            return first && home->window()->focusWidget() == first;
        };
        create->setFocus(Qt::TabFocusReason);
        QTest::keyClick(create, pressed, held);
        QLineEdit *first = nullptr;
        QTRY_VERIFY(newForm(first));
        QTest::keyClicks(first, QStringLiteral("Ada"));
        auto *statement = home->findChild<QWidget *>(QStringLiteral("testimonialTextField"));
        statement->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(statement, QStringLiteral("The bread keeps for days."));
        auto *save = home->findChild<ContentFormView *>()->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY(save->isEnabled());
        QPointer<QWidget> form(home->findChild<ContentFormView *>());
        if (byKey) {
            save->setFocus(Qt::TabFocusReason);
            QTest::keyClick(save, pressed, held);
        } else {
            const QPoint middle = save->rect().center();
            QTest::mousePress(save, Qt::LeftButton, {}, middle);
            QTest::mouseRelease(save, Qt::LeftButton, {}, middle);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form, 10000);
        const QJsonArray stored = awaitTask(backendClient()
                                                .from(QStringLiteral("testimonials"))
                                                .select(QStringLiteral("the_testimonial"))
                                                .eq(QStringLiteral("first_name"), QStringLiteral("Ada"))
                                                .execute())
                                      .toArray();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()[QLatin1String("the_testimonial")].toString(),
                 QStringLiteral("The bread keeps for days."));
        QWidget *keyboard = home->window()->focusWidget();
        QVERIFY2(keyboard == create, keyboard ? qPrintable(keyboard->objectName()) : "nowhere");
        QTest::keyClick(keyboard, pressed, held);
        QTRY_VERIFY(newForm(first));
        QTest::keyClicks(home->window()->focusWidget(), QStringLiteral("abc"));
        QCOMPARE(first->text(), QStringLiteral("abc"));
    }

    void initTestCase()
    {
        DevBackend::url();
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        startApp();
    }

    void init()
    {
        DevBackend::reset();
        if (!m_app->authManager()->authState().isSignedIn()) {
            m_app.reset();
            startApp();
        } else if (!signedInOnTheBakery()) {
            chooseBakery();
        }
    }

    void cleanup() { closeMainWindows(); }

    void cleanupTestCase() { m_app.reset(); }

    // An edit typed into a post's title, Save pressed with its PATCH held,
    // and a way out taken meanwhile (another row, "+", another section, the
    // form's Close, closing the window, Quit, Sign Out): it waits for the
    // save, asking nothing. Stored, the way out goes on, still asking
    // nothing. Refused, or unanswered within the request's bound, the form
    // stays with the edit and says why, and the way out is not taken.
    void aWayOutTakenWhileASaveRunsWaitsForItsOutcome_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<QString>("outcome");
        for (const char *wayOut : {"row", "plus", "section", "close", "window", "quit", "signOut"}) {
            for (const char *outcome : {"stored", "refused", "unanswered"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(wayOut), QLatin1String(outcome))))
                    << QString::fromLatin1(wayOut) << QString::fromLatin1(outcome);
        }
    }

    void aWayOutTakenWhileASaveRunsWaitsForItsOutcome()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, wayOut);
        QFETCH(QString, outcome);
        BackendClient &client = m_app->authManager()->client();
        const auto timeout = client.requestTimeout();
        const auto letGo = qScopeGuard([&client, timeout] {
            client.setRequestTimeout(timeout);
            DevBackend::releaseHeldRequests();
        });
        QPointer<HomeView> home = openHome(SidebarItem::Posts);
        QVERIFY(home);
        const QPointer<ContentFormView> form = openFirstRow(home);
        QVERIFY(form);
        const qint64 post = *home->detailContent().itemId;
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        const QString before = title->text();
        title->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral(" Oferta"));
        const QString typed = before + QStringLiteral(" Oferta");
        const QPointer<MainWindow> window(windowOf(home));
        UnsavedChangesManager *guard = window->unsavedChangesManager();
        int asked = 0;
        connect(guard, &UnsavedChangesManager::showingDiscardConfirmationChanged, this, [&asked](bool showing) {
            asked += showing ? 1 : 0;
        });
        if (outcome == u"unanswered")
            client.setRequestTimeout(1500ms);
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/posts"), 1,
                                 outcome == u"refused" ? 503 : 0);
        auto *save = form->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QVERIFY(form->formController()->isBusy());

        if (wayOut == u"row")
            SectionTestHelpers::clickRow(listOf(home)->listView(), 1);
        else if (wayOut == u"plus")
            listOf(home)->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        else if (wayOut == u"section")
            home->requestSectionChange(SidebarItem::Tags);
        else if (wayOut == u"close")
            form->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        else if (wayOut == u"window")
            window->close();
        else if (wayOut == u"quit")
            m_app->quit();
        else
            AppFixtures::accountMenuAction(home, QStringLiteral("signOutAction"))->trigger();
        // It waits, the form showing that it saves, asking nothing.
        QVERIFY(!QTest::qWaitFor([&asked] { return asked > 0; }, 300));
        QVERIFY(window && window->isVisible());
        QCOMPARE(editForm(home), form.data());
        QVERIFY(form->formController()->isBusy());
        QCOMPARE(asked, 0);

        if (outcome != u"unanswered")
            DevBackend::releaseHeldRequests();
        if (outcome == u"stored") {
            if (wayOut == u"row")
                QTRY_VERIFY_WITH_TIMEOUT(editForm(home) && home->detailContent().itemId != post, 10000);
            else if (wayOut == u"plus")
                QTRY_COMPARE_WITH_TIMEOUT(home->detailContent().kind, DetailContent::Kind::CreateForm, 10000);
            else if (wayOut == u"section")
                QTRY_COMPARE_WITH_TIMEOUT(home->selectedSidebarItem(), SidebarItem::Tags, 10000);
            else if (wayOut == u"close")
                QTRY_COMPARE_WITH_TIMEOUT(home->detailContent().kind, DetailContent::Kind::EmptyState, 10000);
            else if (wayOut == u"signOut")
                QTRY_VERIFY_WITH_TIMEOUT(!m_app->authManager()->authState().isSignedIn(), 10000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 10000);
            QCOMPARE(asked, 0);
            const QJsonArray stored = awaitTask(backendClient()
                                                    .from(QStringLiteral("posts"))
                                                    .select(QStringLiteral("title"))
                                                    .eq(QStringLiteral("id"), post)
                                                    .execute())
                                          .toArray();
            QCOMPARE(stored.at(0).toObject().value(u"title").toString(), typed);
            if (wayOut == u"quit") {
                m_app.reset();
                startApp();
            }
            return;
        }
        // Not stored: the form stays with the edit and the failure's words; the way out is not taken.
        QTRY_VERIFY_WITH_TIMEOUT(!form->formController()->isBusy(), 10000);
        QVERIFY(form->formController()->errorMessage());
        QVERIFY(window && window->isVisible());
        QVERIFY(signedInOnTheBakery());
        QCOMPARE(home->selectedSidebarItem(), SidebarItem::Posts);
        QCOMPARE(editForm(home), form.data());
        QCOMPARE(title->text(), typed);
        QVERIFY(form->formController()->hasChanges());
        QCOMPARE(asked, 0);
        // The user chooses again: now the question comes, as for any edit.
        QVERIFY(!guard->isWriting());
        QVERIFY(guard->mayHaveUnsavedChanges());
    }

    // Quit asks one window about its edits; meanwhile the user edits and
    // saves in another, which the quit passed over when it had none (the
    // question leaves that window open to input). "Discard" answered while
    // that save runs: the quit waits for its outcome, as any way out does.
    // Stored, it goes on; refused, nothing closes, and the edit stays with
    // the failure's words.
    void aSaveStartedWhileQuitAsksInAnotherWindowIsWaitedFor_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("refused") << false;
    }

    void aSaveStartedWhileQuitAsksInAnotherWindowIsWaitedFor()
    {
        QFETCH(bool, stored);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        // The first window: the quit finds nothing to ask about there.
        const QPointer<HomeView> saving = openHome(SidebarItem::Posts);
        QVERIFY(saving);
        const QPointer<ContentFormView> form = openFirstRow(saving);
        QVERIFY(form);
        const qint64 post = *saving->detailContent().itemId;
        const QPointer<HomeView> asking = openHome(SidebarItem::Tags);
        QVERIFY(asking);
        ContentFormView *tag = openFirstRow(asking);
        QVERIFY(tag);
        QTest::keyClicks(tag->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral("s"));
        QVERIFY(windowOf(asking)->unsavedChangesManager()->mayHaveUnsavedChanges());
        QVERIFY(!windowOf(saving)->unsavedChangesManager()->mayHaveUnsavedChanges());

        m_app->quit();
        QMessageBox *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDiscardDialog(asking)));
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        const QString typed = title->text() + QStringLiteral(" Oferta");
        title->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral(" Oferta"));
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/posts"), 1, stored ? 0 : 503);
        auto *save = form->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();

        // The save is waited for: nothing closes meanwhile.
        const QPointer<MainWindow> window(windowOf(saving));
        QVERIFY(!QTest::qWaitFor([&window] { return !window || !window->isVisible(); }, 300));
        QVERIFY(form && form->formController()->isBusy());
        DevBackend::releaseHeldRequests();
        if (stored) {
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 10000);
            const QJsonArray rows = awaitTask(backendClient()
                                                  .from(QStringLiteral("posts"))
                                                  .select(QStringLiteral("title"))
                                                  .eq(QStringLiteral("id"), post)
                                                  .execute())
                                        .toArray();
            QCOMPARE(rows.at(0).toObject().value(u"title").toString(), typed);
            m_app.reset();
            startApp();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(form && !form->formController()->isBusy(), 10000);
        QVERIFY(form->formController()->errorMessage());
        QVERIFY(window && window->isVisible());
        QCOMPARE(title->text(), typed);
        QVERIFY(form->formController()->hasChanges());
    }

    // A new post's Create in one window, words typed into its title while
    // Create runs; before Create is over (its tag still on its way) the new
    // post is listed and opened in another main window, which then holds
    // it. The words stay on screen in the first window, which says where
    // the post is open, and every way out asks; nothing is written over the
    // other window's form, and once that lets go, Create writes the words to
    // the stored post (no second post).
    void wordsTypedWhileCreateRunsStayWhenAnotherWindowOpensTheRow()
    {
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        const QPointer<HomeView> creatingHome = openHome(SidebarItem::Posts);
        QVERIFY(creatingHome);
        const QPointer<HomeView> other = openHome(SidebarItem::Posts);
        QVERIFY(other);
        listOf(creatingHome)->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        QTRY_COMPARE(creatingHome->detailContent().kind, DetailContent::Kind::CreateForm);
        const QPointer<ContentFormView> form = qobject_cast<ContentFormView *>(creatingHome->detailColumn());
        QVERIFY(form);
        auto *post = dynamic_cast<PostFormController *>(form->formController());
        QVERIFY(post);
        QTRY_VERIFY(post->hasLoadedRow() && !post->isLoading());
        const QJsonArray tags = awaitTask(backendClient()
                                              .from(QStringLiteral("tags"))
                                              .select(QStringLiteral("id"))
                                              .eq(QStringLiteral("website_id"), bakery)
                                              .execute())
                                    .toArray();
        QVERIFY(!tags.isEmpty());
        const qint64 tag = tags.at(0).toObject().value(u"id").toInteger();
        post->update([tag](PostFormState &state) {
            state.editableValues().postBody = QStringLiteral("Brot");
            state.addTag(tag);
        });
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        title->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(title, QStringLiteral("Kinderbacken"));
        auto *create = form->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY(create->isEnabled());
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts_tags"));
        create->click();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QWidget *keys = windowOf(creatingHome)->focusWidget();
        QVERIFY(keys && !form->findChild<QLineEdit *>(QStringLiteral("titleField"))->hasFocus());
        QTest::keyClicks(keys, QStringLiteral(" am Samstag"));

        // The post is stored already: the other window lists it and opens it.
        const QJsonArray stored = awaitTask(backendClient()
                                                .from(QStringLiteral("posts"))
                                                .select(QStringLiteral("id"))
                                                .eq(QStringLiteral("title"), QStringLiteral("Kinderbacken"))
                                                .execute())
                                      .toArray();
        QCOMPARE(stored.size(), 1);
        const qint64 created = stored.at(0).toObject().value(u"id").toInteger();
        ListColumnBase *otherList = listOf(other);
        otherList->reload();
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT(!otherList->isLoading() && (row = [&] {
            QAbstractItemModel *model = otherList->listView()->model();
            for (int i = 0; i < model->rowCount(); ++i) {
                if (model->index(i, 0).data(ListColumnModel::IdRole).toLongLong() == created)
                    return i;
            }
            return -1;
        }()) >= 0, 10000);
        SectionTestHelpers::clickRow(otherList->listView(), row);
        QTRY_COMPARE(other->detailContent(), (DetailContent{DetailContent::Kind::EditForm, created}));
        QTRY_VERIFY(editForm(other) && editForm(other)->formController()->hasLoadedRow());

        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!form || !post->isBusy(), 10000);
        // The words stay where they were typed, and say where the post is open.
        QVERIFY2(form && creatingHome->detailColumn() == form, "the form with the words went");
        QTRY_COMPARE(title->text(), QStringLiteral("Kinderbacken am Samstag"));
        QVERIFY(post->errorMessage() && post->errorMessage()->contains(QStringLiteral("another main window")));
        QVERIFY(!create->isEnabled());
        UnsavedChangesManager *guard = windowOf(creatingHome)->unsavedChangesManager();
        QVERIFY(guard->mayHaveUnsavedChanges());
        QCOMPARE(other->detailContent(), (DetailContent{DetailContent::Kind::EditForm, created}));

        // The other window lets go: Create writes the words to the stored post.
        other->requestSectionChange(SidebarItem::Tags);
        QTRY_COMPARE(other->selectedSidebarItem(), SidebarItem::Tags);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        create->click();
        QTRY_VERIFY_WITH_TIMEOUT(!guard->mayHaveUnsavedChanges(), 10000);
        const QJsonArray after = awaitTask(backendClient()
                                               .from(QStringLiteral("posts"))
                                               .select(QStringLiteral("id,title"))
                                               .in(QStringLiteral("title"),
                                                   QStringList{QStringLiteral("Kinderbacken"),
                                                               QStringLiteral("Kinderbacken am Samstag")})
                                               .execute())
                                     .toArray();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.at(0).toObject().value(u"title").toString(), QStringLiteral("Kinderbacken am Samstag"));
    }

    // The item whose form one window shows gets the notice in another; the
    // form moves over once the first window lets go of the item. Only one
    // form, so only one edit lock, and no save of one window's copy over the
    // other's changes (users too, though no pop-out window edits them).
    void anItemHasOneFormAcrossMainWindows_data()
    {
        QTest::addColumn<SidebarItem>("section");
        QTest::addColumn<QString>("lockType");
        QTest::newRow("event") << SidebarItem::Events << QString();
        QTest::newRow("post") << SidebarItem::Posts << QStringLiteral("post");
        QTest::newRow("user") << SidebarItem::Users << QString();
    }

    void anItemHasOneFormAcrossMainWindows()
    {
        QFETCH(SidebarItem, section);
        QFETCH(QString, lockType);
        HomeView *first = openHome(section);
        QVERIFY(first);
        ContentFormView *form = openFirstRow(first);
        QVERIFY(form);
        const qint64 item = *first->detailContent().itemId;

        HomeView *second = openHome(section);
        QVERIFY(second);
        SectionTestHelpers::clickRow(listOf(second)->listView(), 0);
        QTRY_COMPARE(second->sectionState(section)->selectedId(), std::optional<qint64>(item));
        QCOMPARE(second->detailContent(), (DetailContent{DetailContent::Kind::OtherWindowNotice, item}));
        auto *notice = qobject_cast<EmptyStateView *>(second->detailColumn());
        QVERIFY(notice);
        QCOMPARE(notice->title(), QStringLiteral("Editing in Another Main Window"));
        QCOMPARE(notice->description(), QStringLiteral("This item is being edited in another main window."));
        // The first window keeps its form as it was.
        QCOMPARE(editForm(first), form);
        if (!lockType.isEmpty())
            QTRY_COMPARE(ownLocks(lockType, item), 1);

        // Another row in the second window has a form of its own.
        SectionTestHelpers::clickRow(listOf(second)->listView(), 1);
        QTRY_VERIFY(editForm(second));
        QVERIFY(*second->detailContent().itemId != item);
        SectionTestHelpers::clickRow(listOf(second)->listView(), 0);
        QTRY_COMPARE(second->detailContent().kind, DetailContent::Kind::OtherWindowNotice);

        // The first window chooses another row: the second gets the form.
        SectionTestHelpers::clickRow(listOf(first)->listView(), 1);
        QTRY_VERIFY(editForm(second));
        QCOMPARE(*second->detailContent().itemId, item);
        QTRY_VERIFY(editForm(first));
        SectionTestHelpers::clickRow(listOf(first)->listView(), 0);
        QTRY_COMPARE(first->detailContent(), (DetailContent{DetailContent::Kind::OtherWindowNotice, item}));

        // The second window closes: its form comes back to the first.
        QPointer<MainWindow> secondWindow(windowOf(second));
        secondWindow->close();
        QTRY_VERIFY(!secondWindow);
        QTRY_VERIFY(editForm(first));
        QCOMPARE(*first->detailContent().itemId, item);
        FormController *moved = editForm(first)->formController();
        QTRY_VERIFY(moved->hasLoadedRow() && !moved->isLoading());
        if (!lockType.isEmpty())
            QTRY_COMPARE(ownLocks(lockType, item), 1);
    }

    // A new post whose tags failed while another main window already had the
    // post open: the create form takes no lock and writes nothing over that
    // window's save, saying where the post is open, and becomes the post's
    // one form as soon as that window lets it go, reading it again first.
    void aNewPostOpenInAnotherWindowIsThatWindowsToSave()
    {
        HomeView *first = openHome(SidebarItem::Posts);
        QVERIFY(first);
        QTest::mouseClick(first->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(first->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creatingView = qobject_cast<PostFormView *>(first->detailColumn());
        QVERIFY(creatingView);
        PostFormController *creating = creatingView->controller();
        creating->update([](PostFormState &state) {
            state.setTitle(QStringLiteral("Rye Week"));
            state.setPostBody(QStringLiteral("Dark and sour."));
            state.addTag(1);
        });
        QTRY_VERIFY(creating->canSave());
        // The post goes in; its tag waits, then fails.
        const auto release = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts_tags"), 1, 500);
        (void)creating->save();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        const QJsonArray stored = awaitTask(backendClient()
                                                .from(QStringLiteral("posts"))
                                                .select(QStringLiteral("*"))
                                                .eq(QStringLiteral("slug"), QStringLiteral("rye-week"))
                                                .execute())
                                      .toArray();
        QCOMPARE(stored.size(), 1);
        const Post post = decodeRecord<Post>(stored.first());

        // Meanwhile the second window opens the new post.
        HomeView *second = openHome(SidebarItem::Posts);
        QVERIFY(second);
        second->state<Post>(SidebarItem::Posts)->setSelected(post);
        ContentFormView *other = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((other = editForm(second)) && other->formController()->hasLoadedRow()
                                     && !other->formController()->isLoading(),
                                 10000);
        QCOMPARE(*second->detailContent().itemId, post.id);
        QTRY_COMPARE(ownLocks(QStringLiteral("post"), post.id), 1);

        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(creating->heldRowId(), 10000);
        QCOMPARE(creating->heldRowOpenElsewhere(), std::optional<QString>(QStringLiteral("another main window")));
        QVERIFY(!creating->canSave());

        // The post is read once that window lets it go, not before: the form
        // neither takes the lock nor reads the post meanwhile.
        QVERIFY(!QTest::qWaitFor(
            [creating] {
                return creating->lockManager()->holdsLock()
                       || creating->storedRowCheck() != StoredRowCheck::State::Due;
            },
            1000));
        // The second window saves its title; the create form writes nothing over it.
        PostFormController *editing = qobject_cast<PostFormView *>(other)->controller();
        editing->update([](PostFormState &state) { state.setTitle(QStringLiteral("Rye Week, as the other has it")); });
        awaitTask(editing->save());
        QCOMPARE(editing->errorMessage(), std::nullopt);
        awaitTask(creating->save());
        const auto storedTitle = [&post] {
            return awaitTask(backendClient()
                                 .from(QStringLiteral("posts"))
                                 .select(QStringLiteral("title"))
                                 .eq(QStringLiteral("id"), post.id)
                                 .execute())
                .toArray()
                .first()[QStringLiteral("title")]
                .toString();
        };
        QCOMPARE(storedTitle(), QStringLiteral("Rye Week, as the other has it"));
        QVERIFY2(creating->errorMessage()->contains(QStringLiteral("another main window")),
                 qPrintable(*creating->errorMessage()));
        QCOMPARE(ownLocks(QStringLiteral("post"), post.id), 1);

        // The second window lets the post go: the create form is its form now,
        // so the second window shows the notice for it, and the form reads it
        // again and asks before it writes.
        second->state<Post>(SidebarItem::Posts)->clearSelection();
        QTRY_VERIFY_WITH_TIMEOUT(!creating->heldRowOpenElsewhere(), 10000);
        second->state<Post>(SidebarItem::Posts)->setSelected(post);
        QTRY_COMPARE(second->detailContent(), (DetailContent{DetailContent::Kind::OtherWindowNotice, post.id}));
        QTRY_COMPARE_WITH_TIMEOUT(creating->storedRowCheck(), StoredRowCheck::State::Changed, 10000);
        QTRY_COMPARE(ownLocks(QStringLiteral("post"), post.id), 1);
        QCOMPARE(storedTitle(), QStringLiteral("Rye Week, as the other has it"));
    }

    // A form deletes its item in one window while another shows the notice for
    // it: the other window lets the item go and never builds a form on the
    // deleted row, so no edit lock is taken on the gone document either.
    void aDeleteReachesTheWindowsShowingTheNotice_data()
    {
        QTest::addColumn<SidebarItem>("section");
        QTest::addColumn<QString>("lockType");
        QTest::newRow("post") << SidebarItem::Posts << QStringLiteral("post");
        QTest::newRow("event") << SidebarItem::Events << QString();
    }

    void aDeleteReachesTheWindowsShowingTheNotice()
    {
        QFETCH(SidebarItem, section);
        QFETCH(QString, lockType);
        HomeView *deleting = openHome(section);
        QVERIFY(deleting);
        ContentFormView *form = openFirstRow(deleting);
        QVERIFY(form);
        const qint64 item = *deleting->detailContent().itemId;
        if (!lockType.isEmpty())
            QTRY_COMPARE(ownLocks(lockType, item), 1);

        const QPointer<HomeView> noticed = openHome(section);
        QVERIFY(noticed);
        SectionTestHelpers::clickRow(listOf(noticed)->listView(), 0);
        QTRY_COMPARE(noticed->detailContent(), (DetailContent{DetailContent::Kind::OtherWindowNotice, item}));
        const int rowsBefore = listOf(noticed)->listView()->model()->rowCount();

        // Whatever the window with the notice builds on the way, in the order built.
        QList<DetailContent> shown;
        const QMetaObject::Connection watching =
            connect(m_app->popoutWindowTracker(), &PopoutWindowTracker::openFormItemsChanged, noticed,
                    [&shown, noticed] { shown.append(noticed->detailContent()); });
        // The reload the delete causes there: a load of the other window's
        // list that ends without the deleted row, watched from before the delete.
        bool reloadedWithoutTheRow = false;
        ListColumnBase *noticedList = listOf(noticed);
        const QMetaObject::Connection reloading =
            connect(noticedList, &ListColumnBase::loadFinished, noticed, [&reloadedWithoutTheRow, noticedList, item] {
                const QAbstractItemModel *rows = noticedList->listView()->model();
                bool listed = false;
                for (int row = 0; row < rows->rowCount(); ++row)
                    listed = listed || rows->index(row, 0).data(ListColumnModel::IdRole).toLongLong() == item;
                reloadedWithoutTheRow = reloadedWithoutTheRow || !listed;
            });
        const auto stopWatching = qScopeGuard([watching, reloading] {
            disconnect(watching);
            disconnect(reloading);
        });

        form->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        QMessageBox *confirmation = nullptr;
        QTRY_VERIFY((confirmation = form->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"))));
        confirmation->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();

        QTRY_COMPARE_WITH_TIMEOUT(deleting->detailContent().kind, DetailContent::Kind::EmptyState, 10000);
        // The other window's list has reloaded: whatever that window built up
        // to then is in `shown`.
        QTRY_VERIFY_WITH_TIMEOUT(reloadedWithoutTheRow, 10000);
        for (const DetailContent &content : shown)
            QVERIFY2(content.kind != DetailContent::Kind::EditForm, "a form was built on the deleted row");
        QCOMPARE(noticed->detailContent().kind, DetailContent::Kind::EmptyState);
        QCOMPARE(noticed->sectionState(section)->selectedId(), std::nullopt);
        if (!lockType.isEmpty())
            QCOMPARE(ownLocks(lockType, item), 0);
        // The other window's list no longer offers the deleted row.
        QCOMPARE(listOf(noticed)->listView()->model()->rowCount(), rowsBefore - 1);
    }

    // A sheet opened after a form was left with "Discard" counts until it is
    // saved or cancelled: each way out of it, or of its window, asks first,
    // and "Cancel" keeps the sheet and what was typed. "Discard" gave up only
    // the sheets open when it was answered (the guard's mark is per sheet),
    // which every row guards. A form that goes while a sheet is open (the form
    // gives up only its own edits) is the business of
    // aSheetOpenWhileTheFormGoesStillCounts.
    void aSheetOpenedAfterAFormLeftCounts_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::addColumn<QString>("sheetKind");
        QTest::addColumn<QString>("wayOut");
        QTest::newRow("Escape on Edit Media, after a section change") << "section" << "media" << "escape";
        QTest::newRow("Escape on the profile, after Close") << "close" << "profile" << "escape";
        QTest::newRow("close button of the profile, after Close") << "close" << "profile" << "closeButton";
        QTest::newRow("close button of Edit Media, after a section change") << "section" << "media" << "closeButton";
        QTest::newRow("Quit, Edit Media, after Close") << "close" << "media" << "quit";
        QTest::newRow("Quit, the profile, after a section change") << "section" << "profile" << "quit";
        QTest::newRow("sign-out elsewhere, Edit Media, after Close") << "close" << "media" << "signOut";
        QTest::newRow("Switch Website elsewhere, the profile, after a section change")
            << "section" << "profile" << "switchWebsite";
        QTest::newRow("desktop session end, Edit Media, after a section change") << "section" << "media" << "sessionEnd";
        QTest::newRow("desktop session end, the profile, after Close") << "close" << "profile" << "sessionEnd";
    }

    void aSheetOpenedAfterAFormLeftCounts()
    {
        QFETCH(QString, leaving);
        QFETCH(QString, sheetKind);
        QFETCH(QString, wayOut);
        const QPointer<HomeView> home = openHome(sectionLeftBy(leaving));
        QVERIFY(home);
        const bool elsewhere = wayOut == QLatin1String("signOut") || wayOut == QLatin1String("switchWebsite");
        const QPointer<HomeView> other = elsewhere ? openHome(SidebarItem::Tags) : nullptr;
        QVERIFY(!elsewhere || other);
        showAndLeaveAForm(home, leaving);
        if (QTest::currentTestFailed())
            return;

        DialogSheet *sheet = nullptr;
        QWidget *field = openSheetAndType(home, sheetKind, QStringLiteral(" Fresh"), sheet);
        QVERIFY(field);
        const QString typed = textOf(field);
        QVERIFY(typed.endsWith(QLatin1String(" Fresh")));
        QPointer<MainWindow> window(windowOf(home));
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        takeWayOutAndCancelKeepsTheSheet(home, other, field, sheet, wayOut, typed);
    }

    // A sheet opened while the window's form is still deleting its item keeps
    // counting once that form goes: the form's going gives up only its own
    // edits, nothing typed into the sheet, so each way out still asks and
    // "Cancel" keeps the sheet and what was typed.
    void aSheetOpenWhileTheFormGoesStillCounts_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the sheet's close button") << "closeButton";
        QTest::newRow("Quit") << "quit";
        QTest::newRow("sign-out elsewhere") << "signOut";
        QTest::newRow("desktop session end") << "sessionEnd";
    }

    void aSheetOpenWhileTheFormGoesStillCounts()
    {
        QFETCH(QString, wayOut);
        const QPointer<HomeView> home = openHome(SidebarItem::Tags);
        QVERIFY(home);
        const QPointer<HomeView> other = wayOut == QLatin1String("signOut") ? openHome(SidebarItem::Tags) : nullptr;
        QVERIFY(wayOut != QLatin1String("signOut") || other);
        ContentFormView *form = openFirstRow(home);
        QVERIFY(form);
        DevBackend::holdRequests(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/tags"));
        form->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        QMessageBox *confirmation = nullptr;
        QTRY_VERIFY((confirmation = form->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"))));
        confirmation->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);

        DialogSheet *sheet = nullptr;
        QWidget *field = openSheetAndType(home, QStringLiteral("profile"), QStringLiteral(" Fresh"), sheet);
        QVERIFY(field);
        const QString typed = textOf(field);
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(home->detailContent().kind, DetailContent::Kind::EmptyState, 10000);
        QPointer<MainWindow> window(windowOf(home));
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        takeWayOutAndCancelKeepsTheSheet(home, other, field, sheet, wayOut, typed);
    }

    // Letters typed into a post's body while its editor page is stalled (the
    // renderer paused) have not reached the form when the desktop session
    // ends: the end asks about them as about any edit, and "Cancel" keeps the
    // session, the form and, once the page runs again, the letters. Also with
    // a page that answers at once.
    void theSessionsEndAsksAboutLettersStillOnTheirWay_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("page stalled") << true;
        QTest::newRow("page answers at once") << false;
    }

    void theSessionsEndAsksAboutLettersStillOnTheirWay()
    {
        QFETCH(bool, stalled);
        QPointer<HomeView> home;
        MarkdownEditorField *editor = openFirstPostsBody(home);
        QVERIFY(editor);
        const QString body = editor->text();
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        awaitTask(editor->takePageText());
        std::optional<EditorPageTest::StalledPage> stall;
        if (stalled)
            QVERIFY(stall.emplace(*editor).isStalled());
        QTest::keyClicks(input, QStringLiteral("XY"));
        if (!stalled)
            QTRY_COMPARE_WITH_TIMEOUT(editor->text(), body + QStringLiteral("XY"), EditorPageTest::timeoutMs);

        {
            QuestionAnswerer answerer({home}, QStringLiteral("cancelButton"));
            QVERIFY(!m_app->confirmEndingSession([] { return true; }));
            QCOMPARE(answerer.answered, 1);
        }
        if (stalled)
            QVERIFY(stall->resume());
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), body + QStringLiteral("XY"), EditorPageTest::timeoutMs);
        QVERIFY(editForm(home) && editForm(home)->findChild<MarkdownEditorField *>() == editor);
        QVERIFY(windowOf(home)->unsavedChangesManager()->hasUnsavedChanges());
    }

    // Another user signs in after the server ended the session: letters a
    // late editor page has not handed over yet are asked about, but a mere
    // click in a body is not an edit: the pages are asked first, and with
    // nothing changed the sign-in goes through with no question.
    void anotherUsersSignInAsksOnlyAboutEdits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("a click in the body") << QStringLiteral("click");
        QTest::newRow("letters, page stalled") << QStringLiteral("stalled");
        QTest::newRow("letters, page answers at once") << QStringLiteral("letters");
    }

    void anotherUsersSignInAsksOnlyAboutEdits()
    {
        QFETCH(QString, input);
        // The next tests want the bakery's admin again.
        auto restart = qScopeGuard([this] {
            try {
                awaitTask(backendClient().auth().signOut());
            } catch (const BackendError &) {
            }
            m_app.reset();
            startApp();
        });
        QPointer<HomeView> home;
        MarkdownEditorField *editor = openFirstPostsBody(home);
        QVERIFY(editor);
        const QString body = editor->text();
        QWidget *typing = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(typing);
        std::optional<EditorPageTest::StalledPage> stall;
        if (input == u"stalled")
            QVERIFY(stall.emplace(*editor).isStalled());
        if (input == u"click")
            QTest::mouseClick(typing, Qt::LeftButton, {}, QPoint(typing->width() - 10, 10));
        else
            QTest::keyClicks(typing, QStringLiteral("XY"));
        QVERIFY(editor->hasTextOnItsWay());

        AuthManager *auth = m_app->authManager();
        DevBackend::reset();
        try {
            awaitTask(backendClient().auth().refreshSession());
        } catch (const BackendError &) {
        }
        QTRY_VERIFY(auth->isSessionEnded());
        SessionEndedSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = windowOf(home)->contentView()->sessionEndedSheet()) && sheet->isVisible());
        LoginView *login = sheet->loginView();
        auto *email = login->findChild<QLineEdit *>(QStringLiteral("emailField"));
        email->clear();
        QTest::keyClicks(email, QStringLiteral("editor@example.com"));
        login->findChild<QPushButton *>(QStringLiteral("continueButton"))->click();
        QTRY_VERIFY(login->isOTPSent());
        QTest::keyClicks(login->findChild<QLineEdit *>(QStringLiteral("codeField")),
                         DevBackend::latestCode(QStringLiteral("editor@example.com")));
        login->findChild<QPushButton *>(QStringLiteral("verifyButton"))->click();
        QTRY_VERIFY(auth->hasPendingSignIn() || !auth->isSessionEnded());

        if (input == u"click") {
            QTRY_VERIFY_WITH_TIMEOUT(!auth->isSessionEnded(), EditorPageTest::timeoutMs);
            QVERIFY(!otherUserDialog());
            QCOMPARE(auth->authState().user().id, 2);
            return;
        }
        QMessageBox *ask = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ask = otherUserDialog()), EditorPageTest::timeoutMs);
        ask->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!auth->hasPendingSignIn());
        QVERIFY(auth->isSessionEnded());
        if (stall)
            QVERIFY(stall->resume());
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), body + QStringLiteral("XY"), EditorPageTest::timeoutMs);
    }

    // The desktop session's end allowed after "Discard" in each window, and
    // then not happening (another program cancelled the logout): every window
    // holds what it held. The sheet's edits still count until its "Cancel", and
    // then its window asks about nothing; the form's edits stay guarded.
    void aLogoutThatDoesNotHappenLeavesEachWindowAsItWas()
    {
        const QPointer<HomeView> withSheet = openHome(SidebarItem::Tags);
        const QPointer<HomeView> withForm = openHome(SidebarItem::Tags);
        QVERIFY(withSheet && withForm);
        showAndLeaveAForm(withSheet, QStringLiteral("section"));
        DialogSheet *sheet = nullptr;
        QWidget *field = openSheetAndType(withSheet, QStringLiteral("media"), QStringLiteral(" Rye"), sheet);
        QVERIFY(field);
        SectionTestHelpers::clickRow(listOf(withForm)->listView(), 1);
        ContentFormView *form = nullptr;
        QTRY_VERIFY((form = editForm(withForm)));
        QTRY_VERIFY(form->formController()->hasLoadedRow() && !form->formController()->isLoading());
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("tagNameField")), QStringLiteral(" Extra"));
        UnsavedChangesManager *sheetsGuard = windowOf(withSheet)->unsavedChangesManager();
        UnsavedChangesManager *formsGuard = windowOf(withForm)->unsavedChangesManager();
        QVERIFY(sheetsGuard->hasUnsavedChanges() && formsGuard->hasUnsavedChanges());

        {
            QuestionAnswerer answerer({withSheet, withForm}, QStringLiteral("discardButton"));
            QVERIFY(m_app->confirmEndingSession([] { return true; }));
            QCOMPARE(answerer.answered, 2);
        }
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheetsGuard->unsavedChangesFlag());
        QVERIFY(sheetsGuard->hasUnsavedChanges());
        QVERIFY(formsGuard->hasUnsavedChanges());

        // The sheet still asks before its edits go.
        QTest::keyClick(field, Qt::Key_Escape);
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = shownQuestion(withSheet)));
        question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!shownQuestion(withSheet));
        QVERIFY(sheet->isVisible());

        // Cancelled as labelled: nothing is left to ask about in its window.
        QPointer<DialogSheet> gone(sheet);
        sheet->findChild<QPushButton *>(QStringLiteral("sheetCancelButton"))->click();
        QTRY_VERIFY(!gone);
        QVERIFY(!sheetsGuard->mayHaveUnsavedChanges());
        withSheet->requestSectionChange(SidebarItem::Tags);
        QTRY_COMPARE(withSheet->selectedSidebarItem(), std::optional<SidebarItem>(SidebarItem::Tags));
        QVERIFY(!shownQuestion(withSheet));

        // The form's edits are still guarded.
        withForm->requestSectionChange(SidebarItem::Media);
        QTRY_VERIFY((question = shownQuestion(withForm)));
        question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!shownQuestion(withForm));
        QCOMPARE(editForm(withForm), form);
    }

    // "Sign Out" in one window reaches the profile sheet open in another: that
    // window asks about the sheet's edits, and "Cancel" keeps sheet and session.
    void signOutElsewhereAsksAboutAProfileSheetsEdits()
    {
        const QPointer<HomeView> withSheet = openHome(SidebarItem::Tags);
        HomeView *other = openHome(SidebarItem::Tags);
        QVERIFY(withSheet && other);
        withSheet->setShowingProfileSheet(true);
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = withSheet->findChild<DialogSheet *>(QStringLiteral("profileSheet"))));
        FormController *profile = sheet->findChild<ContentFormView *>()->formController();
        QTRY_VERIFY(profile->hasLoadedRow() && !profile->isLoading());
        auto *firstName = sheet->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        const QString typed = firstName->text() + QStringLiteral(" Jr");
        QTest::keyClicks(firstName, QStringLiteral(" Jr"));
        QVERIFY(windowOf(withSheet)->unsavedChangesManager()->hasUnsavedChanges());
        QVERIFY(!windowOf(other)->unsavedChangesManager()->hasUnsavedChanges());

        AppFixtures::accountMenuAction(other, QStringLiteral("signOutAction"))->trigger();
        QMessageBox *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDiscardDialog(withSheet)));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!shownDiscardDialog(withSheet));
        QVERIFY(signedInOnTheBakery());
        QVERIFY(sheet->isVisible());
        QCOMPARE(firstName->text(), typed);

        // "Discard": the session ends, the sheet with it.
        QPointer<DialogSheet> gone(sheet);
        AppFixtures::accountMenuAction(other, QStringLiteral("signOutAction"))->trigger();
        QTRY_VERIFY((dialog = shownDiscardDialog(withSheet)));
        dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(!m_app->authManager()->authState().isSignedIn());
        QTRY_VERIFY(!gone);
    }

    // A file's caption typed into the media edit sheet holds back "Switch
    // Website" in another window and the sheet's own window's close; the
    // sheet's "Cancel" still drops it without asking.
    void mediaEditSheetHoldsBackSwitchingAndClosing()
    {
        const QPointer<HomeView> withSheet = openHome(SidebarItem::Media);
        HomeView *other = openHome(SidebarItem::Tags);
        QVERIFY(withSheet && other);
        auto *media = qobject_cast<MediaListView *>(withSheet->listColumn());
        media->openEditSheet(media->media().first().id);
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = withSheet->findChild<DialogSheet *>(QStringLiteral("mediaEditDialog"))));
        auto *caption = sheet->findChild<QLineEdit *>(QStringLiteral("captionField"));
        QTest::keyClicks(caption, QStringLiteral(" (new)"));
        const QString typed = caption->text();

        AppFixtures::accountMenuAction(other, QStringLiteral("switchWebsiteAction"))->trigger();
        QMessageBox *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDiscardDialog(withSheet)));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!shownDiscardDialog(withSheet));
        QVERIFY(signedInOnTheBakery());
        QCOMPARE(caption->text(), typed);

        QPointer<MainWindow> window(windowOf(withSheet));
        window->close();
        QTRY_VERIFY((dialog = shownDiscardDialog(withSheet)));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!shownDiscardDialog(withSheet));
        QVERIFY(window && window->isVisible());
        QCOMPARE(caption->text(), typed);

        // The sheet's "Cancel" leaves as labelled, and nothing is held back any more.
        QPointer<DialogSheet> gone(sheet);
        sheet->findChild<QPushButton *>(QStringLiteral("sheetCancelButton"))->click();
        QTRY_VERIFY(!gone);
        QVERIFY(!window->unsavedChangesManager()->hasUnsavedChanges());
        AppFixtures::accountMenuAction(other, QStringLiteral("switchWebsiteAction"))->trigger();
        QTRY_COMPARE(m_app->authManager()->authState().kind(), AuthState::Case::NeedsWebsiteSelection);
        QVERIFY(!shownDiscardDialog(withSheet));
    }

    // "Quit" asks the window whose sheet holds edits once; after "Discard" every
    // window closes without asking again.
    void quitAsksAboutASheetsEditsOnce()
    {
        const QPointer<HomeView> withSheet = openHome(SidebarItem::Tags);
        QVERIFY(withSheet && openHome(SidebarItem::Tags));
        withSheet->setShowingProfileSheet(true);
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = withSheet->findChild<DialogSheet *>(QStringLiteral("profileSheet"))));
        FormController *profile = sheet->findChild<ContentFormView *>()->formController();
        QTRY_VERIFY(profile->hasLoadedRow() && !profile->isLoading());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("-Smith"));

        QPointer<MainWindow> window(windowOf(withSheet));
        m_app->quit();
        QMessageBox *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDiscardDialog(withSheet)));
        dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY(!window);
        QTRY_VERIFY(m_app->mainWindows().isEmpty());
    }

    // The end of the desktop session asks about the files chosen in the upload
    // sheet; once given up, the windows close without asking again.
    void uploadSheetHoldsBackTheEndOfTheDesktopSession()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        const QString path = m_dir.filePath(QStringLiteral("loaf.png"));
        QVERIFY(picture.save(path));

        const QPointer<HomeView> withSheet = openHome(SidebarItem::Media);
        QVERIFY(openHome(SidebarItem::Tags));
        qobject_cast<MediaListView *>(withSheet->listColumn())->showUploadSheet();
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = withSheet->findChild<DialogSheet *>(QStringLiteral("mediaUploadSheet"))));
        auto *upload = sheet->findChild<MediaUploadView *>();
        upload->addFiles({path});
        QTRY_COMPARE(upload->batch().files().size(), 1);

        // The session manager waits for the answer: the dialog is answered from
        // inside its wait, by the button the test names; after ten seconds
        // unanswered, by "Cancel", so the wait ends and the test fails.
        const auto answer = [withSheet](const QString &button) {
            auto answered = std::make_shared<QString>();
            auto *timer = new QTimer(withSheet);
            timer->setInterval(20);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(timer, &QTimer::timeout, withSheet, [timer, withSheet, button, answered, waited] {
                QMessageBox *dialog = shownDiscardDialog(withSheet);
                if (!dialog && waited.elapsed() < 10000)
                    return;
                timer->stop();
                timer->deleteLater();
                if (!dialog)
                    return;
                const QString clicked = waited.elapsed() < 10000 ? button : QStringLiteral("cancelButton");
                *answered = clicked;
                dialog->findChild<QPushButton *>(clicked)->click();
            });
            timer->start();
            return answered;
        };
        std::shared_ptr<QString> answered = answer(QStringLiteral("cancelButton"));
        QVERIFY(!m_app->confirmEndingSession([] { return true; }));
        QCOMPARE(*answered, QStringLiteral("cancelButton"));
        QVERIFY(sheet->isVisible());
        QCOMPARE(upload->batch().files().size(), 1);

        // The sheet's own "Cancel" drops the files without asking, as labelled.
        QPointer<DialogSheet> gone(sheet);
        sheet->findChild<QPushButton *>(QStringLiteral("sheetCancelButton"))->click();
        QTRY_VERIFY(!gone);
        QVERIFY(!shownDiscardDialog(withSheet));
        QVERIFY(!windowOf(withSheet)->unsavedChangesManager()->hasUnsavedChanges());

        qobject_cast<MediaListView *>(withSheet->listColumn())->showUploadSheet();
        QTRY_VERIFY((sheet = withSheet->findChild<DialogSheet *>(QStringLiteral("mediaUploadSheet"))));
        upload = sheet->findChild<MediaUploadView *>();
        upload->addFiles({path});
        QTRY_COMPARE(upload->batch().files().size(), 1);
        answered = answer(QStringLiteral("discardButton"));
        QVERIFY(m_app->confirmEndingSession([] { return true; }));
        QCOMPARE(*answered, QStringLiteral("discardButton"));
    }
};

QTEST_MAIN(TestSeveralWindows)
#include "tst_severalwindows.moc"
