// The home window's posts section against the local backend, through the
// process-wide client as the app uses it: the list in the middle column, the
// post form for the chosen post, the window's guard over its edits, a save
// that re-reads that post; and a picture of it for a person to look at,
// taken by the pictures command.
#include "backend/Auth.h"
#include "backend/MemorySessionStore.h"
#include "services/DocumentLockManager.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/MediaURLs.h"
#include "platform/ImageCache.h"
#include "components/media/images/MediaPreview.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "support/PostFormFixture.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"
#include "support/SignedInTest.h"
#include "support/TestMain.h"
#include "services/AuthManager.h"
#include "views/home/HomeView.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/SaveButton.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostFormView.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"

#include <QAbstractButton>
#include <QListView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace PostFixtures;

// One signed-in session for the whole run, as the app has.
class TestPostsSection : public SignedInTest
{
    Q_OBJECT

    // The home window as the app shows it, `tracker` following its pop-out windows.
    std::unique_ptr<HomeView> showHome(PopoutWindowTracker &tracker)
    {
        ViewEnvironment environment = fixture->environment();
        environment.popoutWindowTracker = &tracker;
        const AuthState session = fixture->authManager()->authState();
        auto home = std::make_unique<HomeView>(environment, session.user(), session.websiteWithPermission());
        home->setWindowTitle(QStringLiteral("Posts section"));
        home->resize(1180, 720);
        home->show();
        return home;
    }

    struct Chosen
    {
        PostListView *list = nullptr;
        int row = -1;   // the first loaf's row in the list
        PostFormView *form = nullptr;
    };

    // Opens the posts section from the sidebar and chooses the first loaf;
    // returns once its form has loaded.
    void chooseTheFirstLoaf(HomeView &home, Chosen &chosen)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        auto *sidebar = home.findChild<QListWidget *>(QStringLiteral("sidebar"));
        const QList<QListWidgetItem *> posts = sidebar->findItems(QStringLiteral("Posts"), Qt::MatchExactly);
        QCOMPARE(posts.size(), 1);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(posts.first()).center());
        PostListView *list = nullptr;
        QTRY_VERIFY((list = qobject_cast<PostListView *>(home.listColumn())));
        chosen.list = list;
        QTRY_COMPARE(list->column()->content(), ListColumnBase::Content::Rows);
        QTRY_VERIFY(list->details()->documentLocks().contains(2));

        // Choose the first loaf: the detail column builds the form for it.
        QListView *rows = list->column()->listView();
        for (int index = 0; index < list->column()->rows().size(); ++index) {
            if (list->column()->rows().at(index).id == 1)
                chosen.row = index;
        }
        QVERIFY(chosen.row >= 0);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(chosen.row, 0)).center());
        QCOMPARE(home.state<Post>(SidebarItem::Posts)->selectedId(), std::optional<qint64>(1));
        QTRY_COMPARE(home.detailContent().itemId, std::optional<qint64>(1));

        auto *form = qobject_cast<PostFormView *>(home.detailColumn());
        QVERIFY(form);
        QSignalSpy formLoaded(form->controller(), &PostFormController::loadFinished);
        QVERIFY(formLoaded.wait(10000));
        chosen.form = form;
    }

    // Waits until the thumbnails of the rows on screen are read.
    static void awaitThumbnails(const PostListView &list)
    {
        for (const Media &media : list.details()->postMedia())
            QTRY_VERIFY(ImageCache::shared().find(*MediaURLs::thumbnailURL(media.filename), ThumbnailImageSource::shown()));
    }

