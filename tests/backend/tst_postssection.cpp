// The home window's posts section against the local backend, through the
// process-wide client as the app uses it: the list in the middle column, the
// form for the chosen post, a save that re-reads that post, and a screenshot
// (artifacts/posts-section.png beside the test) for a person to look at.
#include "backend/Auth.h"
#include "backend/MemorySessionStore.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "models/MediaURLs.h"
#include "platform/ImageCache.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"

#include <QCoreApplication>
#include <QDir>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace PostFixtures;

class TestPostsSection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DevBackend::url();
        setBackendSessionStore(std::make_unique<MemorySessionStore>());
    }

    void listAndFormInTheHomeWindow()
    {
        DevBackend::reset();
        // Eli is editing the winter menu right now.
        setPostLocks({lockRow(1, 2, 2, 20)});
        const QString email = QStringLiteral("admin@example.com");
        awaitTask(backendClient().auth().signInWithOtp(email));
        awaitTask(backendClient().auth().verifyOtp(email, DevBackend::latestCode(email)));

        UnsavedChangesManager guard;
        PopoutWindowTracker tracker;
        WebsiteWithPermission chosen{website(backendClient(), 1), {}};
        chosen.permission.permissionType = PermissionType::Admin;
        AppUser user;
        user.id = 1;
        user.email = email;
        HomeView home(ViewEnvironment{nullptr, &guard, &tracker, false}, user, chosen);
        home.setWindowTitle(QStringLiteral("Posts section"));
        home.resize(1180, 720);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));

        auto *sidebar = home.findChild<QListWidget *>(QStringLiteral("sidebar"));
        const QList<QListWidgetItem *> posts = sidebar->findItems(QStringLiteral("Posts"), Qt::MatchExactly);
        QCOMPARE(posts.size(), 1);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(posts.first()).center());
        PostListView *list = nullptr;
        QTRY_VERIFY((list = qobject_cast<PostListView *>(home.listColumn())));
        QTRY_COMPARE(list->column()->content(), ListColumnBase::Content::Rows);
        QTRY_VERIFY(list->details()->documentLocks().contains(2));

        // Choose the first loaf: the detail column builds the form for it.
        QListView *rows = list->column()->listView();
        int row = -1;
        for (int index = 0; index < list->column()->rows().size(); ++index) {
            if (list->column()->rows().at(index).id == 1)
                row = index;
        }
        QVERIFY(row >= 0);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
        auto *state = home.state<Post>(SidebarItem::Posts);
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        QTRY_COMPARE(home.detailContent().itemId, std::optional<qint64>(1));

        // A save by the form re-reads that one post in place.
        auto service = serviceClient();
        awaitTask(service->from(QStringLiteral("posts"))
                      .update({{QStringLiteral("title"), QStringLiteral("Our very first loaf")}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        auto *save = home.detailColumn()->findChild<QPushButton *>(QStringLiteral("saveButton"));
        QVERIFY(save);
        save->click();
        QTRY_COMPARE(list->column()->rows().at(row).title, QStringLiteral("Our very first loaf"));
        QTRY_COMPARE(state->refreshId(), std::nullopt);
        QCOMPARE(state->selected()->title, QStringLiteral("Our very first loaf"));

        // Thumbnails of the rows on screen, then the picture.
        for (const Media &media : list->details()->postMedia())
            QTRY_VERIFY(ImageCache::shared().find(*MediaURLs::thumbnailURL(media.filename)));
        const QDir artifacts(QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts"));
        QVERIFY(artifacts.mkpath(QStringLiteral(".")));
        const QString path = artifacts.filePath(QStringLiteral("posts-section.png"));
        QVERIFY(home.grab().save(path));
        qInfo("Screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(TestPostsSection)
#include "tst_postssection.moc"
