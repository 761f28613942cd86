// The lockable forms (post, product, episode) when their edit lock was out of
// their hands for a while and comes back: another editor took it over, saved
// the row and left. The form reads its row again before Save is offered; a
// row changed meanwhile makes it ask whether to load the stored version or to
// save the typed one over it, and its default answer changes nothing.
#include "components/form/ContentFormView.h"
#include "components/form/DateTyping.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/locks/DocumentLockBanner.h"
#include "models/DateFormatting.h"
#include "platform/BoottimeTimer.h"
#include "services/DocumentLockManager.h"
#include "services/UnsavedChangesManager.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "backend/BackendClient.h"
#include "services/AuthManager.h"
#include "support/AwaitTask.h"
#include "support/EditorPageTest.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/ScreenPictures.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "support/TestMain.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostFormView.h"
#include "views/products/ProductFormView.h"
#include "views/testimonials/TestimonialFormView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QWebEnginePage>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>


using namespace std::chrono_literals;
using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 editorId = 2;   // Eli Brook, the other editor

// One kind of lockable form: its table, lock type, a row of the bakery, and how to open it.
struct Lockable {
    QString table;
    QString lockType;
    qint64 id = 0;
    std::function<std::unique_ptr<ContentFormView>(const Website &, const ViewEnvironment &)> open;
};

Lockable lockable(const QString &name)
{
    const FormCallbacks callbacks{{}, [] {}, {}};
    if (name == QLatin1String("post"))
        return {QStringLiteral("posts"), QStringLiteral("post"), 1, [callbacks](const Website &website, const ViewEnvironment &environment) {
                    return std::unique_ptr<ContentFormView>(
                        new PostFormView(website, stub<Post>(1), callbacks, environment));
                }};
    if (name == QLatin1String("product"))
        return {QStringLiteral("products"), QStringLiteral("product"), 1, [callbacks](const Website &website, const ViewEnvironment &environment) {
                    return std::unique_ptr<ContentFormView>(
                        new ProductFormView(website, stub<Product>(1), callbacks, environment));
                }};
    return {QStringLiteral("podcast_episodes"), QStringLiteral("podcast_episode"), 3,
            [callbacks](const Website &website, const ViewEnvironment &environment) {
                return std::unique_ptr<ContentFormView>(
                    new PodcastEpisodeFormView(website, stub<PodcastEpisode>(3), callbacks, environment));
            }};
}

QString inAMinute()
{
    return DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc().addSecs(60));
}

QMessageBox *shownQuestion(QWidget &view)
{
    auto *question = view.findChild<QMessageBox *>(QStringLiteral("storedRowChangedQuestion"));
    return question && question->isVisible() ? question : nullptr;
}

} // namespace

class LockGivenBackTest : public SignedInTest
{
    Q_OBJECT

    Lockable m_kind;
    std::unique_ptr<ContentFormView> m_view;
    QLineEdit *m_title = nullptr;
    QAbstractButton *m_save = nullptr;

    FormController *form() const { return m_view->formController(); }