private slots:
    void listAndFormInTheHomeWindow()
    {
        // The application's client signed in through the session object, as the app does.
        UnsavedChangesManager &guard = *fixture->guard();
        // Eli is editing the winter menu right now.
        setPostLocks({lockRow(1, 2, 2, 20)});
        PopoutWindowTracker tracker;
        const auto shown = showHome(tracker);
        HomeView &home = *shown;
        Chosen chosen;
        chooseTheFirstLoaf(home, chosen);
        if (QTest::currentTestFailed())
            return;
        PostListView *list = chosen.list;
        const int row = chosen.row;
        PostFormView *form = chosen.form;
        QListView *rows = list->column()->listView();
        auto *state = home.state<Post>(SidebarItem::Posts);

        // An edit in the form holds the list's selection behind the window's dialog.
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Our very first loaf"));
        QVERIFY(guard.hasUnsavedChanges());
        const int other = row == 0 ? 1 : 0;
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(other, 0)).center());
        auto *dialog = home.findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(home.detailColumn(), form);

        // Saving re-reads that one post in place.
        form->findChild<FormHeaderBar *>()->saveButton()->click();
        QTRY_COMPARE(list->column()->rows().at(row).title, QStringLiteral("Our very first loaf"));
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        QCOMPARE(state->selected()->title, QStringLiteral("Our very first loaf"));
        QVERIFY(!guard.hasUnsavedChanges());

        // The thumbnails of the rows on screen are read with the post open.
        awaitThumbnails(*list);
    }

    void picturesOfTheSection_data()
    {
        addPaletteRows();
    }

    // The home window on the posts section, a post being edited by Eli among
    // the rows and the first loaf open in the form.
    void picturesOfTheSection()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        setPostLocks({lockRow(1, 2, 2, 20)});
        PopoutWindowTracker tracker;
        const auto home = showHome(tracker);
        Chosen chosen;
        chooseTheFirstLoaf(*home, chosen);
        if (QTest::currentTestFailed())
            return;
        awaitThumbnails(*chosen.list);
        auto *image = chosen.form->findChild<QWidget *>(QStringLiteral("featuredImagePreview"))->findChild<MediaPreview *>();
        QTRY_VERIFY_WITH_TIMEOUT(image->content().kind == MediaThumbnailPainter::Content::Kind::Image
                                     && image->content().fade >= 1.0,
                                 15000);
        QVERIFY(ScreenPictures::save(*home, QStringLiteral("posts-section-%1.png").arg(dark ? "dark" : "light")));
    }

    // A post someone else is editing: its form takes no input, "Close"
    // included, while the list, the sidebar and "plus" beside it still lead on.
    void formUnderAnotherEditorsLockTrapsNothing()
    {
        PostFormFixture &fixture = *this->fixture;
        setPostLocks({lockRow(1, 2, 2, 20)});
        const AuthState session = fixture.authManager()->authState();
        HomeView home(fixture.environment(), session.user(), session.websiteWithPermission());
        home.resize(1180, 720);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        auto *sidebar = home.findChild<QListWidget *>(QStringLiteral("sidebar"));
        const auto openSection = [&](const QString &name) {
            const QListWidgetItem *item = sidebar->findItems(name, Qt::MatchExactly).value(0);
            if (item)
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(item).center());
            return item != nullptr;
        };
        PostListView *list = nullptr;
        const auto clickPost = [&](qint64 id) {
            QListView *rows = list->column()->listView();
            for (int index = 0; index < list->column()->rows().size(); ++index) {
                if (list->column()->rows().at(index).id == id) {
                    const QRect place = rows->visualRect(rows->model()->index(index, 0));
                    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, place.center());
                    return true;
                }
            }
            return false;
        };
        const auto heldForm = [&]() -> PostFormView * {
            if (!clickPost(2))
                return nullptr;
            PostFormView *form = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] {
                    form = qobject_cast<PostFormView *>(home.detailColumn());
                    return form && form->controller()->itemId() == std::optional<qint64>(2)
                           && form->controller()->isLockedByOtherUser();
                },
                10000);
            return shown ? form : nullptr;
        };

        QVERIFY(openSection(QStringLiteral("Posts")));
        QTRY_VERIFY((list = qobject_cast<PostListView *>(home.listColumn())));
        QTRY_COMPARE(list->column()->content(), ListColumnBase::Content::Rows);
        PostFormView *held = heldForm();
        QVERIFY(held);
        QVERIFY(!held->findChild<QPushButton *>(QStringLiteral("closeButton"))->isEnabled());
        QVERIFY(!held->findChild<FormHeaderBar *>()->isEnabled());

        // The list leads to another post, whose form is the user's own.
        QVERIFY(clickPost(1));
        PostFormView *free = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((free = qobject_cast<PostFormView *>(home.detailColumn()))
                                     && free->controller()->itemId() == std::optional<qint64>(1)
                                     && free->controller()->lockManager()->holdsLock(),
                                 10000);
        QVERIFY(free->findChild<QPushButton *>(QStringLiteral("closeButton"))->isEnabled());
        QVERIFY(free->findChild<FormHeaderBar *>()->isEnabled());

        // The sidebar leads out of the section.
        QVERIFY(heldForm());
        QVERIFY(openSection(QStringLiteral("Products")));
        QTRY_VERIFY(!qobject_cast<PostListView *>(home.listColumn()));

        // "plus" opens a new post in the held one's place.
        QVERIFY(openSection(QStringLiteral("Posts")));
        QTRY_VERIFY((list = qobject_cast<PostListView *>(home.listColumn())));
        QTRY_COMPARE(list->column()->content(), ListColumnBase::Content::Rows);
        QVERIFY(heldForm());
        auto *create = list->findChild<QAbstractButton *>(QStringLiteral("createButton"));
        QVERIFY(create && create->isVisible() && create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(home.detailContent().kind, DetailContent::Kind::CreateForm);
        auto *created = qobject_cast<PostFormView *>(home.detailColumn());
        QVERIFY(created && created->controller()->isCreating());
        QVERIFY(created->findChild<QPushButton *>(QStringLiteral("closeButton"))->isEnabled());
    }

    // In the home window: "plus" while the new post's form is open keeps the
    // form and what was typed. A new post whose tags failed is that post's one
    // form across the windows until its retry stores the tags; the retry ends
    // create mode.
    void newPostWhoseTagsFailedIsItsOneFormAcrossWindows()
    {
        PostFormFixture &fixture = *this->fixture;
        setPostLocks({});
        PopoutWindowTracker tracker;
        ViewEnvironment environment = fixture.environment();
        environment.popoutWindowTracker = &tracker;
        const AuthState session = fixture.authManager()->authState();
        HomeView home(environment, session.user(), session.websiteWithPermission());
        home.resize(1180, 720);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        auto *sidebar = home.findChild<QListWidget *>(QStringLiteral("sidebar"));
        const QListWidgetItem *posts = sidebar->findItems(QStringLiteral("Posts"), Qt::MatchExactly).value(0);
        QVERIFY(posts);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(posts).center());
        PostListView *list = nullptr;
        QTRY_VERIFY((list = qobject_cast<PostListView *>(home.listColumn())));
        QTRY_COMPARE(list->column()->content(), ListColumnBase::Content::Rows);

        auto *create = list->findChild<QAbstractButton *>(QStringLiteral("createButton"));
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(home.detailContent().kind, DetailContent::Kind::CreateForm);
        auto *form = qobject_cast<PostFormView *>(home.detailColumn());
        QVERIFY(form);
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(form->isVisible() && title->isEnabled());
        QTest::keyClicks(title, QStringLiteral("Rye Week"));
        QVERIFY(fixture.guard()->hasUnsavedChanges());
        QTest::mouseClick(create, Qt::LeftButton);
        auto *dialog = home.findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
        QVERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(home.detailColumn(), form);
        QCOMPARE(title->text(), QStringLiteral("Rye Week"));

        PostFormController *controller = form->controller();
        controller->update([](PostFormState &state) {
            state.setPostBody(QStringLiteral("Dark and sour."));
            state.addTag(1);
        });
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts_tags"), 500);
        QTRY_VERIFY(controller->canSave());
        form->findChild<FormHeaderBar *>()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(controller->heldRowId(), 10000);
        const qint64 created = *controller->heldRowId();
        const QString key = PopoutWindowTracker::popoutKey(ItemType::Post, created);
        // Another window would show the notice for it; this one keeps its create form.
        QObject otherWindow;
        QVERIFY(tracker.formItemsElsewhere(&otherWindow).contains(key));
        QCOMPARE(home.detailContent().kind, DetailContent::Kind::CreateForm);
        QCOMPARE(home.detailColumn(), form);
        QVERIFY(home.state<Post>(SidebarItem::Posts)->isCreating());

        QTRY_VERIFY_WITH_TIMEOUT(controller->canSave(), 10000);
        form->findChild<FormHeaderBar *>()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!home.state<Post>(SidebarItem::Posts)->isCreating(), 10000);
        QVERIFY(!tracker.formItemsElsewhere(&otherWindow).contains(key));
        QCOMPARE(fixture.rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), created).size(), 1);
    }
};

LARKSPINDLE_TEST_MAIN(TestPostsSection)
#include "tst_postssection.moc"
