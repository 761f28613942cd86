// The podcast episodes section against the local backend: the episode form's
// bodies, its success window before onSave, the episode number rules and the
// edit lock; the episodes list's query, live locks and search; pictures of
// the screen.
#include "components/editor/MarkdownEditorField.h"
#include "components/locks/DocumentLockBanner.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/SaveButton.h"
#include "services/DocumentLockManager.h"
#include "components/form/SaveState.h"
#include "services/UnsavedChangesManager.h"
#include "components/list/TextRow.h"
#include "models/DateFormatting.h"
#include "support/TestMain.h"
#include "support/TypedDateSave.h"
#include "support/TypedKeys.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/ScreenPictures.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/podcast/PodcastEpisodeListView.h"
#include "views/podcast/PodcastEpisodesView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

#include <memory>

namespace {

// Id of the website that the forms and lists are opened for; inserted episodes and locks carry it
// too.
constexpr qint64 bakery = 1;
// The episode this website already has. Its number is 1, so it sorts below the inserted episodes
// in lists that run from the highest number down.
constexpr qint64 bakeryEpisode = 3;
// The user whose session the forms run under: a lock taken by a form carries this id.
constexpr qint64 adminId = 1;
// A second user, who never opens a form here. The tests write this user's locks directly into the
// table.
constexpr qint64 editorId = 2;

// An episode with nothing but its id. That is enough to open a form, which reads the other fields
// from the backend.
PodcastEpisode stub(qint64 id)
{
    PodcastEpisode episode;
    episode.id = id;
    return episode;
}

// Must be called right after the load was started, before events are handled again. The spy is
// made only here, so a load that had already ended would be missed and the wait would run out
// after 10 seconds.
bool awaitLoad(FormController &form)
{
    QSignalSpy loaded(&form, &FormController::loadFinished);
    return loaded.wait(10000);
}

// Whole key lists are compared in the tests, so a key too many fails just like a missing one.
QStringList sortedKeys(const QJsonObject &body)
{
    QStringList keys = body.keys();
    keys.sort();
    return keys;
}

// Keeps the order of the episodes, so comparing the ids also checks how the list is sorted.
QList<qint64> idsOf(const QList<PodcastEpisode> &episodes)
{
    QList<qint64> ids;
    for (const PodcastEpisode &episode : episodes)
        ids.append(episode.id);
    return ids;
}

// A time in UTC as the backend stores it. A negative argument gives a time ahead: secondsAgo(-60)
// is one minute from now.
QString secondsAgo(int seconds)
{
    return DateFormatting::isoText(QDateTime::currentDateTimeUtc().addSecs(-seconds));
}

} // namespace

// Some tests drive the form's controller alone, others the form widget or the whole screen.
// Opening an existing episode takes a row in document_locks, and closing gives it back, neither of
// them at once. Tests that count locks therefore wait for the row to come or go instead of looking
// just once.
class PodcastEpisodeSectionTest : public SignedInTest
{
    Q_OBJECT


    std::unique_ptr<PodcastEpisodeFormController> loadedForm(qint64 id, const FormCallbacks &callbacks = {})
    {
        // A controller without its widget: appear() starts the load and awaitLoad() follows at
        // once. A load that failed still returns the form, with loadError() set; null means that
        // no load ended in time. Callers end with disappear().
        auto form = std::make_unique<PodcastEpisodeFormController>(fixture->website(bakery), stub(id), callbacks,
                                                                   fixture->environment());
        form->appear();
        if (!awaitLoad(*form))
            return nullptr;
        return form;
    }

    // Saves the form; the body of the update it sent, empty when it sent none.
    QJsonObject savedUpdateBody(PodcastEpisodeFormController &form)
    {
        // Cleared first, so the first PATCH found afterwards belongs to this save and not to an
        // earlier one.
        DevBackend::clearRequestLog();
        awaitTask(form.save());
        const QList<QJsonObject> updates =
            fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/podcast_episodes"));
        return updates.isEmpty() ? QJsonObject() : fixture->body(updates.first()).toObject();
    }

