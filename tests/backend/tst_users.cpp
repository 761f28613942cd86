// The users list and the user form against the local backend: the list comes
// from one remote call per load and a save re-finds the saved user by id while
// that user is still the selection;
// a save writes the user's row and then, only when it changed, the permission
// (a permission that matches no row is an error);
// the form hands the window's guard back when it leaves; pictures of the
// section with a user open in the light and the dark palette.
#include "backend/Query.h"
#include "components/form/DiscardChangesDialog.h"
#include "platform/ImageCache.h"
#include "platform/ImageNetwork.h"
#include "services/UnsavedChangesManager.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/TestSupport.h"
#include "support/SignedInTest.h"
#include "support/ScreenPictures.h"
#include "views/users/LinksAndTagsEditor.h"
#include "views/users/UserFormView.h"
#include "views/users/UserListView.h"
#include "views/users/UsersView.h"
#include "views/home/HomeView.h"
#include "services/AuthManager.h"
#include "support/SectionTestHelpers.h"

#include <QAbstractButton>
#include <QAbstractNetworkCache>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 bakery = 1;

} // namespace

class UsersTest : public SignedInTest
{
    Q_OBJECT


    WebsiteUser websiteUser(qint64 id) const { return fixture->websiteUser(bakery, id); }

    QList<qint64> storedTags(qint64 userId) const
    {
        QList<qint64> ids;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("app_user_tags"), QStringLiteral("user_id"), userId))
            if (row.toObject().value(QLatin1String("website_id")).toInteger() == bakery)
                ids.append(row.toObject().value(QLatin1String("tag_id")).toInteger());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // `home` shown at `size` on the users section: its user list once loaded, else null.
    static UserListView *showUsers(HomeView &home, QSize size)
    {
        home.resize(size);
        home.show();
        home.requestSectionChange(SidebarItem::Users);
        ListColumnBase *column = nullptr;
        if (!QTest::qWaitFor([&] {
                return (column = qobject_cast<ListColumnBase *>(home.listColumn())) && !column->isLoading();
            }, 15000))
            return nullptr;
        return static_cast<UserListView *>(column);
    }

    // The row the list shows user `id` in, or -1.
    static int rowOf(const UserListView &list, qint64 id)
    {
        for (int row = 0; row < list.shownRows().size(); ++row)
            if (list.shownRow(row).id == id)
                return row;
        return -1;
    }

    // A shown form for the user, its loads finished.
    std::unique_ptr<UserFormView> openForm(const WebsiteUser &user, const FormCallbacks &callbacks = {})
    {
        auto form = std::make_unique<UserFormView>(fixture->website(bakery), user, callbacks,
                                                   fixture->environment());
        QSignalSpy loaded(form->controller(), &FormController::loadFinished);
        form->resize(700, 900);
        form->show();
        if (!loaded.wait(15000))
            return nullptr;
        return form;
    }

    // User 3's form, the last name and the permission changed, saved after the
    // user left the bakery (still a member of another of the signed-in admin's
    // websites, so the row itself can be saved). Null when the form did not load.
    std::unique_ptr<UserFormView> saveAPermissionOfSomeoneGone(const FormCallbacks &callbacks = {})
    {
        Query membership = fixture->service().from(QStringLiteral("website_permissions"));
        membership.insert(QJsonObject{{"id", 100}, {"user_id", 3}, {"website_id", 2}, {"permission_type", "user"}});
        awaitTask(membership.executeWithoutResult());
        auto form = openForm(websiteUser(3), callbacks);
        if (!form)
            return nullptr;
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("-Hale"));
        form->controller()->update(
            [](UserFormState &state) { state.editableValues().permissionType = PermissionType::Admin; });
        Query removal = fixture->service().from(QStringLiteral("website_permissions"));
        removal.remove().eq(QStringLiteral("id"), 4);
        awaitTask(removal.executeWithoutResult());
        awaitTask(form->controller()->save());
        return form;
    }

