// A small form put together from the shared pieces — header bar with its
// save toast, lock banner and editing indicator — against the local backend,
// with a picture of it (artifacts/lock-demo-form.png, taken by the pictures
// command) so a person can look at the pieces together.

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/JsonFields.h"
#include "backend/MemorySessionStore.h"
#include "components/locks/DocumentLockBanner.h"
#include "components/locks/EditingIndicator.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/FormHeaderBarModifier.h"
#include "components/form/SaveState.h"
#include "components/widgets/ToastView.h"
#include "models/DateFormatting.h"
#include "platform/Theme.h"
#include "services/DocumentLockManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/ScreenPictures.h"
#include "support/TestMain.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <functional>

namespace {

// These ids have to match rows the local backend holds after its reset, because the updates, the
// inserted lock and the acquire call below all refer to them.
constexpr qint64 website = 1;
constexpr qint64 adminId = 1;
constexpr qint64 editorId = 2;

// Each client gets its own in-memory session store, so signing in through one does not change the
// session of another. That lets the service client and the signed-in admin work side by side in
// one test.
std::unique_ptr<BackendClient> newClient(const QString &key)
{
    return std::make_unique<BackendClient>(QUrl(DevBackend::url()), key, std::make_unique<MemorySessionStore>());
}

} // namespace

class TestLockDemoForm : public QObject
{
    Q_OBJECT

    // Puts the form together, shows it with Eli holding the post's lock and
    // its save toast out, and hands the window to `shown` before giving the
    // lock back.
    void showTheForm(const std::function<void(QWidget &)> &shown)
    {
        DevBackend::url();
        // Both test slots run this whole method and write the same rows, so the reset comes before
        // any of the setup. Without it the second run would start from the first run's changes.
        DevBackend::reset();
        auto service = newClient(DevBackend::serviceKey());
        // Eli, with a profile picture, administers website 1 too and is editing post 1 right now.
        awaitTask(service->from(QStringLiteral("website_permissions"))
                      .update(QJsonObject {{QStringLiteral("permission_type"), QStringLiteral("admin")}})
                      .eq(QStringLiteral("user_id"), editorId)
                      .eq(QStringLiteral("website_id"), website)
                      .executeWithoutResult());
        // The wait for the indicator's avatar image near the end depends on this update.
        const QJsonObject picture {{QStringLiteral("profile_picture"), 4}};
        awaitTask(service->from(QStringLiteral("app_users"))
                           .update(picture)
                           .eq(QStringLiteral("id"), editorId)
                           .executeWithoutResult());
        // One UTC timestamp goes into both columns, so the lock's last heartbeat is the moment it
        // was taken.
        const QString now = DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc());
        const QJsonObject lock {{QStringLiteral("website_id"), website},
                                {QStringLiteral("document_type"), QStringLiteral("post")},
                                {QStringLiteral("document_id"), 1},
                                {QStringLiteral("locked_by_user_id"), editorId},
                                {QStringLiteral("locked_at"), now},
                                {QStringLiteral("last_heartbeat"), now}};
        // The row must exist before the manager asks for the same post, so that the request meets
        // a lock held by someone else.
        awaitTask(service->from(QStringLiteral("document_locks")).insert(lock).executeWithoutResult());

        auto admin = newClient(DevBackend::anonKey());
        awaitTask(admin->auth().signInWithOtp(QStringLiteral("admin@example.com")));
        // The code can only be read once the sign-in request above has finished, so the two steps
        // are awaited in order.
        awaitTask(admin->auth().verifyOtp(QStringLiteral("admin@example.com"),
                                               DevBackend::latestCode(QStringLiteral("admin@example.com"))));
        // The lock is read back through the admin's session, not the service client, so the record
        // is one the admin can really see.
        const QList<DocumentLock> liveLocks = decodeRecords<DocumentLock>(
            awaitTask(admin->from(QStringLiteral("document_locks"))
                               .select(QString::fromLatin1(DocumentLock::selection))
                               .eq(QStringLiteral("website_id"), website)
                               .eq(QStringLiteral("document_type"), QStringLiteral("post"))
                               .eq(QStringLiteral("document_id"), 1)
                               .execute()));
        // A failed check returns from this method, which also keeps the first() call below from
        // running on an empty list.
        QCOMPARE(liveLocks.size(), 1);

