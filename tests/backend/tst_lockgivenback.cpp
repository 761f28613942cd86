// The lockable forms (post, product, episode) when their edit lock was out of
// their hands for a while and comes back: another editor took it over, saved
// the row and left. The form reads its row again before Save is offered; a
// row changed meanwhile makes it ask whether to load the stored version or to
// save the typed one over it, and its default answer changes nothing.
#include "components/form/ContentFormView.h"
#include "models/DateFormatting.h"
#include "services/DocumentLockManager.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/ScreenPictures.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/posts/PostFormView.h"
#include "views/products/ProductFormView.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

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
                && form()->storedRowCheck() != FormController::StoredRowCheck::Changed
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
        const QString name = QStringLiteral("changed-meanwhile-%1-%2").arg(kind, dark ? "dark" : "light");
        pictures(*question, name);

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
};

QTEST_MAIN(LockGivenBackTest)
#include "tst_lockgivenback.moc"