private slots:
    void listComesFromOneCallAndRefindsTheSelection()
    {
        SectionState<WebsiteUser> state;
        UnsavedChangesManager guard;
        DevBackend::clearRequestLog();
        UserListView list(fixture->website(bakery), state, guard);
        QSignalSpy finished(&list, &ListColumnBase::loadFinished);
        list.show();
        QVERIFY(finished.wait(15000));
        QCOMPARE(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/rpc/get_website_users")).size(), 1);
        QCOMPARE(list.rows().size(), 3);
        list.setSearchText(QStringLiteral("UMA"));
        QCOMPARE(list.shownRows().size(), 1);
        list.setSearchText(QStringLiteral("eli brook"));
        QCOMPARE(list.shownRows().size(), 1);
        list.setSearchText({});

        // A save of the selected user: one call reloads every user, and the
        // selection becomes the fresh record with the same id.
        const WebsiteUser before = websiteUser(3);
        state.setSelected(before);
        Query change = fixture->service().from(QStringLiteral("app_users"));
        change.update(QJsonObject{{"bio", "Now a baker."}}).eq(QStringLiteral("id"), 3);
        awaitTask(change.executeWithoutResult());
        DevBackend::clearRequestLog();
        state.setRefreshId(3);
        QTRY_VERIFY_WITH_TIMEOUT(!state.refreshId(), 15000);
        QCOMPARE(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/rpc/get_website_users")).size(), 1);
        QCOMPARE(PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/app_users")).size(), 0);
        QVERIFY(state.selected());
        QCOMPARE(state.selected()->id, 3);
        QCOMPARE(state.selected()->bio, std::optional<QString>(QStringLiteral("Now a baker.")));
        QCOMPARE(list.listView()->selectionModel()->selectedRows().size(), 1);

        // Another user chosen when the saved one's refresh ends keeps the copy
        // the selection holds, though the reload brought them back changed;
        // the list then highlights no row, since no row equals the selection.
        const WebsiteUser chosen = websiteUser(2);
        state.setSelected(chosen);
        Query other = fixture->service().from(QStringLiteral("app_users"));
        other.update(QJsonObject{{"bio", "Changed elsewhere."}}).eq(QStringLiteral("id"), 2);
        awaitTask(other.executeWithoutResult());
        state.setRefreshId(3);
        QTRY_VERIFY_WITH_TIMEOUT(!state.refreshId(), 15000);
        QCOMPARE(state.selected(), std::optional<WebsiteUser>(chosen));
        QVERIFY(list.listView()->selectionModel()->selectedRows().isEmpty());
    }

    void refreshAfterASaveWithoutTheOpenUserListed_data()
    {
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<QString>("answer"); // empty: nothing is asked
        QTest::newRow("another user saved") << qint64(1) << QString();
        QTest::newRow("the open user saved, Cancel") << qint64(3) << QStringLiteral("cancelButton");
        QTest::newRow("the open user saved, Discard") << qint64(3) << QStringLiteral("discardButton");
    }

    // Uma's form is open in the home window with letters typed into it when
    // she is taken off the website; then a save's refresh reloads the users,
    // without her. The refresh of another user's save (Ada's form, opened
    // before Uma's) re-finds only Ada: Uma keeps her form and what was typed.
    // The refresh of Uma's own save (typed into again while it ran) lets go of
    // her through the guard: "Discard Changes?" is asked with her form and its
    // letters still there; "Cancel" keeps them, "Discard" closes the form.
    void refreshAfterASaveWithoutTheOpenUserListed()
    {
        QFETCH(qint64, saved);
        QFETCH(QString, answer);
        const AuthState session = fixture->authManager()->authState();
        HomeView home(fixture->environment(), session.user(), session.websiteWithPermission());
        UserListView *list = showUsers(home, QSize(1400, 860));
        QVERIFY(list);
        SectionState<WebsiteUser> *users = home.state<WebsiteUser>(SidebarItem::Users);
        QVERIFY(users);
        SectionTestHelpers::clickRow(list->listView(), rowOf(*list, 3));
        auto *form = qobject_cast<UserFormView *>(home.detailColumn());
        QVERIFY(form);
        QVERIFY(SectionTestHelpers::awaitLoad(*form->controller()));
        auto *firstName = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        QTest::keyClicks(firstName, QStringLiteral("-Rose"));
        QTRY_VERIFY(fixture->guard()->hasUnsavedChanges());
        auto *dialog = home.findChild<DiscardChangesDialog *>();
        QVERIFY(dialog);

        Query removal = fixture->service().from(QStringLiteral("website_permissions"));
        removal.remove().eq(QStringLiteral("id"), 4);
        awaitTask(removal.executeWithoutResult());
        QSignalSpy reloaded(list, &ListColumnBase::loadFinished);
        users->setRefreshId(saved);
        QVERIFY(reloaded.wait(15000));
        QTRY_VERIFY(!users->refreshId());
        QCOMPARE(list->rows().size(), 2);
        if (!answer.isEmpty()) {
            QTRY_VERIFY(dialog->shownDialog());
            QCOMPARE(dialog->shownDialog()->windowTitle(), QStringLiteral("Discard Changes?"));
        }
        // Until answered, Uma and her form stay with what was typed.
        QCOMPARE(users->selectedId(), std::optional<qint64>(3));
        QCOMPARE(home.detailColumn(), form);
        QCOMPARE(firstName->text(), QStringLiteral("Uma-Rose"));
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        if (answer.isEmpty()) {
            QVERIFY(!dialog->shownDialog());
        } else {
            QTest::mouseClick(dialog->shownDialog()->findChild<QPushButton *>(answer), Qt::LeftButton);
            QTRY_VERIFY(!dialog->shownDialog());
            if (answer == u"discardButton") {
                QVERIFY(!users->selectedId());
                QTRY_VERIFY(home.detailColumn() != form);
            } else {
                QCOMPARE(users->selectedId(), std::optional<qint64>(3));
                QCOMPARE(home.detailColumn(), form);
                QCOMPARE(firstName->text(), QStringLiteral("Uma-Rose"));
            }
        }
        fixture->guard()->reset();
    }

    // The reload after a save fails: the list keeps its users under the error,
    // and the saved user is looked up among them. The copy the list holds, read
    // by a reload since she was chosen, becomes the selection; the next load
    // highlights her row again.
    void failedRefreshReFindsTheSavedUserAmongThoseHeld()
    {
        SectionState<WebsiteUser> state;
        UnsavedChangesManager guard;
        auto list = SectionTestHelpers::shownList<UserListView>(fixture->website(bakery), state, guard);
        QVERIFY(list);
        const WebsiteUser chosen = websiteUser(3);
        state.setSelected(chosen);
        QCOMPARE(list->listView()->selectionModel()->selectedRows().size(), 1);
        Query change = fixture->service().from(QStringLiteral("app_users"));
        change.update(QJsonObject{{"bio", "Changed elsewhere."}}).eq(QStringLiteral("id"), 3);
        awaitTask(change.executeWithoutResult());
        awaitTask(list->reload());
        QVERIFY(list->listView()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(state.selected(), std::optional<WebsiteUser>(chosen));

        DevBackend::injectFault(QStringLiteral("*"), QStringLiteral("/rest/v1/rpc/get_website_users"), 503);
        state.setRefreshId(3);
        QTRY_VERIFY_WITH_TIMEOUT(!state.refreshId(), 15000);
        QCOMPARE(list->content(), ListColumnBase::Content::Error);
        QCOMPARE(list->rows().size(), 3);
        QVERIFY(state.selected());
        QCOMPARE(state.selected()->bio, std::optional<QString>(QStringLiteral("Changed elsewhere.")));
        awaitTask(list->reload());
        QCOMPARE(list->content(), ListColumnBase::Content::Rows);
        QCOMPARE(list->listView()->selectionModel()->selectedRows().size(), 1);
    }

    void saveWritesTheRowThenAChangedPermission_data()
    {
        QTest::addColumn<bool>("changePermission");
        QTest::addColumn<bool>("emptyBio");
        QTest::newRow("name only") << false << false;
        QTest::newRow("permission") << true << false;
        QTest::newRow("emptied bio") << false << true;
    }

    void saveWritesTheRowThenAChangedPermission()
    {
        QFETCH(bool, changePermission);
        QFETCH(bool, emptyBio);
        int saved = 0;
        auto form = openForm(websiteUser(1), FormCallbacks{[&saved] { ++saved; }, {}, {}});
        QVERIFY(form);
        UserFormController *controller = form->controller();
        QVERIFY(!controller->canSave());
        // Users are never deleted here.
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("deleteButton")));
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("-Hale"));
        if (changePermission)
            controller->update([](UserFormState &state) { state.editableValues().permissionType = PermissionType::User; });
        if (emptyBio)
            controller->update([](UserFormState &state) { state.editableValues().bio.clear(); });
        QVERIFY(controller->canSave());
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        DevBackend::clearRequestLog();
        awaitTask(controller->save());
        QVERIFY2(!controller->errorMessage(), qPrintable(controller->errorMessage().value_or(QString())));
        QTRY_COMPARE(saved, 1);
        QVERIFY(!controller->hasChanges());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        QStringList writes;
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QJsonObject request = entry.toObject();
            if (request.value(QLatin1String("method")).toString() == QLatin1String("PATCH"))
                writes.append(request.value(QLatin1String("path")).toString().section(QLatin1Char('/'), -1));
        }
        const QStringList expected = changePermission ? QStringList{"app_users", "website_permissions"} : QStringList{"app_users"};
        QCOMPARE(writes, expected);
        const QJsonObject body =
            PostFormFixture::body(PostFormFixture::requests(QStringLiteral("PATCH"), QStringLiteral("/app_users")).first())
                .toObject();
        QCOMPARE(body.value(QLatin1String("last_name")).toString(), QStringLiteral("Marsh-Hale"));
        QCOMPARE(body.value(QLatin1String("bio")).isNull(), emptyBio);
        QVERIFY(body.contains(QLatin1String("profile_picture")));

        const QJsonArray permission = fixture->rows(QStringLiteral("website_permissions"), QStringLiteral("id"), 1);
        QCOMPARE(permission.first().toObject().value(QLatin1String("permission_type")).toString(),
                 changePermission ? QStringLiteral("user") : QStringLiteral("admin"));
    }

    // A permission change that matches no row (the person was taken off this
    // website meanwhile) is an error: the row's edits count as saved, the
    // permission still shows as a change, and onSave is not called.
    void permissionOfSomeoneGoneFromTheWebsiteIsAnError_data()
    {
        addPaletteRows();
    }

    void permissionOfSomeoneGoneFromTheWebsiteIsAnError()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        int saved = 0;
        const auto form = saveAPermissionOfSomeoneGone(FormCallbacks{[&saved] { ++saved; }, {}, {}});
        QVERIFY(form);
        UserFormController *controller = form->controller();
        QVERIFY(controller->errorMessage());
        QVERIFY2(controller->errorMessage()->contains(QLatin1String("no longer a member")),
                 qPrintable(*controller->errorMessage()));
        QCOMPARE(saved, 0);
        QVERIFY(!controller->isBusy());
        QVERIFY(controller->hasChanges());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(controller->state().values().permissionType, PermissionType::Admin);
        QCOMPARE(controller->state().baseline().permissionType, PermissionType::User);
        QCOMPARE(controller->state().baseline().lastName, controller->state().values().lastName);
        QVERIFY(fixture->rows(QStringLiteral("website_permissions"), QStringLiteral("user_id"), 3).size() == 1);
    }

    // The form after that save, with its error, at a small and a large size.
    void picturesOfAPermissionOfSomeoneGone_data()
    {
        addPaletteRows();
    }

    void picturesOfAPermissionOfSomeoneGone()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        const auto form = saveAPermissionOfSomeoneGone();
        QVERIFY(form);
        const QString name = dark ? QStringLiteral("users-permission-error-dark") : QStringLiteral("users-permission-error-light");
        QVERIFY(ScreenPictures::save(*form, name + QStringLiteral("-small.png")));
        form->resize(1100, 800);
        QVERIFY(ScreenPictures::save(*form, name + QStringLiteral("-large.png")));
    }

    void leavingHandsTheGuardBack()
    {
        auto form = openForm(websiteUser(3));
        QVERIFY(form);
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("firstNameField")), QStringLiteral("x"));
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        form.reset();
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
    }

    // "Discard" leaves the user's form on screen (a way out whose action
    // keeps it), and the row is read again. The form takes input once the row
    // is shown, while its later reads (links, the website's tags, the
    // person's tags) are still out, and what is typed then stays. A tag picked
    // before the person's tags are read again, from the first of those reads
    // on, is not taken only to be replaced by their answer.
    void aDiscardedFormTakesInputOnceItsRowIsShown_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("the person's tags") << QStringLiteral("/rest/v1/app_user_tags");
        QTest::newRow("the person's links") << QStringLiteral("/rest/v1/links");
        QTest::newRow("the website's tags") << QStringLiteral("/rest/v1/tags");
    }

    void aDiscardedFormTakesInputOnceItsRowIsShown()
    {
        QFETCH(QString, held);
        auto form = openForm(websiteUser(3));
        QVERIFY(form);
        auto *firstName = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        auto *editor = form->findChild<LinksAndTagsEditor *>();
        QVERIFY(firstName && editor && editor->canEditTags());
        QTest::keyClicks(firstName, QStringLiteral("x"));
        UnsavedChangesManager *guard = fixture->guard();
        QVERIFY(guard->hasUnsavedChanges());
        DevBackend::holdRequests(QStringLiteral("GET"), held);
        QSignalSpy loaded(form->controller(), &FormController::loadFinished);
        guard->requestNavigation([] {});
        QVERIFY(guard->showingDiscardConfirmation());
        guard->confirmDiscard();

        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QCOMPARE(firstName->text(), QStringLiteral("Uma"));
        QVERIFY(!guard->hasUnsavedChanges());
        firstName->setFocus();
        QTest::keyClicks(firstName, QStringLiteral(" Lee"));
        QCOMPARE(firstName->text(), QStringLiteral("Uma Lee"));
        QVERIFY(guard->hasUnsavedChanges());
        // A pick is taken exactly while the chips say they take one; while
        // they do not, they show that they are loading. One taken stays.
        auto *chips = editor->findChild<QWidget *>(QStringLiteral("userTagsField"));
        auto *busy = editor->findChild<QWidget *>(QStringLiteral("tagsLoading"));
        QVERIFY(chips && busy);
        const bool takesPicks = editor->canEditTags();
        QCOMPARE(chips->isEnabled(), takesPicks);
        QCOMPARE(busy->isVisibleTo(form.get()), !takesPicks);
        editor->selectTag(2);
        QCOMPARE(editor->selectedTagIds().contains(2), takesPicks);
        DevBackend::releaseHeldRequests();
        // Counted from before the "Discard": the load may have ended already.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 10000);
        QCOMPARE(firstName->text(), QStringLiteral("Uma Lee"));
        QVERIFY(guard->hasUnsavedChanges());
        QCOMPARE(editor->selectedTagIds().contains(2), takesPicks);
        // Read: the chips take picks again, and say nothing of loading.
        QVERIFY(editor->canEditTags() && chips->isEnabled() && !busy->isVisibleTo(form.get()));
        editor->selectTag(2);
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1, 2}));
    }

    // Two readings after two "Discard"s: the first one's person's tags are
    // slow, the second one ends first and a tag is picked. The first one's
    // late answer is dropped: the pick stays.
    void anOlderReadingNeverReplacesANewerPick()
    {
        auto form = openForm(websiteUser(3));
        QVERIFY(form);
        auto *firstName = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        auto *editor = form->findChild<LinksAndTagsEditor *>();
        UnsavedChangesManager *guard = fixture->guard();
        const auto discard = [&](const QString &typed) {
            QTest::keyClicks(firstName, typed);
            guard->requestNavigation([] {});
            QVERIFY(guard->showingDiscardConfirmation());
            guard->confirmDiscard();
        };
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_user_tags"));
        discard(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QSignalSpy loaded(form->controller(), &FormController::loadFinished);
        QCOMPARE(firstName->text(), QStringLiteral("Uma"));
        discard(QStringLiteral("y"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QVERIFY(editor->canEditTags());
        editor->selectTag(2);
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1, 2}));

        const std::shared_ptr<const int> tagAnswers = countAnswers(form.get(), QStringLiteral("/app_user_tags"));
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(*tagAnswers, 1, 10000);
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1, 2}));
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("saveTagsButton"))->isVisibleTo(form.get()));
        QVERIFY(guard->hasUnsavedChanges());
        guard->reset();
    }

    // A pick not yet stored by "Save Tags" leaves Save off and the form's
    // change test false, but the window's guard asks about it; "Discard"
    // that leaves the form on screen drops it.
    void aTagPickIsGuardedAndDiscarded()
    {
        auto form = openForm(websiteUser(3));
        QVERIFY(form);
        auto *editor = form->findChild<LinksAndTagsEditor *>();
        UnsavedChangesManager *guard = fixture->guard();
        auto *saveTags = form->findChild<QWidget *>(QStringLiteral("saveTagsButton"));
        QVERIFY(!guard->hasUnsavedChanges());
        QSignalSpy flips(guard, &UnsavedChangesManager::hasUnsavedChangesChanged);
        editor->selectTag(2);
        QVERIFY(saveTags->isVisibleTo(form.get()));
        QVERIFY(!form->controller()->hasChanges());
        QVERIFY(!form->controller()->canSave());
        QVERIFY(guard->hasUnsavedChanges());
        QCOMPARE(flips.count(), 1);

        bool left = false;
        guard->requestNavigation([&left] { left = true; });
        QVERIFY(guard->showingDiscardConfirmation() && !left);
        guard->cancelNavigation();
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1, 2}));
        guard->requestNavigation([&left] { left = true; });
        guard->confirmDiscard();
        QVERIFY(left);
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1}));
        QVERIFY(!saveTags->isVisibleTo(form.get()));
        QVERIFY(!guard->hasUnsavedChanges());
        QVERIFY(SectionTestHelpers::awaitLoad(*form->controller()));
        QCOMPARE(storedTags(3), QList<qint64>({1}));
    }

    // Every way out of the user form in the window asks about a pick that
    // "Save Tags" has not stored, the header's Save included (it stores the
    // person and keeps the form, the pick and the question); "Cancel" keeps
    // the form and the pick, "Discard" leaves and stores no tag.
    void everyWayOutAsksAboutATagPick_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("another user") << QStringLiteral("user");
        QTest::newRow("another section") << QStringLiteral("section");
        QTest::newRow("Close") << QStringLiteral("close");
        QTest::newRow("Save, then another user") << QStringLiteral("save");
    }

    void everyWayOutAsksAboutATagPick()
    {
        QFETCH(QString, way);
        const AuthState session = fixture->authManager()->authState();
        HomeView home(fixture->environment(), session.user(), session.websiteWithPermission());
        UserListView *list = showUsers(home, QSize(1366, 768));
        QVERIFY(list);
        SectionTestHelpers::clickRow(list->listView(), rowOf(*list, 3));
        auto *form = qobject_cast<UserFormView *>(home.detailColumn());
        QVERIFY(form);
        QVERIFY(SectionTestHelpers::awaitLoad(*form->controller()));
        auto *editor = form->linksAndTags();
        editor->selectTag(2);
        auto *dialog = home.findChild<DiscardChangesDialog *>();
        QVERIFY(dialog);

        if (way == u"save") {
            auto *firstName = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
            QTest::keyClicks(firstName, QStringLiteral("-Rose"));
            auto *save = form->findChild<QPushButton *>(QStringLiteral("saveButton"));
            // Uma has no last name: one is needed for a save.
            QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("Lee"));
            QVERIFY(form->controller()->canSave());
            save->click();
            QTRY_COMPARE_WITH_TIMEOUT(fixture->rows(QStringLiteral("app_users"), QStringLiteral("id"), 3)
                                          .first().toObject().value(QLatin1String("first_name")).toString(),
                                      QStringLiteral("Uma-Rose"), 15000);
            QTRY_VERIFY(!form->controller()->isBusy() && !form->controller()->hasChanges());
            QCOMPARE(home.detailColumn(), form);
            QVERIFY(!dialog->shownDialog());
        }
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("saveTagsButton"))->isVisibleTo(form));
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        const auto leave = [&] {
            if (way == u"section")
                home.requestSectionChange(SidebarItem::Tags);
            else if (way == u"close")
                QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
            else
                SectionTestHelpers::clickRow(list->listView(), rowOf(*list, 1));
        };
        leave();
        QTRY_VERIFY(dialog->shownDialog());
        QTest::mouseClick(dialog->shownDialog()->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialog->shownDialog());
        QCOMPARE(home.detailColumn(), form);
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1, 2}));

        QPointer<UserFormView> gone(form);
        leave();
        QTRY_VERIFY(dialog->shownDialog());
        QTest::mouseClick(dialog->shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!gone);
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QCOMPARE(storedTags(3), QList<qint64>({1}));
    }

    void formReadsTheUsersOwnRow()
    {
        // The list's copy is older than the row: the form shows the row.
        WebsiteUser stale = websiteUser(3);
        stale.firstName = QStringLiteral("Old");
        auto form = openForm(stale);
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("firstNameField"))->text(), QStringLiteral("Uma"));
        QVERIFY(!form->controller()->hasChanges());
    }

    // The permission is a segmented picker whose title names it to assistive
    // technology; switching it away and back sets, then clears, the change.
    void permissionPickerIsNamedAndSwitchesBackAndForth()
    {
        auto form = openForm(websiteUser(1));
        QVERIFY(form);
        auto *picker = form->findChild<QWidget *>(QStringLiteral("permissionPicker"));
        QVERIFY(picker && picker->isVisible());
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(picker);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Permission"));
        QStringList segments;
        for (int index = 0; index < named->childCount(); ++index)
            segments.append(named->child(index)->text(QAccessible::Name));
        QCOMPARE(segments, QStringList({QStringLiteral("User"), QStringLiteral("Admin")}));

        auto *user = picker->findChild<QAbstractButton *>(QStringLiteral("segment_user"));
        auto *admin = picker->findChild<QAbstractButton *>(QStringLiteral("segment_admin"));
        QVERIFY(admin->isChecked());
        QTest::mouseClick(user, Qt::LeftButton);
        QVERIFY(user->isChecked() && !admin->isChecked());
        QVERIFY(form->controller()->canSave());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QTest::mouseClick(admin, Qt::LeftButton);
        QVERIFY(!form->controller()->canSave());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
    }

    // The users screen: choosing a row opens the user's form at once; a click on
    // empty space keeps it; "Close" closes it without reading the users again;
    // a save closes it and reads every user once. Its list keeps its search and
    // refresh button.
    void usersScreenOpensClosesAndReloads()
    {
        UsersView screen(fixture->website(bakery), fixture->environment());
        QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), QSize(1100, 800)));
        QCOMPARE(screen.column()->rows().size(), 3);
        QVERIFY(screen.column()->findChild<QWidget *>(QStringLiteral("searchField"))->isVisibleTo(&screen));
        QVERIFY(screen.column()->findChild<QWidget *>(QStringLiteral("refreshButton"))->isVisibleTo(&screen));
        QVERIFY(!screen.column()->findChild<QWidget *>(QStringLiteral("createButton")));
        QCOMPARE(screen.detail()->objectName(), QStringLiteral("detailEmptyState"));
        const auto userReads = [] {
            return PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/rpc/get_website_users")).size();
        };

        QListView *rows = screen.column()->listView();
        SectionTestHelpers::clickRow(rows, 1);
        auto *form = qobject_cast<UserFormView *>(screen.detail());
        QVERIFY(form);
        QCOMPARE(screen.state().selected(), screen.column()->rows().at(1));
        QVERIFY(SectionTestHelpers::awaitLoad(*form->controller()));
        // A form inside this screen holds no window guard.
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("-Hale"));
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // A click below the rows deselects in the view only.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(10, rows->viewport()->height() - 5));
        QCOMPARE(screen.detail(), form);
        QVERIFY(screen.state().selected());

        DevBackend::clearRequestLog();
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(!screen.state().selected());
        QCOMPARE(screen.detail()->objectName(), QStringLiteral("detailEmptyState"));

        SectionTestHelpers::clickRow(rows, 1);
        form = qobject_cast<UserFormView *>(screen.detail());
        QVERIFY(form);
        QVERIFY(SectionTestHelpers::awaitLoad(*form->controller()));
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("lastNameField")), QStringLiteral("-Hale"));
        QSignalSpy reloaded(screen.column(), &ListColumnBase::loadFinished);
        awaitTask(form->controller()->save());
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(15000));
        QVERIFY(!screen.state().selected());
        QCOMPARE(screen.detail()->objectName(), QStringLiteral("detailEmptyState"));
        // The users were read once since "Close": by the save's reload, long after the close.
        QCOMPARE(userReads(), 1);
        QVERIFY(screen.column()->rows().at(1).lastName.value_or(QString()).endsWith(QStringLiteral("-Hale")));
    }

    // After a reload the chosen user's row is highlighted again and the open
    // form keeps the record it was opened with.
    void usersScreenKeepsTheFormAcrossAReload()
    {
        UsersView screen(fixture->website(bakery), fixture->environment());
        QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), QSize(1100, 800)));
        SectionTestHelpers::clickRow(screen.column()->listView(), 2);
        auto *form = qobject_cast<UserFormView *>(screen.detail());
        QVERIFY(form);
        const WebsiteUser chosen = *screen.state().selected();
        Query change = fixture->service().from(QStringLiteral("app_users"));
        change.update(QJsonObject{{"bio", "Changed elsewhere."}}).eq(QStringLiteral("id"), chosen.id);
        awaitTask(change.executeWithoutResult());
        awaitTask(screen.column()->reload());
        QCOMPARE(screen.detail(), form);
        QCOMPARE(screen.state().selected(), chosen);
        const QModelIndexList highlighted = screen.column()->listView()->selectionModel()->selectedRows();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(screen.column()->shownRow(highlighted.first().row()).id, chosen.id);
    }

    // "Close" (the selection cleared) reads nothing again: the list only
    // brings the user who was open back into view, a moment later.
    void clearingTheSelectionScrollsBackWithoutReloading()
    {
        SectionState<WebsiteUser> state;
        UnsavedChangesManager guard;
        std::unique_ptr<UserListView> list = SectionTestHelpers::shownList<UserListView>(fixture->website(bakery), state, guard);
        QVERIFY(list);
        // Room for about one row, so the last one is out of view at the top.
        QListView *view = list->listView();
        view->setFixedHeight(60);
        const QModelIndex last = view->model()->index(list->rows().size() - 1, 0);
        view->scrollTo(last);
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(last).center()));
        SectionTestHelpers::clickRow(view, last.row());
        QCOMPARE(state.selectedId(), std::optional<qint64>(list->rows().last().id));
        view->scrollToTop();
        QVERIFY(!view->viewport()->rect().contains(view->visualRect(last).center()));
        DevBackend::clearRequestLog();

        state.clearSelection();
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(last).center()));
        // A reload would have been sent before the scroll, which waits 0.1 s.
        QCOMPARE(PostFormFixture::requests(QStringLiteral("*"), QStringLiteral("/rpc/get_website_users")).size(), 0);
        QVERIFY(!list->isLoading());
    }

    // A user's picture still on its way shows a small spinner in the
    // avatar's place, not the initials circle that stands for no picture.
    void avatarShowsASpinnerWhileItsPictureLoads()
    {
        Query picture = fixture->service().from(QStringLiteral("app_users"));
        picture.update(QJsonObject{{"profile_picture", 7}}).eq(QStringLiteral("id"), 1);
        awaitTask(picture.executeWithoutResult());
        // The picture's answer waits until the test lets it go (not kept from an earlier run).
        ImageCache::shared().clear();
        imageNetworkAccessManager()->cache()->clear();
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/storage/v1/object/public/media/1/*"));
        SectionState<WebsiteUser> state;
        UnsavedChangesManager guard;
        std::unique_ptr<UserListView> list = SectionTestHelpers::shownList<UserListView>(fixture->website(bakery), state, guard);
        QVERIFY(list);
        QCOMPARE(list->rows().first().id, 1);
        QVERIFY(list->rows().first().profilePictureURL());
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
        QListView *view = list->listView();
        const QRect row = view->visualRect(view->model()->index(0, 0));
        // The avatar is a 40-point circle at the row's leading edge.
        const QRect avatar(row.left(), row.center().y() - 19, 40, 40);
        const QColor base = view->viewport()->palette().color(QPalette::Base);
        const auto grab = [&] { return view->viewport()->grab().toImage(); };
        const auto at = [](const QImage &image, QPoint point) {
            return image.pixelColor(point * image.devicePixelRatio());
        };
        // Points of the avatar's place that differ from the ground, inside `box`.
        const auto drawnIn = [&](const QImage &image, const QRect &box) {
            int drawn = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    drawn += at(image, QPoint(x, y)) != base ? 1 : 0;
            return drawn;
        };
        QRect middle(0, 0, 16, 16);
        middle.moveCenter(avatar.center());
        const QPoint edge(avatar.left() + 4, avatar.center().y());   // inside the circle, outside the spinner

        // While the picture loads: a spinner in the middle, no circle around it.
        QImage loading = grab();
        QVERIFY2(drawnIn(loading, middle) >= 10, "no spinner where the picture will be");
        QCOMPARE(at(loading, edge), base);
        // It turns: another frame a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(grab().copy(QRect(middle.topLeft() * loading.devicePixelRatio(),
                                                   middle.size() * loading.devicePixelRatio()))
                                     != loading.copy(QRect(middle.topLeft() * loading.devicePixelRatio(),
                                                           middle.size() * loading.devicePixelRatio())),
                                 3000);
        QCOMPARE(DevBackend::heldRequests(), 1);

        // Once the picture is in, it fills the circle.
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(drawnIn(grab(), avatar) > 900, 15000);   // of the circle's 1257 points
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        // The first user has links in the seed; tags for the picture's "User Tags" section.
        Query tags = fixture->service().from(QStringLiteral("app_user_tags"));
        tags.insert(QJsonArray{QJsonObject{{"user_id", 1}, {"tag_id", 1}, {"website_id", bakery}},
                               QJsonObject{{"user_id", 1}, {"tag_id", 2}, {"website_id", bakery}}});
        awaitTask(tags.executeWithoutResult());
        SectionState<WebsiteUser> state;
        QSplitter window;
        window.resize(1100, 800);
        auto *list = new UserListView(fixture->website(bakery), state, *fixture->guard(), nullptr, &window);
        QSignalSpy finished(list, &ListColumnBase::loadFinished);
        window.addWidget(list);
        window.show();
        QVERIFY(finished.wait(15000));
        state.setSelected(list->rows().first());
        auto *form = new UserFormView(fixture->website(bakery), list->rows().first(), {}, fixture->environment(),
                                      &window);
        QSignalSpy loaded(form->controller(), &FormController::loadFinished);
        window.addWidget(form);
        window.resize(1100, 800);
        window.setSizes({340, 760});
        QVERIFY(loaded.wait(15000));
        QVERIFY(ScreenPictures::save(window, dark ? QStringLiteral("users-dark.png") : QStringLiteral("users-light.png")));
        // The whole form, down to the links and tags.
        QVERIFY(ScreenPictures::save(*form->findChild<QWidget *>(QStringLiteral("formPage")),
                                     dark ? QStringLiteral("users-form-dark.png") : QStringLiteral("users-form-light.png")));

        // The users screen with a user open, at a small and a large size.
        for (const QSize size : {QSize(820, 560), QSize(1400, 900)}) {
            UsersView screen(fixture->website(bakery), fixture->environment());
            QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), size));
            SectionTestHelpers::clickRow(screen.column()->listView(), 0);
            auto *screenForm = qobject_cast<UserFormView *>(screen.detail());
            QVERIFY(screenForm);
            QVERIFY(SectionTestHelpers::awaitLoad(*screenForm->controller()));
            QVERIFY(ScreenPictures::save(screen, QStringLiteral("usersview-%1-%2.png")
                                                     .arg(size.width())
                                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

LARKSPINDLE_TEST_MAIN(UsersTest)
#include "tst_users.moc"