    // Inserts an episode on the website and returns its id. Number and slug both come from
    // `number`, so two calls with the same number would also share a slug.
    qint64 insertEpisode(const QString &title, qint64 number, std::optional<qint64> image = std::nullopt)
    {
        QJsonObject row{{"title", title},
                        {"slug", QStringLiteral("episode-%1").arg(number)},
                        {"episode_number", number},
                        {"publish_date", "2025-04-01T06:00:00Z"},
                        {"website_id", bakery},
                        {"created_at", "2025-04-01T06:00:00Z"}};
        // Without an image the key is left out altogether instead of being sent as null.
        if (image)
            row.insert(QStringLiteral("image"), *image);
        awaitTask(fixture->service().from(QStringLiteral("podcast_episodes")).insert(row).executeWithoutResult());
        const QJsonArray rows = fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("website_id"), bakery);
        // The insert returns no row, so the new id is taken to be the highest among the website's
        // episodes. This relies on ids that grow with each insert.
        qint64 id = 0;
        for (const QJsonValue &value : rows)
            id = std::max(id, value.toObject().value(QLatin1String("id")).toInteger());
        return id;
    }

    void insertLock(qint64 episodeId, qint64 userId, int heartbeatAge)
    {
        // Both times are set to the same age. The age decides whether the lock still counts as
        // live: 170 seconds does and 190 does not, as the list test shows.
        const QJsonObject lock{{"website_id", bakery},         {"document_type", "podcast_episode"},
                               {"document_id", episodeId},     {"locked_by_user_id", userId},
                               {"locked_at", secondsAgo(heartbeatAge)}, {"last_heartbeat", secondsAgo(heartbeatAge)}};
        awaitTask(fixture->service().from(QStringLiteral("document_locks")).insert(lock).executeWithoutResult());
    }

    QJsonArray episodeLocks(qint64 episodeId) const
    {
        // rows() filters by one column only. The id alone could also match the lock of another
        // kind of document with the same number, so the type is checked here.
        QJsonArray found;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"),
                                                   episodeId))
            if (row.toObject().value(QLatin1String("document_type")).toString() == QLatin1String("podcast_episode"))
                found.append(row);
        return found;
    }

    std::unique_ptr<PodcastEpisodeListView> shownList(SectionState<PodcastEpisode> &state)
    {
        return SectionTestHelpers::shownList<PodcastEpisodeListView>(fixture->website(bakery), state, *fixture->guard());
    }

    // Shows `form` on the bakery's episode and, once it holds the lock, types
    // into its title; `whileHeld` checks the form then. Another editor takes
    // the lock over (this form's heartbeat stopped past the expiry) and the
    // form's banner shows it.
    void takeOverWhileTyping(PodcastEpisodeFormView &form, const std::function<void()> &whileHeld = {})
    {
        using namespace std::chrono_literals;
        // A short interval, set before the form is shown, lets the form notice the take-over
        // within a fraction of a second.
        form.controller()->lockManager()->setHeartbeatInterval(100ms);
        QSignalSpy loaded(form.controller(), &FormController::loadFinished);
        form.resize(700, 520);
        form.show();
        QVERIFY(loaded.wait(10000));
        // The lock is taken apart from the load, so the end of the load does not yet mean that the
        // form holds it.
        QTRY_VERIFY_WITH_TIMEOUT(form.controller()->lockManager()->holdsLock(), 10000);
        auto *title = form.findChild<QLineEdit *>(QStringLiteral("titleField"));
        QVERIFY(title);
        title->setFocus();
        // Selecting all makes the keys replace the loaded title, so tests can compare the whole
        // text afterwards.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Typed before the take-over"));
        // Checks inside the callback return only from the callback when they fail. The test for a
        // failure below stops this helper too, and callers need the same test after calling it.
        if (whileHeld)
            whileHeld();
        if (QTest::currentTestFailed())
            return;
        // The existing row changes its owner, as in a take-over. Its heartbeat is put one minute
        // ahead, so the lock stays live for the rest of the test although nobody renews it.
        awaitTask(fixture->service().from(QStringLiteral("document_locks"))
                      .update(QJsonObject{{"locked_by_user_id", editorId}, {"last_heartbeat", secondsAgo(-60)}})
                      .eq(QStringLiteral("document_type"), QStringLiteral("podcast_episode"))
                      .eq(QStringLiteral("document_id"), bakeryEpisode)
                      .executeWithoutResult());
        QTRY_VERIFY_WITH_TIMEOUT(form.findChild<DocumentLockBanner *>()->isVisible(), 10000);
    }

    // Shows the form as the active window, 900 × 1000, and waits for its row.
    static bool showActiveAndLoaded(PodcastEpisodeFormView &form)
    {
        // The spy is made before show(), because waiting for the window handles events and the
        // load may end meanwhile. awaitLoad() would come too late for that.
        QSignalSpy loaded(form.controller(), &FormController::loadFinished);
        form.resize(900, 1000);
        form.show();
        QApplication::setActiveWindow(&form);
        // The load may have ended while the window became active.
        return QTest::qWaitForWindowActive(&form) && (!loaded.isEmpty() || loaded.wait(10000));
    }

    // The bakery's episode shown while the first read of the locks fails, so
    // its lock is not taken at opening; the next heartbeat takes it.
    std::unique_ptr<PodcastEpisodeFormView> showWithTheLockUnreadable()
    {
        using namespace std::chrono_literals;
        // The last argument limits the fault to one read, so the next attempt to take the lock
        // gets through.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 503, 1);
        auto form = std::make_unique<PodcastEpisodeFormView>(fixture->website(bakery), stub(bakeryEpisode),
                                                             FormCallbacks{{}, [] {}, {}}, fixture->environment());
        // Long enough for a test to see the banner first, short enough for the retry to fall well
        // within the 10 seconds the tests wait.
        form->controller()->lockManager()->setHeartbeatInterval(1500ms);
        form->resize(700, 520);
        form->show();
        return form;
    }