        // The form: header bar on top, a few fields, and a list row marked as being edited.
        SaveState state;
        // Declared after the state, the window is destroyed before it, so the header bar never
        // outlives the state it points to.
        QWidget window;
        window.setWindowTitle(QStringLiteral("Lock demo form"));
        window.resize(760, 460);
        auto *windowLayout = new QVBoxLayout(&window);
        windowLayout->setContentsMargins(0, 0, 0, 0);
        auto *chrome = new FormHeaderBarModifier(&state, &window);
        windowLayout->addWidget(chrome);
        chrome->headerBar()->setIcon(QStringLiteral("doc.text"), Theme::blue());
        chrome->headerBar()->setTitle(QStringLiteral("Weekend sourdough class"));
        chrome->headerBar()->setSubtitle(QStringLiteral("Post · Harbour Bakery"));
        chrome->headerBar()->setViewOnWebsiteURL(QUrl(QStringLiteral("https://harbour-bakery.example.com/posts/1")));

        auto *host = new QWidget;
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // The fields sit in a widget of their own inside the host because disabling a Qt widget
        // disables its children too. The lock can then turn off the inputs as a group.
        auto *fields = new QWidget(host);
        hostLayout->addWidget(fields);
        auto *fieldsLayout = new QVBoxLayout(fields);
        fieldsLayout->setContentsMargins(24, 56, 24, 16);
        fieldsLayout->addWidget(new QLabel(QStringLiteral("Title")));
        fieldsLayout->addWidget(new QLineEdit(QStringLiteral("Weekend sourdough class")));
        fieldsLayout->addWidget(new QLabel(QStringLiteral("Body")));
        auto *body = new QPlainTextEdit(QStringLiteral("Join us on Saturday morning for a hands-on class..."));
        body->setMaximumHeight(90);
        fieldsLayout->addWidget(body);
        fieldsLayout->addWidget(new QLabel(QStringLiteral("Other posts")));
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(QStringLiteral("Spring menu is here")));
        // The indicator takes the record fetched earlier, so it does not wait for the manager.
        auto *indicator = new EditingIndicator(liveLocks.first());
        rowLayout->addWidget(indicator);
        rowLayout->addStretch();
        fieldsLayout->addWidget(row);
        fieldsLayout->addStretch();
        chrome->setContent(host);

        auto manager = std::make_shared<DocumentLockManager>(*admin);
        // The banner is attached before the lock is requested, so it is in place when the
        // manager's state changes.
        const DocumentLockBanner *banner = DocumentLockBanner::attach(manager.get(), host, fields);

        window.show();
        // A widget counts as visible only when its ancestors are shown, so the window has to be up
        // before the banner is checked.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The admin asks for post 1, which Eli holds. The expected outcome is a manager that
        // reports another user's lock, not an acquired one.
        awaitTask(manager->acquireLock(website, QStringLiteral("post"), 1, adminId));

        QVERIFY(manager->isLockedByOtherUser());
        QVERIFY(banner->isVisible());
        QVERIFY(!fields->isEnabled());
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        // Geometry is relative to the parent, so a top of 0 and the host's width mean a banner
        // flush with the upper edge and spanning the form.
        QCOMPARE(banner->geometry().top(), 0);
        QCOMPARE(banner->width(), host->width());
        // The holder's picture comes from the storage's public URL.
        QTRY_VERIFY(indicator->showsAvatarImage());

        state.setSaveSucceeded(true);
        QTRY_VERIFY(chrome->toast()->isVisible());
        // The search covers all descendants of the header bar wrapper and gives null when there is
        // no such animation, hence the check before its state is read.
        auto *slide = chrome->findChild<QVariantAnimation *>();
        QVERIFY(slide);
        // Waiting for the slide to stop keeps a picture from catching the toast halfway.
        QTRY_COMPARE(slide->state(), QAbstractAnimation::Stopped);
        // The toast must still be out at this point, or the callback would get a window without
        // it.
        QVERIFY(chrome->showToast());
        // The window lives on this method's stack, so the callback may use the reference only
        // during the call.
        shown(window);

        awaitTask(manager->releaseLock());
    }

private slots:
    void showsHeaderToastBannerAndIndicator()
    {
        // The empty callback leaves just the checks inside the shared method.
        showTheForm([](QWidget &) {});
    }

    void picturesOfTheForm()
    {
        // A failed save marks the test as failed but returns only from the lambda, so the lock
        // release after the callback still runs.
        showTheForm([](QWidget &window) { QVERIFY(ScreenPictures::save(window, QStringLiteral("lock-demo-form.png"))); });
    }
};

LARKSPINDLE_TEST_MAIN(TestLockDemoForm)
#include "tst_lockdemoform.moc"