    QJsonObject storedRow() const
    {
        return fixture->rows(m_kind.table, QStringLiteral("id"), m_kind.id).at(0).toObject();
    }
    QJsonArray locksOfTheRow() const
    {
        QJsonArray found;
        for (const QJsonValue &row :
             fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), m_kind.id))
            if (row.toObject().value(QLatin1String("document_type")).toString() == m_kind.lockType)
                found.append(row);
        return found;
    }
    QString storedTitle() const { return storedRow().value(QLatin1String("title")).toString(); }

    // The form open on its row, holding the lock, with a heartbeat quick enough to see a loss soon.
    bool openForm(const QString &kind)
    {
        m_kind = lockable(kind);
        m_view = m_kind.open(fixture->website(bakery), fixture->environment());
        form()->lockManager()->setHeartbeatInterval(100ms);
        QSignalSpy loaded(form(), &FormController::loadFinished);
        m_view->resize(m_view->minimumSizeHint().expandedTo(QSize(560, 480)));
        m_view->show();
        if (!loaded.wait(20000))
            return false;
        if (!QTest::qWaitFor([this] { return form()->lockManager()->holdsLock(); }, 10000))
            return false;
        m_title = m_view->findChild<QLineEdit *>(QStringLiteral("titleField"));
        m_save = m_view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        return m_title && m_save;
    }

    void type(const QString &text)
    {
        m_title->setFocus();
        m_title->selectAll();
        QTest::keyClicks(m_title, text);
    }

    // The next heartbeat fails and none follows it, so the lock stays unconfirmed.
    // Its request waits in the gateway while the rhythm is made an hour long: a
    // heartbeat already on its way when the fault was armed cannot start the next
    // wait at the short rhythm, nor the failing one be stepped over.
    bool heartbeatFailsAndNoneFollows()
    {
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        DevBackend::holdRequests(QStringLiteral("PATCH"), locks, 1, 503);
        if (!QTest::qWaitFor([] { return DevBackend::heldRequests() == 1; }, 10000))
            return false;
        form()->lockManager()->setHeartbeatInterval(1h);
        DevBackend::releaseHeldRequests();
        return QTest::qWaitFor([this] { return form()->lockManager()->isLockUnconfirmed(); }, 10000);
    }

    // Eli takes the form's lock over, as after its heartbeat had stopped past the expiry.
    void editorTakesTheLock()
    {
        awaitTask(fixture->service()
                      .from(QStringLiteral("document_locks"))
                      .update(QJsonObject{{"locked_by_user_id", editorId}, {"last_heartbeat", inAMinute()}})
                      .eq(QStringLiteral("document_type"), m_kind.lockType)
                      .eq(QStringLiteral("document_id"), m_kind.id)
                      .executeWithoutResult());
    }

    // Eli holds the row's lock, live for a minute yet.
    void editorHoldsTheLock()
    {
        awaitTask(fixture->service()
                      .from(QStringLiteral("document_locks"))
                      .insert(QJsonObject{{"website_id", bakery},
                                          {"document_type", m_kind.lockType},
                                          {"document_id", m_kind.id},
                                          {"locked_by_user_id", editorId},
                                          {"locked_at", inAMinute()},
                                          {"last_heartbeat", inAMinute()}})
                      .executeWithoutResult());
    }

    // The form (opened on the row where there is none) comes on screen while
    // the gateway holds the readings of the lock rows; true once it loaded.
    bool showWithTheLockReadingHeld()
    {
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
        if (!m_view)
            m_view = m_kind.open(fixture->website(bakery), fixture->environment());
        QSignalSpy loaded(form(), &FormController::loadFinished);
        m_view->resize(m_view->minimumSizeHint().expandedTo(QSize(560, 480)));
        m_view->show();
        return loaded.wait(20000);
    }

    // A click as the window system delivers it: press and release at the
    // window point over the middle of `button`, to whatever lies there. The widget hit.
    static QWidget *clickAtTheMiddleOf(QWidget *button)
    {
        QWidget *window = button->window();
        const QPoint point = button->mapTo(window, button->rect().center());
        QWidget *hit = window->childAt(point);
        QWidget *target = hit ? hit : window;
        const QPoint local = target->mapFrom(window, point);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        return hit;
    }

    // The controls that take input with a part in view under `banner`.
    QStringList controlsUnder(const QWidget *banner) const
    {
        QWidget *window = m_view.get();
        const QRect covered(banner->mapTo(window, QPoint()), banner->size());
        QStringList found;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget == banner || banner->isAncestorOf(widget) || !widget->isVisible() || !widget->isEnabled()
                || widget->focusPolicy() == Qt::NoFocus)
                continue;
            QRect shown(widget->mapTo(window, QPoint()), widget->size());
            for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
                shown &= QRect(parent->mapTo(window, QPoint()), parent->size());
            if (shown.intersects(covered))
                found.append(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName());
        }
        return found;
    }

    static QString textOf(const QWidget *field)
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(field))
            return line->text();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
            return plain->toPlainText();
        return {};
    }

    void editorSaves(const QString &title)
    {
        QJsonObject values{{"title", title}};
        if (m_kind.table == QLatin1String("posts"))
            values.insert(QStringLiteral("edited_at"), DateFormatting::isoText(QDateTime::currentDateTimeUtc()));
        awaitTask(fixture->service().from(m_kind.table).update(values).eq(QStringLiteral("id"), m_kind.id)
                      .executeWithoutResult());
    }

    void editorLeaves()
    {
        awaitTask(fixture->service()
                      .from(QStringLiteral("document_locks"))
                      .remove()
                      .eq(QStringLiteral("document_type"), m_kind.lockType)
                      .eq(QStringLiteral("document_id"), m_kind.id)
                      .executeWithoutResult());
    }

    // Eli's lock comes and goes, with or without a save of Eli's in between.
    void lockGoesAndComesBack(const std::optional<QString> &theirTitle)
    {
        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        if (theirTitle)
            editorSaves(*theirTitle);
        editorLeaves();
    }

    QString shownError() const
    {
        const auto *label = m_view->findChild<QLabel *>(QStringLiteral("errorLabel"));
        return label && label->isVisibleTo(m_view.get()) ? label->text() : QString();
    }

    void answer(const QString &button)
    {
        QMessageBox *question = shownQuestion(*m_view);
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_VERIFY(!shownQuestion(*m_view));
    }

    QString restPath() const { return QStringLiteral("/rest/v1/") + m_kind.table; }

    // The tag ids of the row's links, one entry per stored link.
    QList<qint64> storedTagLinks() const
    {
        const bool post = m_kind.table == QLatin1String("posts");
        QList<qint64> ids;
        for (const QJsonValue &row : fixture->rows(post ? QStringLiteral("posts_tags") : QStringLiteral("product_tags"),
                                                   post ? QStringLiteral("post_id") : QStringLiteral("product_id"),
                                                   m_kind.id))
            ids.append(row.toObject().value(QLatin1String("tag_id")).toInteger());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void pictures(QWidget &dialog, const QString &name)
    {
        const QSize size = m_view->size();
        QVERIFY(ScreenPictures::saveWithDialog(*m_view, dialog, name + QStringLiteral("-small.png")));
        m_view->resize(1400, 900);
        QVERIFY(ScreenPictures::saveWithDialog(*m_view, dialog, name + QStringLiteral("-wide.png")));
        m_view->resize(size);
    }

private slots:
    void cleanup()
    {
        // The form gives its lock back as it goes; the next test must not find the row.
        if (m_view) {
            m_view.reset();
            QTRY_VERIFY_WITH_TIMEOUT(locksOfTheRow().isEmpty(), 10000);
        }
        SignedInTest::cleanup();
    }

    // Eli saved while the lock was his. Whichever answer: nothing is saved
    // before the row is read again; the question names who had the lock and,
    // where the row keeps it, when it was saved; its default keeps both
    // versions where they are and Save asks again.
    void changedMeanwhileAsksBeforeSaving_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loadStored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("post, load stored, light") << "post" << true << false;
        QTest::newRow("post, save mine, dark") << "post" << false << true;
        QTest::newRow("product, load stored, dark") << "product" << true << true;
        QTest::newRow("product, save mine, light") << "product" << false << false;
        QTest::newRow("episode, load stored, light") << "episode" << true << false;
        QTest::newRow("episode, save mine, dark") << "episode" << false << true;
    }

    void changedMeanwhileAsksBeforeSaving()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loadStored);
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        QVERIFY(openForm(kind));
        const QString mine = QStringLiteral("Mine, typed while the lock was away");
        const QString theirs = QStringLiteral("Eli's title, saved meanwhile");
        type(mine);
        QTRY_VERIFY(m_save->isEnabled());

        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        QVERIFY(!m_save->isEnabled());
        editorSaves(theirs);

        // From the take-back until the row has been read again, Save is not offered.
        bool offeredBeforeReading = false;
        bool tookBack = false;
        const auto watch = [&] {
            if (!tookBack && !form()->lockManager()->holdsLock())
                return;
            tookBack = true;
            if (!shownQuestion(*m_view)
                && form()->storedRowCheck() != StoredRowCheck::State::Changed
                && (form()->canSave() || m_save->isEnabled()))
                offeredBeforeReading = true;
        };
        {
            QObject watching;   // the watch ends with this block, however it ends
            connect(form()->lockManager(), &DocumentLockManager::holdsLockChanged, &watching, watch);
            connect(form(), &FormController::stateChanged, &watching, watch);
            DevBackend::clearRequestLog();
            editorLeaves();
            QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        }
        QVERIFY(tookBack);
        QVERIFY(!offeredBeforeReading);
        QVERIFY(form()->lockManager()->holdsLock());
        QVERIFY(!fixture->requests(QStringLiteral("GET"), QStringLiteral("/") + m_kind.table).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());

        QMessageBox *question = shownQuestion(*m_view);
        const QString told = question->informativeText();
        QVERIFY2(told.contains(QStringLiteral("Eli Brook held its edit lock meanwhile.")), qPrintable(told));
        if (kind == QLatin1String("post")) {
            const QString editedAt = storedRow().value(QLatin1String("edited_at")).toString();
            QVERIFY2(told.contains(QStringLiteral("It was last saved %1.").arg(DateFormatting::displayDateTime(editedAt))),
                     qPrintable(told));
        }
        QCOMPARE(question->defaultButton()->objectName(), QStringLiteral("keepEditingButton"));
        QCOMPARE(m_title->text(), mine);
        QCOMPARE(storedTitle(), theirs);

        // The default answer changes nothing.
        QTest::keyClick(question, Qt::Key_Return);
        QTRY_VERIFY(!shownQuestion(*m_view));
        QCOMPARE(m_title->text(), mine);
        QVERIFY(form()->hasChanges());
        QVERIFY(!m_title->isReadOnly());
        QCOMPARE(storedTitle(), theirs);
        // Save stays guarded: it asks again and writes nothing.
        QTRY_VERIFY(m_save->isEnabled());
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_VERIFY(shownQuestion(*m_view));
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());
        QCOMPARE(storedTitle(), theirs);
        QCOMPARE(m_title->text(), mine);

        question = shownQuestion(*m_view);
        if (loadStored) {
            QSignalSpy loaded(form(), &FormController::loadFinished);
            QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("loadStoredVersionButton")),
                              Qt::LeftButton);
            QVERIFY(loaded.wait(10000));
            QCOMPARE(m_title->text(), theirs);
            QVERIFY(!form()->hasChanges());
            QVERIFY(!fixture->guard()->hasUnsavedChanges());
            QVERIFY(!m_save->isEnabled());
            QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());
            QCOMPARE(storedTitle(), theirs);
        } else {
            QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("saveOverStoredVersionButton")),
                              Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
            QTRY_VERIFY(!form()->hasChanges());
            QCOMPARE(m_title->text(), mine);
            QVERIFY(!form()->errorMessage());
        }
        QVERIFY(!shownQuestion(*m_view));
    }

    // The question asked when the lock came back with the row changed
    // meanwhile, over each form at a small and a wide size.
    void picturesOfTheChangedMeanwhileQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const char *kind : {"post", "product", "episode"}) {
            QTest::addRow("%s, light", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, dark", kind) << QString::fromLatin1(kind) << true;
        }
    }

    void picturesOfTheChangedMeanwhileQuestion()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        QVERIFY(openForm(kind));
        type(QStringLiteral("Mine, typed while the lock was away"));
        QTRY_VERIFY(m_save->isEnabled());
        lockGoesAndComesBack(QStringLiteral("Eli's title, saved meanwhile"));
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        pictures(*shownQuestion(*m_view), QStringLiteral("changed-meanwhile-%1-%2").arg(kind, dark ? "dark" : "light"));
    }

    // The lock went out of hand and came back with the row as the form last
    // saved it: Save is offered again once the row is read, without a
    // question, and writes. A form with nothing typed shows Eli's version at once.
    void unchangedOrUntouchedNeedsNoQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("post") << "post";
        QTest::newRow("product") << "product";
        QTest::newRow("episode") << "episode";
    }

    void unchangedOrUntouchedNeedsNoQuestion()
    {
        QFETCH(QString, kind);
        QVERIFY(openForm(kind));
        // Saved once first: the row the save sent back is what the reading compares with.
        type(QStringLiteral("Saved before the lock went"));
        QTRY_VERIFY(m_save->isEnabled());
        awaitTask(form()->save());
        QCOMPARE(storedTitle(), QStringLiteral("Saved before the lock went"));
        type(QStringLiteral("Typed after that"));

        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        DevBackend::clearRequestLog();
        editorLeaves();
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        QVERIFY(!shownQuestion(*m_view));
        QVERIFY(!fixture->requests(QStringLiteral("GET"), QStringLiteral("/") + m_kind.table).isEmpty());
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), QStringLiteral("Typed after that"), 10000);
        QVERIFY(!shownQuestion(*m_view));

        // Nothing typed since: Eli's save simply shows.
        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        editorSaves(QStringLiteral("Eli's, with nothing typed here"));
        editorLeaves();
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), QStringLiteral("Eli's, with nothing typed here"), 10000);
        QTRY_VERIFY(!form()->isLoading());
        QVERIFY(!form()->hasChanges());
        QVERIFY(!shownQuestion(*m_view));
    }

    // Nothing typed when the row is found changed: the stored version loads
    // into the form, and until it has, the form takes no input. Keys pressed
    // meanwhile would land on the old values and, kept as edits over the new
    // ones, be saved over Eli's work.
    void noInputWhileTheStoredVersionLoads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("post") << "post";
        QTest::newRow("product") << "product";
    }

    void noInputWhileTheStoredVersionLoads()
    {
        QFETCH(QString, kind);
        QVERIFY(openForm(kind));
        const QString before = m_title->text();
        const QString theirs = QStringLiteral("Eli's title, loaded while you type");
        // The reading of the row goes on; the load of the stored version waits in the gateway.
        DevBackend::injectFault(QStringLiteral("GET"), restPath(), 0);
        DevBackend::holdRequests(QStringLiteral("GET"), restPath());
        lockGoesAndComesBack(theirs);
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);

        QVERIFY(form()->isBusy());
        QVERIFY(!m_save->isEnabled());
        m_title->setFocus();
        QTest::keyClicks(m_title, QStringLiteral(" typed meanwhile"));
        QCOMPARE(m_title->text(), before);
        QVERIFY(!form()->hasChanges());

        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), theirs, 10000);
        QTRY_VERIFY(!form()->isBusy());
        QVERIFY(m_title->isEnabled());
        QVERIFY(!form()->hasChanges());
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::None);
        QVERIFY(!shownQuestion(*m_view));
        QVERIFY(DevBackend::unusedFaults().isEmpty());
    }

    // The lock goes and comes back while a save is on its way: the row is not
    // read until the save is over, and then it is compared with what the save
    // wrote, so the user's own save is not taken for someone else's.
    void lockBackDuringASaveIsCheckedAfterIt()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        const QString mine = QStringLiteral("Mine, on its way when the lock went");
        type(mine);
        QTRY_VERIFY(m_save->isEnabled());
        DevBackend::holdRequests(QStringLiteral("PATCH"), restPath());
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);

        lockGoesAndComesBack(QStringLiteral("Eli's, saved before the held save lands"));
        QTRY_VERIFY_WITH_TIMEOUT(form()->lockManager()->holdsLock(), 10000);
        // The lock in hand is when a read would start: the check waits for the save.
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::Due);
        DevBackend::clearRequestLog();
        // A few heartbeats with the lock held: nothing reads the row while the save runs.
        QTest::qWait(400);
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/") + m_kind.table).isEmpty());
        QVERIFY(!shownQuestion(*m_view));
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::Due);

        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && form()->storedRowCheck() == StoredRowCheck::State::None,
                                 10000);
        QVERIFY(!fixture->requests(QStringLiteral("GET"), QStringLiteral("/") + m_kind.table).isEmpty());
        QVERIFY(!shownQuestion(*m_view));
        QVERIFY(!form()->errorMessage());
        QVERIFY(!form()->hasChanges());
        QCOMPARE(m_title->text(), mine);
    }

    // "Save Mine Over It" when Eli changed the tags too: they are read again
    // first, and the user's own additions and removals go on top of Eli's.
    // The form then shows what is stored, and no link is stored twice.
    void saveMineOverItKeepsTheirLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("post") << "post";
        QTest::newRow("product") << "product";
    }

    void saveMineOverItKeepsTheirLinks()
    {
        QFETCH(QString, kind);
        QVERIFY(openForm(kind));
        const bool post = kind == QLatin1String("post");
        // Both rows start with tag 1. The user removes it and adds tag 3.
        QCOMPARE(storedTagLinks(), QList<qint64>({1}));
        const auto selected = [this, post] {
            return post ? static_cast<PostFormController *>(form())->state().values().selectedTagIds
                        : static_cast<ProductFormController *>(form())->state().values().tagIds;
        };
        QTRY_COMPARE(selected(), QSet<qint64>({1}));
        if (post)
            static_cast<PostFormController *>(form())->update([](PostFormState &state) {
                state.addTag(3);
                state.removeTag(1);
            });
        else
            static_cast<ProductFormController *>(form())->update([](ProductFormState &state) {
                state.editableValues().tagIds.insert(3);
                state.editableValues().tagIds.remove(1);
            });
        const QString mine = QStringLiteral("Mine, over Eli's");
        type(mine);

        // Eli adds tags 2 and 3 while the lock is his.
        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        editorSaves(QStringLiteral("Eli's, with more tags"));
        const QString linkTable = post ? QStringLiteral("posts_tags") : QStringLiteral("product_tags");
        const QString owner = post ? QStringLiteral("post_id") : QStringLiteral("product_id");
        const QJsonArray links{QJsonObject{{owner, m_kind.id}, {"tag_id", 2}},
                               QJsonObject{{owner, m_kind.id}, {"tag_id", 3}}};
        awaitTask(fixture->service().from(linkTable).insert(links).executeWithoutResult());
        editorLeaves();
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);

        answer(QStringLiteral("saveOverStoredVersionButton"));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy(), 10000);
        QVERIFY2(!form()->errorMessage(), qPrintable(form()->errorMessage().value_or(QString())));
        QCOMPARE(storedTagLinks(), QList<qint64>({2, 3}));
        QCOMPARE(selected(), QSet<qint64>({2, 3}));
        QVERIFY(!form()->hasChanges());
    }

    // The load of the stored version fails, after the reading found it
    // changed with nothing typed, or after "Load Stored Version": the error
    // shows, and Save stays guarded: the row is read again before anything is
    // written, and the question comes back. A later reading that succeeds
    // takes the error away.
    void failedLoadOfTheStoredVersionKeepsSaveGuarded_data()
    {
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("after the reading") << false;
        QTest::newRow("after Load Stored Version") << true;
    }

    void failedLoadOfTheStoredVersionKeepsSaveGuarded()
    {
        QFETCH(bool, typedFirst);
        QVERIFY(openForm(QStringLiteral("post")));
        const QString before = m_title->text();
        const QString theirs = QStringLiteral("Eli's, not loaded here");
        if (typedFirst) {
            type(QStringLiteral("Typed, then dropped"));
            lockGoesAndComesBack(theirs);
            QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
            DevBackend::injectFault(QStringLiteral("GET"), restPath(), 503);
            answer(QStringLiteral("loadStoredVersionButton"));
        } else {
            // The reading goes through; the load after it fails.
            DevBackend::injectFault(QStringLiteral("GET"), restPath(), 0);
            DevBackend::injectFault(QStringLiteral("GET"), restPath(), 503);
            lockGoesAndComesBack(theirs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(shownError().contains(QStringLiteral("could not be loaded")), 10000);
        QVERIFY(DevBackend::unusedFaults().isEmpty());
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::Failed);
        QVERIFY(!form()->isBusy());
        QCOMPARE(m_title->text(), before);

        // Typed over the older values: Save reads the row first and asks.
        DevBackend::clearRequestLog();
        type(QStringLiteral("Typed over the older values"));
        QTRY_VERIFY(m_save->isEnabled());
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());
        QCOMPARE(storedTitle(), theirs);
        QCOMPARE(shownError(), QString());

        // Loaded this time.
        answer(QStringLiteral("loadStoredVersionButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), theirs, 10000);
        QTRY_VERIFY(!form()->isBusy());
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::None);
        QVERIFY(!form()->hasChanges());
        QCOMPARE(shownError(), QString());
    }

    // Letters typed into the body while its editor page is stalled (its
    // renderer paused) are still on their way when the row is found changed:
    // they count as typed, so the form asks instead of loading Eli's version
    // under them, and they arrive in the form once the page runs again. The
    // same with a page that answers at once.
    void aLateEditorPageCountsAsTyped_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("page stalled") << true;
        QTest::newRow("page answers at once") << false;
    }

    void aLateEditorPageCountsAsTyped()
    {
        QFETCH(bool, stalled);
        QVERIFY(openForm(QStringLiteral("post")));
        auto *editor = m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
        QVERIFY(editor);
        const QString body = editor->text();
        const QString before = m_title->text();
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        awaitTask(editor->takePageText());
        std::optional<EditorPageTest::StalledPage> stall;
        if (stalled)
            QVERIFY(stall.emplace(*editor).isStalled());
        QTest::keyClicks(input, QStringLiteral("XY"));
        const QString theirs = QStringLiteral("Eli's, saved while the page was stalled");
        lockGoesAndComesBack(theirs);
        DevBackend::clearRequestLog();
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::Changed);
        QCOMPARE(m_title->text(), before);
        QCOMPARE(storedTitle(), theirs);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());

        if (stalled)
            QVERIFY(stall->resume());
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), body + QStringLiteral("XY"), 10000);
        QVERIFY(form()->hasChanges());
        // Their version, asked for: the letters go with the rest of the edits.
        answer(QStringLiteral("loadStoredVersionButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), theirs, 10000);
        QTRY_VERIFY(!form()->isBusy());
        QCOMPARE(editor->text(), body);
        QVERIFY(!form()->hasChanges());
        QCOMPARE(storedRow().value(QLatin1String("body")).toString(), body);
    }

    // A date half typed when the lock comes back after failed heartbeats,
    // the row changed meanwhile: it counts as typed, so the form asks, but
    // it is not read half-way as another date (1/5/20 of 1/5/2027). Kept
    // editing, the typing goes on where it was and is read as typed.
    void aDateBeingTypedWhenTheLockComesBackIsNotReadHalfWay()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        auto *picker = m_view->findChild<QDateTimeEdit *>(QStringLiteral("publishDatePicker"));
        QVERIFY(picker);
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const QDateTime held = picker->dateTime();
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QVERIFY(heartbeatFailsAndNoneFollows());
        QTest::keyClicks(picker, QStringLiteral("1/5/20"));
        QVERIFY(DateTyping::isTyping(picker));
        editorTakesTheLock();
        editorSaves(QStringLiteral("Eli's, saved while the lock was away"));
        editorLeaves();
        // The network is back: the next heartbeat comes now.
        auto *heartbeat = form()->lockManager()->findChild<BoottimeTimer *>();
        QVERIFY(heartbeat);
        heartbeat->start(100ms);
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        QVERIFY(DateTyping::isTyping(picker));
        QCOMPARE(picker->text(), QStringLiteral("1/5/20"));
        QCOMPARE(picker->dateTime(), held);
        QVERIFY2(DateTyping::refusal(picker).isEmpty(), qPrintable(DateTyping::refusal(picker)));
        answer(QStringLiteral("keepEditingButton"));
        // Back in the window, where the keyboard was.
        QApplication::setActiveWindow(m_view.get());
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClicks(picker, QStringLiteral("27"));
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY2(DateTyping::refusal(picker).isEmpty(), qPrintable(DateTyping::refusal(picker)));
        QCOMPARE(picker->date(), QDate(2027, 1, 5));
        QCOMPARE(picker->time(), held.time());
    }

    // A date refused and left when the lock comes back with the row changed
    // meanwhile: it counts as typed, so the form asks; "Load Stored Version"
    // drops it with the other edits. No refusal's sign nor words stay, and
    // neither Escape nor undo in the field brings back another date.
    void aRefusedDateGoesWithLoadStoredVersion()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        auto *picker = m_view->findChild<QDateTimeEdit *>(QStringLiteral("publishDatePicker"));
        QVERIFY(picker);
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const QDateTime held = picker->dateTime();
        const QString shown = picker->text();
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QVERIFY(heartbeatFailsAndNoneFollows());
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, QStringLiteral("2/30/27 9:00 AM"));
        QTest::keyClick(picker, Qt::Key_Tab);
        QVERIFY(!picker->hasFocus());
        QVERIFY(!DateTyping::refusal(picker).isEmpty());
        QVERIFY(!shownError().isEmpty());
        editorTakesTheLock();
        editorSaves(QStringLiteral("Eli's, saved while the lock was away"));
        editorLeaves();
        auto *heartbeat = form()->lockManager()->findChild<BoottimeTimer *>();
        QVERIFY(heartbeat);
        heartbeat->start(100ms);
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        QCOMPARE(picker->text(), QStringLiteral("2/30/27 9:00 AM"));
        QSignalSpy loaded(form(), &FormController::loadFinished);
        answer(QStringLiteral("loadStoredVersionButton"));
        QVERIFY(loaded.wait(10000));
        QVERIFY(!DateTyping::isTyping(picker));
        QVERIFY(DateTyping::refusal(picker).isEmpty());
        QCOMPARE(picker->dateTime(), held);
        QCOMPARE(picker->text(), shown);
        QCOMPARE(shownError(), QString());
        QTRY_VERIFY(!form()->hasChanges());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QApplication::setActiveWindow(m_view.get());
        picker->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_Escape);
        QTest::keyClick(picker, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(picker->dateTime(), held);
        QVERIFY(!form()->hasChanges());
    }

    // Letters typed into the body while its editor page loads again are held
    // for it when the row is found changed: they count as typed, and "Load
    // Stored Version" drops them with the other edits, so they never land
    // on Eli's version once the page is back.
    void loadStoredVersionDropsLettersHeldForTheBodysPage()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        auto *editor = m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
        QVERIFY(editor);
        const QString body = editor->text();
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        TipTapWebView *view = EditorPageTest::webView(*editor);
        view->page()->triggerAction(QWebEnginePage::Reload);
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, EditorPageTest::timeoutMs));
        EditorPageTest::StalledPage stall(*editor);
        QVERIFY(stall.isStalled());
        QTest::keyClicks(input, QStringLiteral("XY"));
        QVERIFY(view->holdsInput());

        const QString theirs = QStringLiteral("Eli's, saved while the page loaded again");
        lockGoesAndComesBack(theirs);
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        QVERIFY(view->holdsInput());
        answer(QStringLiteral("loadStoredVersionButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), theirs, 10000);
        QVERIFY(!view->holdsInput());

        QVERIFY(stall.resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, EditorPageTest::timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([view, &body] {
            return EditorPageTest::evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")).toString() == body;
        }, EditorPageTest::timeoutMs));
        awaitTask(editor->takePageText());
        QTRY_VERIFY(!form()->isBusy());
        QCOMPARE(editor->text(), body);
        QVERIFY(!form()->hasChanges());
        QCOMPARE(storedRow().value(QLatin1String("body")).toString(), body);
    }

    // The reload of Eli's version reads the row's links again, and that read
    // fails: the links count as unread, as in a form that never read them.
    // Their field says so and offers nothing, and a save stores the rest and
    // writes no link over what Eli stored.
    void aFailedReadOfTheLinksAfterTheReloadCountsAsUnread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("post") << "post";
        QTest::newRow("product") << "product";
    }

    void aFailedReadOfTheLinksAfterTheReloadCountsAsUnread()
    {
        QFETCH(QString, kind);
        QVERIFY(openForm(kind));
        const bool post = kind == u"post";
        const QString links = post ? QStringLiteral("posts_tags") : QStringLiteral("product_tags");
        const QList<qint64> before = storedTagLinks();
        // Eli links another tag meanwhile.
        QJsonObject link{{"tag_id", 3}};
        link.insert(post ? QStringLiteral("post_id") : QStringLiteral("product_id"), m_kind.id);
        if (before.contains(3))
            QSKIP("the seed row has tag 3 already");
        const QString theirs = QStringLiteral("Eli's, with a tag more");
        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        editorSaves(theirs);
        awaitTask(fixture->service().from(links).insert(link).executeWithoutResult());
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/") + links, 503);
        editorLeaves();
        QTRY_COMPARE_WITH_TIMEOUT(m_title->text(), theirs, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isLoading() && !form()->isBusy(), 10000);
        QVERIFY(DevBackend::unusedFaults().isEmpty());
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::None);

        if (post) {
            auto *controller = static_cast<PostFormController *>(form());
            QVERIFY(controller->state().postTagsUnread());
            QVERIFY(!controller->state().postTagsKnown());
            QVERIFY(!controller->state().canAddTag());
        } else {
            auto *controller = static_cast<ProductFormController *>(form());
            QVERIFY(controller->state().linksUnread(&ProductFormValues::tagIds));
            QVERIFY(!controller->state().linksKnown(&ProductFormValues::tagIds));
        }
        const QList<QLabel *> labels = m_view->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
            return label->text() == QStringLiteral("The tags could not be read");
        }));

        DevBackend::clearRequestLog();
        type(QStringLiteral("Mine, on top of Eli's"));
        QTRY_VERIFY(m_save->isEnabled());
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), QStringLiteral("Mine, on top of Eli's"), 10000);
        QTRY_VERIFY(!form()->isBusy());
        for (const char *method : {"POST", "DELETE", "PATCH"})
            QVERIFY2(fixture->requests(QString::fromLatin1(method), QStringLiteral("/") + links).isEmpty(), method);
        QList<qint64> expected = before;
        expected.append(3);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(storedTagLinks(), expected);
    }

    // A save whose answer was lost was carried out all the same. When the
    // lock comes back, the reading finds the row as that save left it: the
    // user's own save, so nothing is asked, and saving again goes ahead.
    void aSaveWhoseAnswerWasLostIsNotTakenForAnothers()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        const QString mine = QStringLiteral("Mine, its answer lost");
        type(mine);
        QTRY_VERIFY(m_save->isEnabled());
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        client.setRequestTimeout(1000ms);
        // Carried out after the client stopped waiting for it.
        DevBackend::injectFault(QStringLiteral("PATCH"), restPath(), 0, 1, 2500);
        QTest::mouseClick(m_save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form()->errorMessage().has_value() && !form()->isBusy(), 10000);
        client.setRequestTimeout(timeout);
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QVERIFY(form()->hasChanges());

        lockGoesAndComesBack(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(form()->storedRowCheck(), StoredRowCheck::State::None, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        QVERIFY(!shownQuestion(*m_view));
        QCOMPARE(m_title->text(), mine);

        // Someone else's save after it is still found.
        lockGoesAndComesBack(QStringLiteral("Eli's, after the lost answer"));
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
        answer(QStringLiteral("saveOverStoredVersionButton"));
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && !form()->hasChanges(), 10000);
    }

    // Every heartbeat fails (the network away) while the lock row expires and
    // is taken over, or given up. From the first failed heartbeat the lock is
    // not counted as held: the banner says it could not be checked, typing
    // goes on, and Save, pressed before the next heartbeat, reads the lock
    // rows and the row before anything is written, and follows them. The
    // banner covers no control meanwhile: a click at Save reaches Save, in
    // a narrow form and a wide one.
    void saveAfterFailedHeartbeatsReadsTheLockFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("post, taken by Eli, who saved, narrow") << "post" << "taken and saved" << 560 << false;
        QTest::newRow("episode, taken by Eli, who saved, wide") << "episode" << "taken and saved" << 900 << true;
        QTest::newRow("episode, free, unchanged, narrow") << "episode" << "free" << 560 << true;
        QTest::newRow("product, free, unchanged, narrow") << "product" << "free" << 560 << false;
        QTest::newRow("product, taken by Eli, who saved, wide") << "product" << "taken and saved" << 900 << false;
        QTest::newRow("post, free, unchanged, wide") << "post" << "free" << 900 << true;
        QTest::newRow("post, free, saved by Eli meanwhile, narrow") << "post" << "saved and free" << 560 << true;
    }

    void saveAfterFailedHeartbeatsReadsTheLockFirst()
    {
        QFETCH(QString, kind);
        QFETCH(QString, meanwhile);
        QFETCH(int, width);
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        QVERIFY(openForm(kind));
        m_view->resize(width, m_view->height());
        QCOMPARE(m_view->width(), width);
        const QString mine = QStringLiteral("Mine, typed before the network went");
        const QString theirs = QStringLiteral("Eli's title, saved while mine was away");
        type(mine);
        QTRY_VERIFY(m_save->isEnabled());

        // No heartbeat after the failing one: Save comes first.
        QVERIFY(heartbeatFailsAndNoneFollows());
        QVERIFY(!form()->lockManager()->holdsLock());
        const auto *banner = m_view->findChild<DocumentLockBanner *>();
        QVERIFY(banner && banner->isVisibleTo(m_view.get()));
        QVERIFY2(banner->text().contains(QStringLiteral("could not be checked")), qPrintable(banner->text()));
        QVERIFY(!m_title->isReadOnly());
        QTRY_VERIFY(m_save->isEnabled());

        if (meanwhile != u"free")
            editorTakesTheLock();
        if (meanwhile != u"free")
            editorSaves(theirs);
        if (meanwhile != u"taken and saved")
            editorLeaves();
        QTRY_VERIFY2(controlsUnder(banner).isEmpty(), qPrintable(controlsUnder(banner).join(u", ")));
        QVERIFY(ScreenPictures::save(*m_view, QStringLiteral("lock-unchecked-%1-%2-%3.png")
                                                  .arg(kind).arg(width).arg(dark ? u"dark" : u"light")));
        DevBackend::clearRequestLog();
        QWidget *hit = clickAtTheMiddleOf(m_save);
        QVERIFY2(hit == m_save, hit ? qPrintable(hit->objectName()) : "nothing");

        const QString rowPath = QStringLiteral("/") + m_kind.table;
        if (meanwhile == u"taken and saved") {
            QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
            QTRY_VERIFY(!form()->isBusy());
            QVERIFY2(banner->text().contains(QStringLiteral("Eli Brook is currently editing")), qPrintable(banner->text()));
            QVERIFY(!m_save->isEnabled());
            QVERIFY(fixture->requests(QStringLiteral("PATCH"), rowPath).isEmpty());
            QCOMPARE(storedTitle(), theirs);
            QCOMPARE(m_title->text(), mine);
            editorLeaves();
            return;
        }
        if (meanwhile == u"saved and free") {
            QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
            QVERIFY(form()->lockManager()->holdsLock());
            QVERIFY(fixture->requests(QStringLiteral("PATCH"), rowPath).isEmpty());
            QCOMPARE(storedTitle(), theirs);
            QCOMPARE(m_title->text(), mine);
            answer(QStringLiteral("keepEditingButton"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QTRY_VERIFY(!form()->isBusy() && !form()->hasChanges());
        QCOMPARE(fixture->requests(QStringLiteral("PATCH"), rowPath).size(), 1);
        QVERIFY(form()->lockManager()->holdsLock());
        QVERIFY(!banner->isVisibleTo(m_view.get()));
        QCOMPARE(locksOfTheRow().size(), 1);
    }

    // While the first reading of the lock rows is out (held by the gateway)
    // the form takes typing, but Save writes nothing until it has answered:
    // then another editor's live lock leaves the banner and nothing written,
    // and a free lock is taken and the values stored once. The same when the
    // form comes on screen again after its release gave the lock back.
    void saveWaitsForTheFirstLockReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("eliHoldsIt");
        QTest::addColumn<bool>("shownAgain");
        QTest::newRow("post, Eli's live lock") << "post" << true << false;
        QTest::newRow("product, Eli's live lock") << "product" << true << false;
        QTest::newRow("episode, free") << "episode" << false << false;
        QTest::newRow("post, free") << "post" << false << false;
        QTest::newRow("post shown again, Eli's live lock") << "post" << true << true;
        QTest::newRow("product shown again, free") << "product" << false << true;
    }

    void saveWaitsForTheFirstLockReading()
    {
        QFETCH(QString, kind);
        QFETCH(bool, eliHoldsIt);
        QFETCH(bool, shownAgain);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        if (shownAgain) {
            QVERIFY(openForm(kind));
            m_view->hide();
            QTRY_VERIFY_WITH_TIMEOUT(locksOfTheRow().isEmpty(), 10000);
        } else {
            m_kind = lockable(kind);
        }
        // Eli's row goes at the end, however the test ends.
        const auto eliLeaves = qScopeGuard([this, eliHoldsIt] {
            if (eliHoldsIt)
                editorLeaves();
        });
        // Any row the seed keeps for it makes way for Eli's.
        editorLeaves();
        if (eliHoldsIt)
            editorHoldsTheLock();
        QVERIFY(showWithTheLockReadingHeld());
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        m_title = m_view->findChild<QLineEdit *>(QStringLiteral("titleField"));
        m_save = m_view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QVERIFY(m_title && m_save);
        const QString before = storedTitle();
        const QString mine = QStringLiteral("Mine, typed while the lock was being read");
        type(mine);
        QCOMPARE(m_title->text(), mine);
        QTRY_VERIFY(m_save->isEnabled());
        DevBackend::clearRequestLog();
        QTest::mouseClick(m_save, Qt::LeftButton);
        // The save waits for the reading, and nothing is written meanwhile.
        QTRY_VERIFY(form()->isBusy());
        QCOMPARE(DevBackend::heldRequests(), 1);
        const QString rowPath = QStringLiteral("/") + m_kind.table;
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), rowPath).isEmpty());
        DevBackend::releaseHeldRequests();
        // The gateway logs a request as it answers it: a write that went out
        // while the reading was held is logged before the reading.
        QTRY_VERIFY(!fixture->requests(QStringLiteral("GET"), QStringLiteral("/document_locks")).isEmpty());
        const auto answeredFirst = [rowPath] {
            for (const QJsonValue &entry : DevBackend::requestLog()) {
                const QJsonObject request = entry.toObject();
                const QString path = request.value(QLatin1String("path")).toString();
                if (request.value(QLatin1String("method")).toString() == u"GET" && path.endsWith(u"/document_locks"))
                    return QStringLiteral("lock reading");
                if (request.value(QLatin1String("method")).toString() == u"PATCH" && path.endsWith(rowPath))
                    return QStringLiteral("write");
            }
            return QString();
        };

        if (eliHoldsIt) {
            QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
            QTRY_VERIFY(!form()->isBusy());
            QVERIFY(!m_save->isEnabled());
            QVERIFY(fixture->requests(QStringLiteral("PATCH"), rowPath).isEmpty());
            QCOMPARE(storedTitle(), before);
            QCOMPARE(m_title->text(), mine);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(storedTitle(), mine, 10000);
        QTRY_VERIFY(!form()->isBusy() && !form()->hasChanges());
        QCOMPARE(fixture->requests(QStringLiteral("PATCH"), rowPath).size(), 1);
        QCOMPARE(answeredFirst(), QStringLiteral("lock reading"));
        QVERIFY(form()->lockManager()->holdsLock());
    }

    // The field the user was typing in has the keyboard again once the form
    // takes input after Save or Create (pressed and released with the mouse,
    // which leaves the keyboard in the field), also after a save that waited
    // for a slow first reading of the lock; and after "Cancel" on Close's
    // question. Keys typed next land in the field.
    void keysTypedAfterSaveLandInTheField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("action");
        QTest::newRow("post, save") << "post" << "excerptField" << "save";
        QTest::newRow("product, save") << "product" << "metaDescriptionField" << "save";
        QTest::newRow("episode, save after a slow lock reading") << "episode" << "audioUrlField" << "slow lock";
        QTest::newRow("post, save after a slow lock reading") << "post" << "titleField" << "slow lock";
        QTest::newRow("testimonial, create") << "testimonial" << "lastNameField" << "create";
        QTest::newRow("post, Close's question, cancel") << "post" << "excerptField" << "close";
        // Save stays on for another try: the keyboard is back in the field, not on Save.
        QTest::newRow("product, save refused") << "product" << "metaDescriptionField" << "refused";
        // Save, reached with Tab and pressed with Space, is off after its save.
        QTest::newRow("episode, Space on Save") << "episode" << "audioUrlField" << "space";
    }

    void keysTypedAfterSaveLandInTheField()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, action);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        if (action == u"create") {
            m_kind = {};
            m_view = std::make_unique<TestimonialFormView>(fixture->website(bakery), std::nullopt, FormCallbacks{},
                                                           fixture->environment());
            m_view->resize(560, 600);
            m_view->show();
            // The form puts the keyboard in its first field as it shows.
            QTRY_VERIFY(m_view->focusWidget());
            auto *firstName = m_view->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
            auto *statement = m_view->findChild<QPlainTextEdit *>(QStringLiteral("testimonialTextField"));
            QVERIFY(firstName && statement);
            QTest::keyClicks(firstName, QStringLiteral("Ada"));
            statement->setFocus();
            QTest::keyClicks(statement, QStringLiteral("The bread keeps for days."));
            m_save = m_view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        } else if (action == u"slow lock") {
            m_kind = lockable(kind);
            editorLeaves();
            QVERIFY(showWithTheLockReadingHeld());
            QTRY_COMPARE(DevBackend::heldRequests(), 1);
            m_save = m_view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        } else {
            QVERIFY(openForm(kind));
        }
        QVERIFY(m_save);
        auto *typedInto = m_view->findChild<QWidget *>(field);
        QVERIFY(typedInto);
        typedInto->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
        const QString typed = field == u"audioUrlField" ? QStringLiteral("https://example.com/episode.mp3")
                                                        : QStringLiteral("Typed before pressing it");
        QTest::keyClicks(typedInto, typed);
        QTRY_VERIFY(m_save->isEnabled());
        QCOMPARE(m_view->focusWidget(), typedInto);
        const int rowsBefore = fixture->rows(QStringLiteral("testimonials"), QStringLiteral("website_id"), bakery).size();

        if (action == u"close") {
            auto *close = m_view->findChild<QAbstractButton *>(QStringLiteral("closeButton"));
            QVERIFY(close);
            DiscardChangesDialog discard(fixture->guard(), m_view.get());
            QCOMPARE(clickAtTheMiddleOf(close), close);
            QTRY_VERIFY(discard.shownDialog());
            QAbstractButton *cancel = discard.shownDialog()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
            QCOMPARE(clickAtTheMiddleOf(cancel), cancel);
            QTRY_VERIFY(!discard.shownDialog());
            QVERIFY(form()->hasChanges());
        } else {
            // The form takes no input while it saves: the field loses the keyboard.
            bool tookNoInput = false;
            QObject watching;
            connect(m_view->formController(), &FormController::busyChanged, &watching, [&](bool busy) {
                if (busy && !typedInto->isEnabled())
                    tookNoInput = true;
            });
            if (action == u"refused")
                DevBackend::injectFault(QStringLiteral("PATCH"), restPath(), 500);
            if (action == u"space") {
                m_save->setFocus(Qt::TabFocusReason);
                QTest::keyClick(m_save, Qt::Key_Space);
            } else {
                QCOMPARE(clickAtTheMiddleOf(m_save), m_save);
            }
            if (action == u"slow lock") {
                QTRY_VERIFY(tookNoInput);
                QCOMPARE(DevBackend::heldRequests(), 1);
                DevBackend::releaseHeldRequests();
            }
            QTRY_VERIFY(tookNoInput);
            if (action == u"create") {
                QTRY_COMPARE_WITH_TIMEOUT(
                    fixture->rows(QStringLiteral("testimonials"), QStringLiteral("website_id"), bakery).size(),
                    rowsBefore + 1, 10000);
                QTRY_VERIFY(!m_view->formController()->isBusy());
            } else if (action == u"refused") {
                QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && form()->errorMessage().has_value(), 10000);
                QVERIFY(m_save->isEnabled());
                QCOMPARE(textOf(typedInto), typed);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && !form()->hasChanges(), 10000);
                QCOMPARE(storedRow().value(QLatin1String(field == u"titleField" ? "title"
                                                         : field == u"audioUrlField" ? "audio_url"
                                                         : field == u"excerptField" ? "excerpt"
                                                                                    : "meta_description"))
                             .toString(),
                         typed);
            }
        }
        QWidget *keyboard = m_view->focusWidget();
        QVERIFY2(keyboard == typedInto, keyboard ? qPrintable(keyboard->objectName()) : "nowhere");
        const QString before = textOf(typedInto);
        QTest::keyClicks(keyboard, QStringLiteral("abc"));
        QCOMPARE(textOf(typedInto), before + QStringLiteral("abc"));
    }

    // Keys pressed and released with the keyboard in Title while the form
    // loads Eli's version, found after the lock came back with nothing typed
    // or asked for with "Load Stored Version", are kept and typed into Title once the form takes
    // input again, after the text it then shows; none lands while it takes none.
    void keysTypedWhileTheStoredVersionLoadsLandInTheField_data()
    {
        QTest::addColumn<bool>("loadStored");
        QTest::newRow("found after the lock came back") << false;
        QTest::newRow("Load Stored Version") << true;
    }

    void keysTypedWhileTheStoredVersionLoadsLandInTheField()
    {
        QFETCH(bool, loadStored);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        QVERIFY(openForm(QStringLiteral("post")));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_title->setFocus(Qt::MouseFocusReason);
        m_title->end(false);
        const auto typeKeys = [this](const QString &keys) {
            for (const QChar c : keys) {
                const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode());
                QTest::sendKeyEvent(QTest::Press, m_view->windowHandle(), key, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, m_view->windowHandle(), key, QString(c), Qt::NoModifier);
            }
        };
        QString shown = m_title->text();
        if (loadStored) {
            typeKeys(QStringLiteral(" mine"));
            QTRY_VERIFY(form()->hasChanges());
            shown = QStringLiteral("Eli's title");
            lockGoesAndComesBack(shown);
            QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
            DevBackend::holdRequests(QStringLiteral("GET"), restPath());
            answer(QStringLiteral("loadStoredVersionButton"));
        } else {
            // Nothing typed: the reading goes on, and the load of Eli's version waits in the gateway.
            shown = QStringLiteral("Eli's title");
            DevBackend::injectFault(QStringLiteral("GET"), restPath(), 0);
            DevBackend::holdRequests(QStringLiteral("GET"), restPath());
            lockGoesAndComesBack(shown);
        }
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1 && form()->isBusy(), 10000);
        const QString whileBusy = m_title->text();
        typeKeys(QStringLiteral("xy"));
        QCOMPARE(m_title->text(), whileBusy);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy(), 10000);
        QTRY_COMPARE(m_title->text(), shown + QStringLiteral("xy"));
        QCOMPARE(m_view->focusWidget(), m_title);
        QVERIFY(!shownQuestion(*m_view));
    }

    // Delete, confirmed in its question while the form does not know who holds
    // the lock (a heartbeat failed, or the first reading is still out), deletes
    // nothing until it does: under another editor's live lock the banner names
    // them and the row stays; with the lock rows still unreadable the form says
    // so. Where the lock is free, the delete goes through.
    void deleteWaitsUntilTheLockIsKnown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("unknownBy");
        QTest::addColumn<QString>("then");
        QTest::newRow("post, heartbeat failed, Eli took it") << "post" << "heartbeat" << "Eli";
        QTest::newRow("episode, heartbeat failed, rows unreadable") << "episode" << "heartbeat" << "unreadable";
        QTest::newRow("product, first reading held, Eli's live lock") << "product" << "first reading" << "Eli";
    }

    void deleteWaitsUntilTheLockIsKnown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, unknownBy);
        QFETCH(QString, then);
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        const auto eliLeaves = qScopeGuard([this] { editorLeaves(); });
        if (unknownBy == u"heartbeat") {
            QVERIFY(openForm(kind));
            QVERIFY(heartbeatFailsAndNoneFollows());
            if (then == u"Eli")
                editorTakesTheLock();
            else
                DevBackend::injectFault(QStringLiteral("GET"), locks, 503);
        } else {
            m_kind = lockable(kind);
            editorLeaves();
            editorHoldsTheLock();
            QVERIFY(showWithTheLockReadingHeld());
            QTRY_COMPARE(DevBackend::heldRequests(), 1);
        }
        QVERIFY(!form()->lockManager()->isLockKnown());
        auto *deleteButton = m_view->findChild<QPushButton *>(QStringLiteral("deleteButton"));
        QVERIFY(deleteButton && deleteButton->isEnabled());
        DevBackend::clearRequestLog();
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = m_view->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"))));
        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton")), Qt::LeftButton);
        const QString rowPath = QStringLiteral("/") + m_kind.table;
        if (unknownBy == u"first reading") {
            // Nothing is sent while the reading is out.
            QTRY_VERIFY(form()->isBusy());
            QVERIFY(fixture->requests(QStringLiteral("DELETE"), rowPath).isEmpty());
            DevBackend::releaseHeldRequests();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy()
                                     && (then == u"Eli" ? form()->isLockedByOtherUser()
                                                        : shownError().contains(QStringLiteral("Nothing was deleted"))),
                                 10000);
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), rowPath).isEmpty());
        QCOMPARE(fixture->rows(m_kind.table, QStringLiteral("id"), m_kind.id).size(), 1);
        if (then == u"Eli") {
            QVERIFY(form()->isLockedByOtherUser());
            const auto *banner = m_view->findChild<DocumentLockBanner *>();
            QVERIFY(banner && banner->isVisibleTo(m_view.get()));
            QVERIFY2(banner->text().contains(QStringLiteral("Eli Brook is currently editing")),
                     qPrintable(banner->text()));
            QVERIFY(!deleteButton->isEnabled());
            return;
        }
        QVERIFY(form()->lockManager()->isLockUnconfirmed());
        QVERIFY(deleteButton->isEnabled());
        // The form can still be left by its Close, which the banner leaves in reach.
        const auto *banner = m_view->findChild<DocumentLockBanner *>();
        const auto *close = m_view->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(banner && banner->isVisibleTo(m_view.get()) && close && close->isEnabled());
        const QRect closeRect(close->mapTo(m_view.get(), QPoint(0, 0)), close->size());
        QVERIFY2(!banner->geometry().intersects(closeRect),
                 qPrintable(QStringLiteral("the banner at y %1..%2 covers Close at y %3..%4")
                                .arg(banner->geometry().top())
                                .arg(banner->geometry().bottom())
                                .arg(closeRect.top())
                                .arg(closeRect.bottom())));
        // The form goes while its lock is unconfirmed (its row, or the window,
        // left): its release gives back the row, which may be the user's own.
        m_view.reset();
        QTRY_VERIFY_WITH_TIMEOUT(locksOfTheRow().isEmpty(), 10000);
    }

    // The row could not be read when the lock came back; the next time it
    // comes back the reading goes through and the error goes with it.
    void laterReadingClearsTheCheckError()
    {
        QVERIFY(openForm(QStringLiteral("post")));
        DevBackend::injectFault(QStringLiteral("GET"), restPath(), 503);
        lockGoesAndComesBack(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(shownError().contains(QStringLiteral("could not be checked")), 10000);
        QCOMPARE(form()->storedRowCheck(), StoredRowCheck::State::Failed);

        lockGoesAndComesBack(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(form()->storedRowCheck(), StoredRowCheck::State::None, 10000);
        QCOMPARE(shownError(), QString());
        QVERIFY(!form()->errorMessage());
    }

    // The question is open when the lock goes again: neither answer can act,
    // and each says why instead of doing nothing.
    void answersThatCannotActSayWhy_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("save mine") << "saveOverStoredVersionButton";
        QTest::newRow("load stored") << "loadStoredVersionButton";
    }

    void answersThatCannotActSayWhy()
    {
        QFETCH(QString, button);
        QVERIFY(openForm(QStringLiteral("post")));
        const QString mine = QStringLiteral("Mine, while the lock comes and goes");
        const QString theirs = QStringLiteral("Eli's, saved meanwhile");
        type(mine);
        lockGoesAndComesBack(theirs);
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);

        editorTakesTheLock();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isLockedByOtherUser(), 10000);
        DevBackend::clearRequestLog();
        answer(button);
        QTRY_VERIFY(shownError().contains(QStringLiteral("edit lock is out of hand again")));
        QCOMPARE(m_title->text(), mine);
        QVERIFY(form()->hasChanges());
        QCOMPARE(storedTitle(), theirs);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/") + m_kind.table).isEmpty());

        // Once the lock is back the question is asked again.
        editorLeaves();
        QTRY_VERIFY_WITH_TIMEOUT(shownQuestion(*m_view), 10000);
    }
};

LARKSPINDLE_TEST_MAIN(LockGivenBackTest)
#include "tst_lockgivenback.moc"