private slots:
    // `shown` is the text left in the field and `number` is what would be saved. They differ where
    // the text cannot be read as a number, which then counts as 1.
    void episodeNumberRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("number");
        QTest::newRow("digits") << "12" << "12" << qint64(12);
        QTest::newRow("empty is one") << "" << "" << qint64(1);
        // Zeros do read as a number, so there is no falling back to 1; 0 is the one result in this
        // table that makes the form invalid.
        QTest::newRow("zeros") << "00" << "00" << qint64(0);
        // The minus, the blank, the letter and the plus are dropped and the digits close up, which
        // leaves "12".
        QTest::newRow("letters, blanks and signs go") << "-1 2a+" << "12" << qint64(12);
        QTest::newRow("other scripts stay but count as one") << "١٢" << "١٢" << qint64(1);
        // Twenty nines exceed the largest qint64, 9223372036854775807. The text stays as typed,
        // but the number becomes 1.
        QTest::newRow("too large") << "99999999999999999999" << "99999999999999999999" << qint64(1);
    }

    void episodeNumberRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, number);
        PodcastEpisodeFormState state(std::nullopt);
        state.setEpisodeNumberText(typed);
        QCOMPARE(state.values().episodeNumberText, shown);
        QCOMPARE(state.episodeNumber(), number);
        // With a title in place, the number alone decides whether the form is valid.
        state.setTitle(QStringLiteral("Rye"));
        QCOMPARE(state.isValid(), number > 0);
    }

    // A create with no URLs or image leaves their keys out; an empty number is sent as 1.
    void createBodyAndTheSuccessWindow()
    {
        // These are declared before the form because its callback and the signal handler below
        // write to them by reference; they are destroyed after it. The value -1 in onSaveAfter
        // means that onSave has not been called yet.
        QElapsedTimer sinceSaved;
        qint64 onSaveAfter = -1;
        bool succeededBeforeOnSave = false;
        std::optional<bool> succeededAtOnSave;
        std::unique_ptr<PodcastEpisodeFormController> formOwner;
        // The callback needs the controller that is only just being made. It captures the owning
        // pointer by reference and reads it when onSave runs, by which time the pointer is set.
        formOwner = std::make_unique<PodcastEpisodeFormController>(
            fixture->website(bakery), std::nullopt, FormCallbacks{[&] {
                                                        onSaveAfter = sinceSaved.elapsed();
                                                        succeededAtOnSave = formOwner->saveState()->saveSucceeded();
                                                    },
                                                                  {}, {}},
            fixture->environment());
        PodcastEpisodeFormController &form = *formOwner;
        form.appear();
        form.update([](PodcastEpisodeFormState &state) {
            state.setTitle(QStringLiteral("Rye Talk"));
            state.setEpisodeNumberText(QString());
        });
        QTRY_VERIFY(form.canSave());
        DevBackend::clearRequestLog();
        // The row is written first; onSave follows after the success window.
        connect(form.saveState(), &SaveState::saveSucceededChanged, this, [&](bool on) {
            // The clock starts when success is first shown. Once onSave has run the handler does
            // nothing more, so it cannot restart the measurement.
            if (on && onSaveAfter < 0) {
                succeededBeforeOnSave = true;
                sinceSaved.start();
            }
        });
        awaitTask(form.save());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));
        QVERIFY(succeededBeforeOnSave);
        const QList<QJsonObject> inserts =
            fixture->requests(QStringLiteral("POST"), QStringLiteral("/podcast_episodes"));
        QCOMPARE(inserts.size(), 1);
        const QJsonObject body = fixture->body(inserts.first()).toObject();
        // The key list is complete, so audio_url, video_url and image must all be absent and not
        // merely null.
        QCOMPARE(sortedKeys(body), QStringList({"created_at", "description", "draft", "episode_number", "notes",
                                                "publish_date", "slug", "title", "website_id"}));
        QCOMPARE(body.value(QLatin1String("episode_number")).toInteger(), qint64(1));
        // Texts left blank go out as empty strings, unlike the URLs and the image, whose keys are
        // missing.
        QCOMPARE(body.value(QLatin1String("description")), QJsonValue(QString()));
        QCOMPARE(body.value(QLatin1String("notes")), QJsonValue(QString()));
        QCOMPARE(body.value(QLatin1String("slug")).toString(), QStringLiteral("rye-talk"));

        QTRY_VERIFY_WITH_TIMEOUT(onSaveAfter >= 0, 5000);
        // The window lasts 1.5 seconds; the bound is 100 ms lower to allow for timers that fire a
        // little early.
        QVERIFY2(onSaveAfter >= 1400, qPrintable(QString::number(onSaveAfter)));
        // The success window is over when the host hears of the save.
        QCOMPARE(succeededAtOnSave, std::optional<bool>(false));
        form.disappear();
    }

    // Between "Create" and the host's switch to the new episode the form takes
    // no typing: it would be lost with the form.
    void createdFormTakesNoInputUntilItIsReplaced()
    {
        int onSave = 0;
        PodcastEpisodeFormView form(fixture->website(bakery), std::nullopt, FormCallbacks{[&] { ++onSave; }, {}, {}},
                                    fixture->environment());
        form.resize(900, 1000);
        form.show();
        auto *title = form.findChild<QLineEdit *>(QStringLiteral("titleField"));
        // The title takes no input straight after show(), and keys sent too soon would be lost.
        QTRY_VERIFY(title->isEnabled());
        QTest::keyClicks(title, QStringLiteral("Crumb Talk"));
        QTRY_VERIFY(form.controller()->canSave());
        QTest::mouseClick(form.findChild<FormHeaderBar *>()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.controller()->saveState()->saveSucceeded(), 10000);
        // At this point the save itself has ended and only the success window is running, so the
        // field below is shut because of the window and not because of a request.
        QTRY_VERIFY(!form.controller()->saveState()->isSaving());
        QCOMPARE(onSave, 0);
        QVERIFY(!title->isEnabled());
        // The keys are sent to the disabled field on purpose; its text must stay as it was.
        QTest::keyClicks(title, QStringLiteral(" extra"));
        QCOMPARE(title->text(), QStringLiteral("Crumb Talk"));

        QTRY_COMPARE_WITH_TIMEOUT(onSave, 1, 5000);
        // A host that keeps the form gets it back editable.
        QVERIFY(title->isEnabled());
        form.hide();
    }

    // Emptied URLs and a removed image are sent as null; the transcript is never touched.
    void updateBodyKeepsTheTranscript()
    {
        // Created with an image, so that taking the image away is a real change and its null has
        // something to clear.
        const qint64 id = insertEpisode(QStringLiteral("Sourdough"), 7, 2);
        // The transcript and the URL are written past the form. The form loads the URL, while the
        // transcript must survive without ever being sent.
        awaitTask(fixture->service().from(QStringLiteral("podcast_episodes"))
                      .update({{"transcript", "Hello bakers."}, {"audio_url", "https://audio.example.com/7.mp3"}})
                      .eq(QStringLiteral("id"), id).executeWithoutResult());
        auto form = loadedForm(id);
        QVERIFY(form);
        QCOMPARE(form->state().values().audioUrl, QStringLiteral("https://audio.example.com/7.mp3"));
        // Nothing differs from the loaded row yet, so there is nothing to save.
        QVERIFY(!form->canSave());
        form->update([](PodcastEpisodeFormState &state) {
            state.editableValues().audioUrl.clear();
            state.applyPickedImage(std::nullopt);
        });
        QVERIFY(form->canSave());
        const QJsonObject body = savedUpdateBody(*form);
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        // An update sends the form's fields whether changed or not. Transcript, website_id and
        // created_at are missing from the list, so the stored values stay.
        QCOMPARE(sortedKeys(body), QStringList({"audio_url", "description", "draft", "episode_number", "image",
                                                "notes", "publish_date", "slug", "title", "video_url"}));
        QVERIFY(body.value(QLatin1String("audio_url")).isNull());
        // This URL was never filled in, and an update still sends it as null; a create would leave
        // the key out.
        QVERIFY(body.value(QLatin1String("video_url")).isNull());
        QVERIFY(body.value(QLatin1String("image")).isNull());

        // A second save on the same form shows that it can be edited and saved again after the
        // first. Saving may not be possible at once, hence the wait.
        form->update([](PodcastEpisodeFormState &state) { state.editableValues().notes = QStringLiteral("More"); });
        QTRY_VERIFY_WITH_TIMEOUT(form->canSave(), 5000);
        awaitTask(form->save());
        // Read from the backend and not from the form, so this is what two updates really left in
        // the row.
        const QJsonObject row =
            fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), id).first().toObject();
        QCOMPARE(row.value(QLatin1String("transcript")).toString(), QStringLiteral("Hello bakers."));
        QVERIFY(row.value(QLatin1String("audio_url")).isNull());
        QCOMPARE(row.value(QLatin1String("notes")).toString(), QStringLiteral("More"));
        form->disappear();
    }

    // A stored publish date the form cannot read is not overwritten by the
    // form's opening time when another field is saved; a date the user sets is.
    void unreadablePublishDateIsKeptUnlessSet_data()
    {
        QTest::addColumn<bool>("userSetsDate");
        QTest::newRow("untouched") << false;
        QTest::newRow("set by the user") << true;
    }

    void unreadablePublishDateIsKeptUnlessSet()
    {
        QFETCH(bool, userSetsDate);
        const qint64 id = insertEpisode(QStringLiteral("Sourdough"), 7);
        // The database accepts "infinity" as a timestamp, but no calendar date corresponds to it,
        // so the form has to show some other time in its place.
        awaitTask(fixture->service().from(QStringLiteral("podcast_episodes"))
                      .update(QJsonObject{{"publish_date", "infinity"}})
                      .eq(QStringLiteral("id"), id).executeWithoutResult());
        auto form = loadedForm(id);
        QVERIFY(form);
        // The time shown in place of the unreadable one must not count as an edit.
        QVERIFY(!form->hasChanges());
        const QDateTime chosen(QDate(2025, 5, 6), QTime(7, 0), Qt::UTC);
        form->update([&](PodcastEpisodeFormState &state) {
            state.editableValues().notes = QStringLiteral("More");
            if (userSetsDate)
                state.editableValues().publishDate = chosen;
        });
        const QJsonObject body = savedUpdateBody(*form);
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        // The key is in the body exactly when the user set a date. The notes change in both cases,
        // so an update is sent either way.
        QCOMPARE(body.contains(QLatin1String("publish_date")), userSetsDate);
        const QString stored = fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), id)
                                   .first().toObject().value(QLatin1String("publish_date")).toString();
        if (userSetsDate)
            QCOMPARE(DateFormatting::parseStoredDate(stored), std::optional<QDateTime>(chosen));
        else
            QCOMPARE(stored, QStringLiteral("infinity"));
        // After the save the form counts as unchanged, also in the case where its date differs
        // from the stored text.
        QVERIFY(!form->hasChanges());
        form->disappear();
    }

    // The tests run in America/Los_Angeles, where the clock shows 01:00 to
    // 01:59 twice on 2026-11-01. The publish date picker keeps the stored
    // occurrence when it takes the focus (nothing changed, nothing to save)
    // and a minute's step saves the moment one minute later.
    void publishDateInTheRepeatedHourKeepsItsOccurrence_data()
    {
        QTest::addColumn<QDateTime>("stored");
        // Before the clocks go back, local time is seven hours behind UTC, so 08:30 UTC is the
        // first 01:30. Afterwards it is eight hours behind, so 09:30 UTC is the second.
        QTest::newRow("first 01:30") << QDateTime(QDate(2026, 11, 1), QTime(8, 30), Qt::UTC);
        QTest::newRow("second 01:30") << QDateTime(QDate(2026, 11, 1), QTime(9, 30), Qt::UTC);
    }

    void publishDateInTheRepeatedHourKeepsItsOccurrence()
    {
        QFETCH(QDateTime, stored);
        const qint64 id = insertEpisode(QStringLiteral("Night Bake"), 9);
        awaitTask(fixture->service().from(QStringLiteral("podcast_episodes"))
                      .update(QJsonObject{{"publish_date", DateFormatting::isoText(stored)}})
                      .eq(QStringLiteral("id"), id).executeWithoutResult());
        {
            // The form lives in a block of its own: leaving the block destroys it, which gives the
            // lock back, and the wait below can then see the row go.
            PodcastEpisodeFormView form(fixture->website(bakery), stub(id), FormCallbacks{{}, [] {}, {}},
                                        fixture->environment());
            QVERIFY(showActiveAndLoaded(form));
            auto *picker = form.findChild<QDateTimeEdit *>(QStringLiteral("publishDatePicker"));
            QVERIFY(picker);
            // Compared in UTC, because both occurrences read 01:30 on the local clock and could
            // not be told apart there.
            QCOMPARE(picker->dateTime().toUTC(), stored);

            picker->setFocus();
            QTRY_VERIFY(picker->hasFocus());
            QCOMPARE(picker->dateTime().toUTC(), stored);
            QVERIFY(!form.controller()->hasChanges());

            // The step must act on the minutes, so that section is made current first. For the
            // first occurrence Up goes from 08:30 to 08:31 UTC; a jump to the other occurrence
            // would be off by an hour.
            picker->setCurrentSection(QDateTimeEdit::MinuteSection);
            QTest::keyClick(picker, Qt::Key_Up);
            QCOMPARE(picker->dateTime().toUTC(), stored.addSecs(60));
            QTRY_VERIFY(form.controller()->canSave());
            awaitTask(form.controller()->save());
            QVERIFY2(!form.controller()->errorMessage(), qPrintable(form.controller()->errorMessage().value_or(QString())));
            const QString saved = fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), id)
                                      .first().toObject().value(QLatin1String("publish_date")).toString();
            QCOMPARE(DateFormatting::parseStoredDate(saved), std::optional<QDateTime>(stored.addSecs(60)));
        }
        // The form gave its lock back: the next test does not see its row.
        QTRY_COMPARE_WITH_TIMEOUT(episodeLocks(id).size(), 0, 10000);
    }

    // The publish date typed with the keys, in the locale's own ways of
    // writing it, is the date a click on Save stores once Tab left the field.
    void typedPublishDateIsStored_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("typed");
        // No zone is given, so this is local time; the stored value is compared after turning it
        // into UTC. At nine in the morning in January that is 17:00 UTC.
        const QDateTime january5(QDate(2027, 1, 5), QTime(9, 0));
        QTest::newRow("en_US, as the field shows it") << "en_US" << "1/5/27 9:00 AM" << january5;
        QTest::newRow("en_US, a four-digit year over a two-digit one") << "en_US" << "1/5/2027 9:00 AM" << january5;
        QTest::newRow("en_GB, as the field shows it") << "en_GB" << "05/01/2027 09:00" << january5;
        // The time of day held stays.
        QTest::newRow("en_GB, the time left out")
            << "en_GB" << "5/1/27" << QDateTime(QDate(2027, 1, 5), QTime(7, 0));
    }

    void typedPublishDateIsStored()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDateTime, typed);
        const qint64 id = insertEpisode(QStringLiteral("Starting out"), 11);
        awaitTask(fixture->service().from(QStringLiteral("podcast_episodes"))
                      .update(QJsonObject{{"publish_date", QStringLiteral("2025-03-20T14:00:00Z")}})
                      .eq(QStringLiteral("id"), id).executeWithoutResult());
        // Set before the form is made, so that the picker is built under this locale.
        QLocale::setDefault(QLocale(locale));
        // Puts the usual locale back when the test ends, also when a failed check returns early;
        // otherwise later tests would run under the wrong one.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        {
            PodcastEpisodeFormView form(fixture->website(bakery), stub(id), FormCallbacks{{}, [] {}, {}},
                                        fixture->environment());
            QVERIFY(showActiveAndLoaded(form));
            auto *picker = form.findChild<QDateTimeEdit *>(QStringLiteral("publishDatePicker"));
            auto *save = form.findChild<QAbstractButton *>(QStringLiteral("saveButton"));
            QVERIFY(picker && save);
            QCOMPARE(picker->dateTime(), QDateTime(QDate(2025, 3, 20), QTime(7, 0)));

            picker->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(picker->hasFocus());
            // Selects the date already there, so that the typed text replaces it instead of being
            // added to it.
            QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
            typeKeys(keys);
            // Tab is sent to whichever widget has the keyboard at that moment, as a real key press
            // would be. Leaving the field is what turns the text into the picker's date.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!picker->hasFocus());
            QCOMPARE(picker->dateTime(), typed);
            QTRY_VERIFY(form.controller()->canSave());
            QTest::mouseClick(save, Qt::LeftButton);
            // The click only starts the save; the form counting as unchanged again is the sign
            // that it went through.
            QTRY_VERIFY_WITH_TIMEOUT(!form.controller()->hasChanges(), 10000);
            QVERIFY2(!form.controller()->errorMessage(), qPrintable(form.controller()->errorMessage().value_or(QString())));
            const QString saved = fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), id)
                                      .first().toObject().value(QLatin1String("publish_date")).toString();
            QCOMPARE(DateFormatting::parseStoredDate(saved), std::optional<QDateTime>(typed.toUTC()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(episodeLocks(id).size(), 0, 10000);
    }

    // A new episode's publish date typed with real keys and Create clicked at
    // once, the keyboard still in the field: the new row holds the date as
    // typed, with no seconds (the form opened with the moment's own); a date
    // that cannot be read creates nothing and says so.
    void typedPublishDateIsCreatedAtOnce_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused
        QTest::addColumn<bool>("tabFirst"); // Tab leaves the field before Create
        QTest::newRow("en_GB, a two-digit year and no leading zero")
            << "14/2/27 19:30" << QDateTime(QDate(2027, 2, 14), QTime(19, 30)) << false;
        // February has no 30th day, so the text cannot be read as a date. The empty QDateTime
        // marks the row as one where the typed date is refused.
        QTest::newRow("en_GB, no such day") << "30/2/27 19:30" << QDateTime() << false;
        QTest::newRow("en_GB, Tab, then Create") << "14/2/27 19:30" << QDateTime(QDate(2027, 2, 14), QTime(19, 30))
                                                 << true;
        QTest::newRow("en_GB, no such day, Tab, then Create") << "30/2/27 19:30" << QDateTime() << true;
    }

    void typedPublishDateIsCreatedAtOnce()
    {
        QFETCH(QString, keys);
        QFETCH(QDateTime, stored);
        QFETCH(bool, tabFirst);
        // Taken before anything is typed, so a refused create can be checked by comparing all the
        // website's episodes.
        const QJsonArray before =
            fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("website_id"), bakery);
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // The locale goes back on each way out of this test, including the early returns below.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        PodcastEpisodeFormView form(fixture->website(bakery), std::nullopt, FormCallbacks{[] {}, [] {}, {}},
                                    fixture->environment());
        form.resize(900, 1000);
        form.show();
        auto *title = form.findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(title->isEnabled());
        QTest::keyClicks(title, QStringLiteral("Crumb Talk"));
        QDateTime written;
        // Told through stored.isValid() whether the date is to be accepted. The date that was
        // written comes back in `written`, which is used where the typed one was put right.
        TypedDateSave::typeAndSave(form, form.findChild<QDateTimeEdit *>(QStringLiteral("publishDatePicker")), keys,
                                   stored.isValid(), QStringLiteral("podcast_episodes"),
                                   QStringLiteral("Publish Date & Time"), tabFirst, &written);
        if (QTest::currentTestFailed())
            return;
        const QJsonArray after =
            fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("website_id"), bakery);
        // Refused, nothing was created; Tab first, the date put right then was.
        if (!stored.isValid() && !tabFirst) {
            QCOMPARE(after, before);
            return;
        }
        // After Tab, an unreadable date has been replaced by one the field accepts, so the row is
        // compared with that date from here on.
        if (!stored.isValid())
            stored = written;
        QCOMPARE(after.size(), before.size() + 1);
        QStringList dates;
        for (const QJsonValue &value : after) {
            const QJsonObject row = value.toObject();
            // The website has an episode of its own, so the new one is picked out by its title.
            // Exactly one match is required, which rules out a double insert.
            if (row.value(QLatin1String("title")).toString() == QLatin1String("Crumb Talk"))
                dates.append(row.value(QLatin1String("publish_date")).toString());
        }
        QCOMPARE(dates.size(), 1);
        QCOMPARE(DateFormatting::parseStoredDate(dates.first()), std::optional<QDateTime>(stored.toUTC()));
    }

    void zeroNumberDisablesSaveAndEditsComeBack()
    {
        auto form = loadedForm(bakeryEpisode);
        QVERIFY(form);
        QCOMPARE(form->state().values().episodeNumberText, QStringLiteral("1"));
        // Saving is blocked twice in this test for different reasons: first because 0 is not a
        // valid number although there is a change, then because the old number is back and there
        // is no change left.
        form->update([](PodcastEpisodeFormState &state) { state.setEpisodeNumberText(QStringLiteral("0")); });
        QVERIFY(form->hasChanges());
        QVERIFY(!form->canSave());
        form->update([](PodcastEpisodeFormState &state) { state.setEpisodeNumberText(QStringLiteral("1")); });
        QVERIFY(!form->canSave());
        form->disappear();
    }

    void failedLoadKeepsSaveDisabled()
    {
        // loadedForm() still returns the form here, since loadFinished also ends a failed load.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/podcast_episodes"), 500);
        auto form = loadedForm(bakeryEpisode);
        QVERIFY(form);
        QVERIFY(form->loadError());
        // A title and a change would normally allow saving. Here the stored fields were never
        // read, and an update would write the form's blanks over them.
        form->update([](PodcastEpisodeFormState &state) { state.setTitle(QStringLiteral("Typed")); });
        QVERIFY(!form->canSave());
        // The lock is still taken, and given back once the form goes: this
        // test waits for both, so the next one does not see its row.
        QTRY_VERIFY_WITH_TIMEOUT(form->lockManager()->holdsLock(), 10000);
        form->disappear();
        QTRY_COMPARE_WITH_TIMEOUT(episodeLocks(bakeryEpisode).size(), 0, 10000);
    }

    // A's open form holds the lock; a form opened under someone else's live lock is shut.
    void twoEditors()
    {
        {
            // The first form is in its own block, so its end stands for the first editor leaving.
            PodcastEpisodeFormView a(fixture->website(bakery), stub(bakeryEpisode), FormCallbacks{{}, [] {}, {}},
                                     fixture->environment());
            a.show();
            QTRY_VERIFY_WITH_TIMEOUT(a.controller()->lockManager()->holdsLock(), 30000);
            QCOMPARE(episodeLocks(bakeryEpisode).size(), 1);
            QCOMPARE(episodeLocks(bakeryEpisode).first().toObject().value(QLatin1String("locked_by_user_id"))
                         .toInteger(),
                     adminId);
        }
        // A left: the row is gone.
        QTRY_COMPARE_WITH_TIMEOUT(episodeLocks(bakeryEpisode).size(), 0, 30000);

        // The lock of the second user is written directly, with a heartbeat 5 seconds old, so it
        // is live when the form opens.
        insertLock(bakeryEpisode, editorId, 5);
        PodcastEpisodeFormView b(fixture->website(bakery), stub(bakeryEpisode), FormCallbacks{{}, [] {}, {}},
                                 fixture->environment());
        b.show();
        auto *banner = b.findChild<DocumentLockBanner *>();
        QVERIFY(banner);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 30000);
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        QVERIFY(b.controller()->isLockedByOtherUser());
        // The page takes no input, but its texts stay selectable for copying.
        QWidget *page = b.findChild<QWidget *>(QStringLiteral("formPage"));
        QVERIFY(page);
        // The lock may show before the row has loaded, while the page still waits.
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), 30000);
        // Counted so that the loop cannot pass by finding nothing; the minimums are checked after
        // it.
        int controls = 0;
        int texts = 0;
        const QList<MarkdownEditorField *> markdown = page->findChildren<MarkdownEditorField *>();
        QVERIFY(!markdown.isEmpty());
        // The Markdown fields are asked as a whole. The loop below skips the widgets inside them,
        // which may include line edits and buttons with rules of their own.
        for (MarkdownEditorField *field : markdown)
            QVERIFY(field->isReadOnly());
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            if (std::any_of(markdown.begin(), markdown.end(),
                            [widget](MarkdownEditorField *field) { return field->isAncestorOf(widget); }))
                continue;
            // Hidden line edits are left out, and so is the one inside a spin box such as the date
            // picker, which belongs to that control and is not a text to copy from.
            if (auto *line = qobject_cast<QLineEdit *>(widget); line && line->isVisibleTo(page)
                                                                && !qobject_cast<QAbstractSpinBox *>(line->parentWidget())) {
                ++texts;
                // Enabled and read-only together: a disabled field would not let its text be
                // selected.
                QVERIFY2(line->isEnabled() && line->isReadOnly(), qPrintable(line->objectName()));
            } else if (qobject_cast<QAbstractButton *>(widget)) {
                ++controls;
                QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
            }
        }
        QVERIFY(controls >= 4);
        QVERIFY(texts >= 2);
        QVERIFY(!b.controller()->canSave());
        QVERIFY(!b.findChild<QAbstractButton *>(QStringLiteral("saveButton"))->isEnabled());
        // Nor the form's own way out: the list beside it is the way out.
        QVERIFY(!b.findChild<QAbstractButton *>(QStringLiteral("closeButton"))->isEnabled());
        // The header is disabled as a whole, along with the Save and Close buttons checked above.
        QVERIFY(!b.findChild<QWidget *>(QStringLiteral("formHeaderBar"))->isEnabled());
    }

    // The form held the lock and another editor took it over (this one's
    // heartbeat had stopped past the expiry): the form shows who has the
    // episode, saves nothing, and keeps the typed text, read-only but selectable.
    void lockTakenOverWhileOpen_data()
    {
        addPaletteRows();
    }

    void lockTakenOverWhileOpen()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        PodcastEpisodeFormView form(fixture->website(bakery), stub(bakeryEpisode), FormCallbacks{{}, [] {}, {}},
                                    fixture->environment());
        auto *save = form.findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        auto *close = form.findChild<QAbstractButton *>(QStringLiteral("closeButton"));
        // Both buttons work while the form holds the lock, so finding them shut later can only be
        // the effect of the take-over.
        takeOverWhileTyping(form, [save, close] {
            QTRY_VERIFY(save->isEnabled());
            QVERIFY(close->isEnabled());
        });
        // Checks that fail inside the helper do not end this function by themselves.
        if (QTest::currentTestFailed())
            return;
        auto *title = form.findChild<QLineEdit *>(QStringLiteral("titleField"));
        auto *banner = form.findChild<DocumentLockBanner *>();
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        QVERIFY(!save->isEnabled());
        QVERIFY(!close->isEnabled());
        QCOMPARE(title->text(), QStringLiteral("Typed before the take-over"));
        // The field must stay enabled, so that the typed text can still be selected and copied,
        // but it may not change any more.
        QVERIFY(title->isEnabled() && title->isReadOnly());
        QTest::keyClicks(title, QStringLiteral("x"));
        QCOMPARE(title->text(), QStringLiteral("Typed before the take-over"));

        // The editor leaves: the lock is free, taken back, and the form is editable
        // again; Save comes back once the episode was read again and found unchanged.
        awaitTask(fixture->service().from(QStringLiteral("document_locks")).remove()
                      .eq(QStringLiteral("document_type"), QStringLiteral("podcast_episode"))
                      .eq(QStringLiteral("document_id"), bakeryEpisode)
                      .executeWithoutResult());
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 10000);
        QVERIFY(!title->isReadOnly());
        QVERIFY(close->isEnabled());
        // Save is waited for separately, because reading the episode again takes longer than
        // hiding the banner.
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(episodeLocks(bakeryEpisode).first().toObject().value(QLatin1String("locked_by_user_id")).toInteger(),
                 adminId);
    }

    // A lock that could not be taken at opening: the form says so and saves nothing until it holds it.
    void lockNotTakenAtOpening()
    {
        const auto form = showWithTheLockUnreadable();
        auto *banner = form->findChild<DocumentLockBanner *>();
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 10000);
        // Blocked is wider than locked by another user: here nobody else has the episode, yet the
        // form may not save without a lock of its own.
        QVERIFY(form->controller()->isBlockedByLock());
        QVERIFY(banner->text().startsWith(QStringLiteral("This document could not be locked")));
        // Nobody else holds it: the form's own way out stays.
        QVERIFY(form->findChild<QAbstractButton *>(QStringLiteral("closeButton"))->isEnabled());
        // The fault covered one read only, so the next heartbeat gets the lock and the banner goes
        // without any action by the user.
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 10000);
        QVERIFY(!form->controller()->isBlockedByLock());
        QCOMPARE(episodeLocks(bakeryEpisode).size(), 1);
    }

    void listQueryAndLiveLocks()
    {
        // Both new episodes use image 2, and their numbers 5 and 4 put them above the existing
        // episode, in the order expected below.
        const qint64 fresh = insertEpisode(QStringLiteral("Fresh lock"), 5, 2);
        const qint64 stale = insertEpisode(QStringLiteral("Stale lock"), 4, 2);
        // The two ages lie on either side of the lock's expiry. Each must keep its distance from
        // that limit, as the time the test takes adds to both.
        insertLock(fresh, editorId, 170);
        insertLock(stale, editorId, 190);
        SectionState<PodcastEpisode> state;
        auto list = shownList(state);
        QVERIFY(list);
        QCOMPARE(idsOf(list->rows()), QList<qint64>({fresh, stale, bakeryEpisode}));

        const QList<QJsonObject> loads =
            fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/podcast_episodes"));
        QCOMPARE(loads.size(), 1);
        // The query is decoded before it is searched, since brackets and commas may be escaped in
        // the logged text.
        const QString query = QUrl::fromPercentEncoding(loads.first().value(QLatin1String("query")).toString().toUtf8());
        QVERIFY2(query.contains(QStringLiteral("website_id=eq.1")), qPrintable(query));
        QVERIFY2(query.contains(QStringLiteral("order=episode_number.desc")), qPrintable(query));

        const QList<QJsonObject> media = fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/media"));
        QCOMPARE(media.size(), 1);
        // Two episodes share the image, and it is asked for once; the filter holds the single id
        // 2.
        QVERIFY(QUrl::fromPercentEncoding(media.first().value(QLatin1String("query")).toString().toUtf8())
                    .contains(QStringLiteral("id=in.(2)")));

        const QList<QJsonObject> lockReads =
            fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
        QCOMPARE(lockReads.size(), 1);
        const QString lockQuery =
            QUrl::fromPercentEncoding(lockReads.first().value(QLatin1String("query")).toString().toUtf8());
        // The query sends its column list without blanks, so they are removed from the constant
        // before comparing.
        QCOMPARE(QUrlQuery(lockReads.first().value(QLatin1String("query")).toString())
                     .queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded),
                 QString::fromLatin1(DocumentLock::selection).remove(QLatin1Char(' ')));
        // The limit on last_heartbeat lets the backend leave out expired locks.
        for (const QString &filter : {QStringLiteral("website_id=eq.1"), QStringLiteral("document_type=eq.podcast_episode"),
                                      QStringLiteral("last_heartbeat=gte.")})
            QVERIFY2(lockQuery.contains(filter), qPrintable(lockQuery));
        // One read covers the locks of all rows, with the ids in the order in which the list shows
        // them.
        QVERIFY2(lockQuery.contains(QStringLiteral("document_id=in.(%1,%2,%3)").arg(fresh).arg(stale).arg(bakeryEpisode)),
                 qPrintable(lockQuery));

        QVERIFY(list->documentLocks().contains(fresh));
        QVERIFY(!list->documentLocks().contains(stale));
        // row() builds a row's look from the episode, lock and image passed to it, so the variants
        // below need no further loading.
        const TextRow locked = PodcastEpisodeListView::row(list->rows().at(0), list->documentLocks().value(fresh), false);
        QVERIFY(locked.editingInitials);
        QCOMPARE(locked.lines.first().opacity, 0.5);
        QCOMPARE(locked.badgeLineText, QStringLiteral("Episode 5"));
        const TextRow free = PodcastEpisodeListView::row(list->rows().at(1), std::nullopt, false);
        QVERIFY(!free.editingInitials);
        QCOMPARE(free.lines.first().opacity, 1.0);
        // An image that has not been passed in gives a thumbnail without an address, and the
        // symbol stands in for it. With the image passed in further down, the same episode gets
        // its address.
        QVERIFY(free.thumbnail && !free.thumbnail->url);
        QCOMPARE(free.thumbnail->placeholderSymbol, QStringLiteral("mic"));
        QVERIFY(list->episodeMedia().contains(2));
        const TextRow pictured =
            PodcastEpisodeListView::row(list->rows().at(1), std::nullopt, false, list->episodeMedia().value(2));
        QVERIFY(pictured.thumbnail && pictured.thumbnail->url);
    }

    void searchFindsTitlesAndNumbers()
    {
        // The text "12" is found anywhere in a number: in 12, 112 and 120, but not in 21. The
        // matches stay sorted from the highest number down.
        const qint64 twelve = insertEpisode(QStringLiteral("Crusts"), 12);
        const qint64 hundredTwelve = insertEpisode(QStringLiteral("Crumbs"), 112);
        const qint64 hundredTwenty = insertEpisode(QStringLiteral("Ovens"), 120);
        insertEpisode(QStringLiteral("Flour"), 21);
        SectionState<PodcastEpisode> state;
        auto list = shownList(state);
        QVERIFY(list);
        list->setSearchText(QStringLiteral("12"));
        QCOMPARE(idsOf(list->shownRows()), QList<qint64>({hundredTwenty, hundredTwelve, twelve}));
        // Capitals match small letters: "CRU" finds Crumbs and Crusts, and neither Ovens nor
        // Flour.
        list->setSearchText(QStringLiteral("CRU"));
        QCOMPARE(idsOf(list->shownRows()), QList<qint64>({hundredTwelve, twelve}));
    }

    // The episodes screen: "Close" closes the form and reads only the locks,
    // half a second later; choosing a row reads no locks; a new episode's form
    // stays open after its save while the list reloads.
    void screenClosesWithALockReadAndKeepsANewForm()
    {
        PodcastEpisodesView screen(fixture->website(bakery), fixture->environment());
        QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), QSize(1100, 800)));
        QVERIFY(!screen.column()->findChild<QWidget *>(QStringLiteral("refreshButton"))->isVisibleTo(&screen));
        // The list's reads: of every episode of the website, of the locks of all its rows.
        const auto listReads = [this](const QString &table, const QString &filter) {
            int count = 0;
            for (const QJsonObject &read : fixture->requests(QStringLiteral("GET"), "/rest/v1/" + table))
                count += read.value(QLatin1String("query")).toString().contains(filter);
            return count;
        };
        const auto episodeLoads = [&] { return listReads(QStringLiteral("podcast_episodes"), "website_id=eq."); };
        const auto lockLoads = [&] { return listReads(QStringLiteral("document_locks"), "document_id=in."); };

        DevBackend::clearRequestLog();
        SectionTestHelpers::clickRow(screen.column()->listView(), 0);
        auto *form = qobject_cast<PodcastEpisodeFormView *>(screen.detail());
        QVERIFY(form);
        // The click opens the form directly, so its load has only just started and awaitLoad() is
        // still in time.
        QVERIFY(awaitLoad(*form->controller()));

        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(!screen.state().selected());
        QCOMPARE(screen.detail()->objectName(), QStringLiteral("detailEmptyState"));
        // Waiting for exactly one also covers the row that was chosen before: had that read the
        // locks too, the count would go past one.
        QTRY_COMPARE_WITH_TIMEOUT(lockLoads(), 1, 3000);

        screen.column()->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        auto *creating = qobject_cast<PodcastEpisodeFormView *>(screen.detail());
        QVERIFY(creating);
        creating->controller()->update([](PodcastEpisodeFormState &state) {
            state.setTitle(QStringLiteral("Screen Talk"));
            state.setEpisodeNumberText(QStringLiteral("42"));
        });
        QTRY_VERIFY(creating->controller()->canSave());
        // Made before the save, because the reload may end while the save is still being awaited.
        // The check below accepts either case.
        QSignalSpy reloaded(screen.column(), &ListColumnBase::loadFinished);
        awaitTask(creating->controller()->save());
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(5000));
        // The save's reload, held back 1.5 s after the save, comes after any
        // read that the choice or the close would have started: the list was
        // read once and its locks twice, by the close and by that reload.
        QCOMPARE(episodeLoads(), 1);
        QCOMPARE(lockLoads(), 2);
        // Number 42 is the highest, so the new episode heads the list once it has been reloaded.
        QCOMPARE(screen.column()->rows().first().title, QStringLiteral("Screen Talk"));
        // The pointers are compared: it must be the very same form, not a new one for the same
        // episode.
        QCOMPARE(screen.detail(), creating);
        QVERIFY(screen.state().isCreating());
    }

    // On the episodes screen the new episode's form stays a create form after
    // its insert, with what was typed: a second "Create" inserts a second
    // episode, the slug keeps following the title, and the form takes input
    // while its success shows. "New" meanwhile keeps the form and its input.
    void screenCreateFormStaysACreateForm()
    {
        PodcastEpisodesView screen(fixture->website(bakery), fixture->environment());
        QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), QSize(1100, 900)));
        const auto headerTitle = [](QWidget *form) {
            return form->findChild<QLabel *>(QStringLiteral("formHeaderTitle"))->text();
        };
        const auto saveLabel = [](QWidget *form) { return form->findChild<FormHeaderBar *>()->saveButton()->label(); };
        // The navigation title, the header and the button's label are checked together, since each
        // of them could switch to the editing look by itself.
        const auto looksLikeACreateForm = [&](QWidget *form) {
            return headerTitle(form) == QLatin1String("New Episode") && saveLabel(form) == QLatin1String("Create")
                   && form->findChild<QLabel *>(QStringLiteral("navigationTitle"))->text()
                          == QLatin1String("New Episode");
        };
        auto *create = screen.column()->findChild<QToolButton *>(QStringLiteral("createButton"));
        create->click();
        auto *form = qobject_cast<PodcastEpisodeFormView *>(screen.detail());
        QVERIFY(form);
        QVERIFY(looksLikeACreateForm(form));
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("titleField"));
        auto *slug = form->findChild<QLineEdit *>(QStringLiteral("slugLineEdit"));
        QTRY_VERIFY(title->isEnabled());
        QTest::keyClicks(title, QStringLiteral("Crumb Talk"));
        auto *number = form->findChild<QLineEdit *>(QStringLiteral("episodeNumberField"));
        // The number field of a new episode may already hold a value, so it is selected and typed
        // over.
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("42"));
        QTRY_VERIFY(form->controller()->canSave());

        // "New" while creating: the same form, with what was typed.
        create->click();
        QCOMPARE(screen.detail(), form);
        QCOMPARE(title->text(), QStringLiteral("Crumb Talk"));

        DevBackend::clearRequestLog();
        // One spy serves both saves. It is made before the first click, so neither reload can slip
        // past it.
        QSignalSpy reloaded(screen.column(), &ListColumnBase::loadFinished);
        QTest::mouseClick(form->findChild<FormHeaderBar *>()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form->controller()->saveState()->saveSucceeded(), 10000);
        QTRY_VERIFY(!form->controller()->saveState()->isSaving());
        QVERIFY(looksLikeACreateForm(form));
        // The form stays on this screen: it takes input while its success shows.
        QVERIFY(title->isEnabled());
        // The reload may have ended while the save's success was awaited.
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(10000));
        QCOMPARE(screen.detail(), form);
        QVERIFY(screen.state().isCreating());
        QVERIFY(looksLikeACreateForm(form));
        QCOMPARE(title->text(), QStringLiteral("Crumb Talk"));
        // Unlike an edit form, which has nothing to save after its save, this one can be saved
        // again without a change.
        QVERIFY(form->controller()->canSave());

        // The slug still follows the title; the second "Create" stores a second episode.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Crust Talk"));
        QCOMPARE(slug->text(), QStringLiteral("crust-talk"));
        QTest::mouseClick(form->findChild<FormHeaderBar *>()->saveButton(), Qt::LeftButton);
        // wait() waits for a further signal and does not count the first reload already recorded,
        // so this is the reload after the second save.
        QVERIFY(reloaded.wait(10000));
        QVERIFY2(!form->controller()->errorMessage(), qPrintable(form->controller()->errorMessage().value_or("")));
        QCOMPARE(screen.detail(), form);
        QVERIFY(looksLikeACreateForm(form));
        // Two inserts and no update show that the second click did not turn into an edit of the
        // first episode.
        QCOMPARE(fixture->requests(QStringLiteral("POST"), QStringLiteral("/podcast_episodes")).size(), 2);
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/podcast_episodes")).isEmpty());
        QStringList stored;
        for (const QJsonValue &value : fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("website_id"),
                                                     bakery)) {
            const QJsonObject row = value.toObject();
            // The ending " Talk" picks out the two episodes made here. Both keep number 42, as
            // only the title was changed between the saves.
            if (row.value(QLatin1String("title")).toString().endsWith(QLatin1String(" Talk"))) {
                QCOMPARE(row.value(QLatin1String("episode_number")).toInteger(), qint64(42));
                stored.append(row.value(QLatin1String("slug")).toString());
            }
        }
        stored.sort();
        QCOMPARE(stored, QStringList({QStringLiteral("crumb-talk"), QStringLiteral("crust-talk")}));
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // The form whose lock another editor took over, with what was typed
    // before, at a small and a large size.
    // The form whose lock could not be taken at opening, with its banner.
    void picturesOfALockNotTaken_data()
    {
        addPaletteRows();
    }

    void picturesOfALockNotTaken()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        // The picture has to be taken before the next heartbeat, 1.5 seconds apart, gets the lock
        // and hides the banner.
        const auto form = showWithTheLockUnreadable();
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<DocumentLockBanner *>()->isVisible(), 10000);
        QVERIFY(ScreenPictures::save(*form, QStringLiteral("lock-unavailable-%1.png").arg(dark ? "dark" : "light")));
    }

    void picturesOfALockTakenOver_data()
    {
        addPaletteRows();
    }

    void picturesOfALockTakenOver()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        PodcastEpisodeFormView form(fixture->website(bakery), stub(bakeryEpisode), FormCallbacks{{}, [] {}, {}},
                                    fixture->environment());
        takeOverWhileTyping(form);
        if (QTest::currentTestFailed())
            return;
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // The helper showed the form at 700 by 520, which is the small size; it is enlarged only
        // for the second picture.
        QVERIFY(ScreenPictures::save(form, QStringLiteral("lock-taken-over-small") + suffix + ".png"));
        form.resize(1300, 900);
        QVERIFY(ScreenPictures::save(form, QStringLiteral("lock-taken-over-large") + suffix + ".png"));
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        // Number 2 puts this episode above the existing one, so the locked row comes first and the
        // click on the second row opens the free one.
        const qint64 locked = insertEpisode(QStringLiteral("Proofing baskets"), 2, 2);
        insertLock(locked, editorId, 5);
        {
            PodcastEpisodesView episodes(fixture->website(bakery), fixture->environment());
            episodes.resize(1100, 800);
            episodes.show();
            // Waits for both episodes to be listed, as the click below needs the second row to
            // exist.
            QTRY_COMPARE_WITH_TIMEOUT(episodes.column()->rows().size(), 2, 10000);
            QListView *rows = episodes.column()->listView();
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualRect(rows->model()->index(1, 0)).center());
            auto *form = qobject_cast<PodcastEpisodeFormView *>(episodes.detail());
            QVERIFY(form);
            // The form was opened by the click just above and no events have been handled since,
            // so its load cannot have ended yet.
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            QVERIFY(loaded.wait(10000));
            // Saving an image does not create folders, so this one is made first. The path is
            // relative to the directory the test runs in.
            QDir().mkpath(QStringLiteral("artifacts"));
            QVERIFY(episodes.grab().save(QDir(QStringLiteral("artifacts"))
                                             .filePath(QStringLiteral("podcast-episodes")
                                                       + (dark ? "-dark.png" : "-light.png"))));
        }
    }
};

LARKSPINDLE_TEST_MAIN(PodcastEpisodeSectionTest)
#include "tst_podcastepisodesection.moc"
