// The events section against the local backend: the event form's bodies on the
// wire, its change test, the rules of the shared form layer for events (an
// update that changes no row, a row that never arrived), the events list's
// query, search, image reads and create button, and pictures of the screen.
#include "components/form/DateTyping.h"
#include "components/form/SaveState.h"
#include "models/DateFormatting.h"
#include "services/UnsavedChangesManager.h"
#include "components/list/TextRow.h"
#include "platform/ImageCache.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/PaintedText.h"
#include "support/SignedInTest.h"
#include "support/SectionTestHelpers.h"
#include "support/TypedDateSave.h"
#include "support/TypedKeys.h"
#include "views/events/EventFormView.h"
#include "views/events/EventListView.h"
#include "views/events/EventsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Id of the website most tests work on. Its stored events are two: id 1, "Bread festival", with an
// end date and image 1, and id 2, "Night bake", a draft without an end date. Counts such as 3
// after a create or 4 after two inserts rest on these two rows. Tests change and delete them, so
// each test needs to start from the same stored data.
constexpr qint64 bakery = 1;

// The other fields keep their defaults, so whatever a test finds in a form after its load came
// from the backend and not from the event handed in.
Event stub(qint64 id)
{
    Event event;
    event.id = id;
    return event;
}

// The spy hears just what is emitted after it is made, so call this before the event loop has
// delivered the end of the load; a signal that came earlier is missed and the wait runs out after
// ten seconds. True means the load ended, not that it worked: a failed load ends with the same
// signal.
bool awaitLoad(FormController &form)
{
    QSignalSpy loaded(&form, &FormController::loadFinished);
    return loaded.wait(10000);
}

// A body that is not a JSON object gives an empty list, so a comparison with the expected keys
// fails instead of stopping the test run.
QStringList sortedKeys(const QJsonValue &body)
{
    QStringList keys = body.toObject().keys();
    keys.sort();
    return keys;
}

// Keeps the order of the events, so comparing the result checks the sorting as well as which rows
// are there.
QList<qint64> idsOf(const QList<Event> &events)
{
    QList<qint64> ids;
    for (const Event &event : events)
        ids.append(event.id);
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. The helpers stand outside that section because
// they would otherwise be run as tests too. QVERIFY and QCOMPARE return just from the function
// they stand in, so a helper reports failure by a null result that its caller has to check.
class EventSectionTest : public SignedInTest
{
    Q_OBJECT


    std::unique_ptr<EventFormController> loadedForm(qint64 id, const FormCallbacks &callbacks = {})
    {
        // Null means that no load ended in time. A load that ended with an error still gives a
        // form, which failedLoadKeepsSaveDisabled() needs.
        auto form = std::make_unique<EventFormController>(fixture->website(bakery), stub(id), callbacks,
                                                          fixture->environment());
        // The spy of awaitLoad() is made after this call, which works because the load ends in a
        // later turn of the event loop.
        form->appear();
        if (!awaitLoad(*form))
            return nullptr;
        return form;
    }

    void insertEvent(const QJsonObject &fields)
    {
        // There is no start_date, end_date or main_image here, so a test that leaves one out gets
        // an event without it: the "Undated" event relies on that.
        QJsonObject row{{"title", "Extra"}, {"slug", "extra"}, {"website_id", bakery}, {"posted_by_user_id", 1},
                        {"created_at", "2025-03-20T08:00:00Z"}};
        // insert() replaces the value of a key already present, so the caller's fields win over
        // the defaults: {"title", "Early"} takes the place of "Extra".
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        awaitTask(fixture->service().from(QStringLiteral("events")).insert(row).executeWithoutResult());
    }

    // A shown list with its first load done; the request log starts with that load.
    std::unique_ptr<EventListView> shownList(SectionState<Event> &state)
    {
        // The list works on the caller's state by reference. Callers declare the state before the
        // list, so that the list is destroyed first.
        return SectionTestHelpers::shownList<EventListView>(fixture->website(bakery), state, *fixture->guard());
    }

private slots:
    // A new event sends its unfilled texts as empty strings but leaves out the keys of an end date
    // and an image it does not have. An update differs: there a removed date or image is sent as
    // null.
    void createSendsEmptyTextsAndLeavesOutEndDateAndImage()
    {
        int saves = 0;
        // No event in the second argument makes this a create form. The first callback is the one
        // told of a save.
        EventFormController form(fixture->website(bakery), std::nullopt, FormCallbacks{[&saves] { ++saves; }, {}, {}},
                                 fixture->environment());
        form.appear();
        // A create form counts as unsaved as soon as it has appeared, before anything is typed,
        // while saving has to wait for a title.
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QVERIFY(!form.canSave());
        // The slug of a new event follows its title: "Q&A: Live!" loses its punctuation, goes to
        // lower case and gets a hyphen for the space, which gives "qa-live".
        form.update([](EventFormState &state) { state.setTitle(QStringLiteral("Q&A: Live!")); });
        QCOMPARE(form.state().values().slug, QStringLiteral("qa-live"));
        // Polled rather than checked at once, since the form may become ready to save a moment
        // after the edit.
        QTRY_VERIFY(form.canSave());
        // Clears away the requests made while the form opened, so that what is counted below
        // belongs to the save.
        DevBackend::clearRequestLog();
        awaitTask(form.save());
        QVERIFY2(!form.errorMessage(), qPrintable(form.errorMessage().value_or(QString())));

        const QList<QJsonObject> inserts = fixture->requests(QStringLiteral("POST"), QStringLiteral("/events"));
        QCOMPARE(inserts.size(), 1);
        const QJsonObject body = fixture->body(inserts.first()).toObject();
        // Compares the whole key list, so a key added to the insert by mistake fails here just as
        // a missing one does. "end_date" and "main_image" are the two left out.
        QCOMPARE(sortedKeys(body),
                 QStringList({"call_to_action_text", "call_to_action_url", "created_at", "description", "draft",
                              "external_video_url", "is_weekly_news", "posted_by_user_id", "slug", "start_date",
                              "title", "website_id"}));
        // An empty JSON string equals neither null nor a missing key, so this tells "sent empty"
        // from both of those.
        for (const char *key : {"description", "external_video_url", "call_to_action_text", "call_to_action_url"})
            QCOMPARE(body.value(QLatin1String(key)), QJsonValue(QString()));
        // toInteger() gives 0 for a missing key, which would match a user id of 0; the check after
        // this one rules that case out.
        QCOMPARE(body.value(QLatin1String("posted_by_user_id")).toInteger(), form.userId());
        QVERIFY(form.userId() != 0);
        QVERIFY(body.value(QLatin1String("start_date")).toString().endsWith(QLatin1Char('Z')));

        const QJsonArray stored = fixture->rows(QStringLiteral("events"), QStringLiteral("website_id"), bakery);
        // The two stored events and the new one.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(saves, 1);
        // The form does not turn itself into an edit form after the insert; the callback counted
        // above tells its owner that the save is done.
        QVERIFY(form.isCreating());
        form.disappear();
    }

    // Removing a value has to reach the row. A PATCH changes just the columns named in its body,
    // so leaving out "end_date" would keep the old date stored; the update therefore carries all
    // its keys, with null for what was removed.
    void updateSendsRemovedEndDateAndImageAsNull()
    {
        auto form = loadedForm(1);
        QVERIFY(form);
        QVERIFY(form->state().values().endDate);
        // The event has to start with an end date and an image, or clearing them below would prove
        // nothing.
        QCOMPARE(form->state().values().selectedImageId, std::optional<qint64>(1));
        // The values hold the image's id as soon as the row is loaded; the image itself may come
        // later, so it is waited for before it is removed.
        QTRY_VERIFY(form->state().selectedImage());
        form->update([](EventFormState &state) {
            state.clearEndDate();
            state.applyPickedImage(std::nullopt);
            state.editableValues().callToActionText.clear();
        });
        QVERIFY(form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));

        const QList<QJsonObject> updates = fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/events"));
        QCOMPARE(updates.size(), 1);
        const QJsonObject body = fixture->body(updates.first()).toObject();
        // Every key of the update, none of the insert's own (website, author).
        QCOMPARE(body.keys(), (QStringList{"call_to_action_text", "call_to_action_url", "description", "draft",
                                           "end_date", "external_video_url", "is_weekly_news", "main_image", "slug",
                                           "start_date", "title"}));
        // isNull() is false for a key that is missing, so this proves that null was sent and not
        // that the key was dropped.
        QVERIFY(body.value(QLatin1String("end_date")).isNull());
        QVERIFY(body.value(QLatin1String("main_image")).isNull());
        QCOMPARE(body.value(QLatin1String("call_to_action_text")), QJsonValue(QString()));

        // Read back from the backend, to check what was stored and not just what was sent.
        const QJsonObject row =
            fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
        QVERIFY(row.value(QLatin1String("end_date")).isNull());
        QVERIFY(row.value(QLatin1String("main_image")).isNull());
        QCOMPARE(row.value(QLatin1String("call_to_action_text")).toString(), QString());
        // After a successful save the saved values are the new base of the change test, so nothing
        // is left to save although the form was edited.
        QVERIFY(!form->hasChanges());
        QVERIFY(!form->canSave());
        form->disappear();
    }

    // Another editor cleared the end date: showing the form again shows
    // none, unchanged, and a save leaves it cleared.
    void reloadShowsTheStoredEndDate()
    {
        // One null value serves for writing the column and for comparing it at the end.
        const QJsonValue stored(QJsonValue::Null);
        auto form = loadedForm(1);
        QVERIFY(form);
        QVERIFY(form->state().values().endDate);
        // Written straight through the service, so the open form knows nothing of it and still
        // holds the old end date.
        awaitTask(fixture->service().from(QStringLiteral("events")).update(QJsonObject{{"end_date", stored}})
                      .eq(QStringLiteral("id"), 1).executeWithoutResult());
        form->disappear();
        // Made before appear(), so that it cannot miss the second load; the first one has ended
        // already and is not counted.
        QSignalSpy loaded(form.get(), &FormController::loadFinished);
        form->appear();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(form->state().values().endDate, std::nullopt);
        QVERIFY(!form->hasChanges());

        // Gives the save something to send. The update carries "end_date" along with the title, so
        // a form that had kept the old date would write it back here.
        form->update([](EventFormState &state) { state.setTitle(QStringLiteral("Bread festival 2025")); });
        awaitTask(form->save());
        QVERIFY2(!form->errorMessage(), qPrintable(form->errorMessage().value_or(QString())));
        const QJsonObject row = fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
        QCOMPARE(row.value(QLatin1String("end_date")), stored);
        form->disappear();
    }

    // Save follows the change test: on, and off again once a field is back.
    void saveFollowsTheChangeTest()
    {
        // Event 2 has no end date, which lets the test add one and take it away again.
        auto form = loadedForm(2);
        QVERIFY(form);
        QCOMPARE(form->state().values().title, QStringLiteral("Night bake"));
        QVERIFY(!form->state().values().endDate);
        QVERIFY(!form->canSave());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // One letter more than the stored title is enough to turn on both Save and the guard
        // against leaving.
        form->update([](EventFormState &state) { state.setTitle(QStringLiteral("Night bakes")); });
        QVERIFY(form->canSave());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        // An edit form's slug does not follow its title.
        QCOMPARE(form->state().values().slug, QStringLiteral("night-bake"));
        // The test compares with the loaded values instead of remembering that something was
        // typed, so typing the old title back ends the change.
        form->update([](EventFormState &state) { state.setTitle(QStringLiteral("Night bake")); });
        QVERIFY(!form->canSave());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // A new end date begins as a copy of the start, so the field opens on a sensible value.
        // Adding it is a change by itself, even with nothing typed.
        form->update([](EventFormState &state) { state.addEndDate(); });
        QCOMPARE(form->state().values().endDate, std::optional<QDateTime>(form->state().values().startDate));
        QVERIFY(form->canSave());
        form->update([](EventFormState &state) { state.clearEndDate(); });
        QVERIFY(!form->canSave());

        // A space and a capital make the slug invalid. There is a change to save here, so it is
        // the slug alone that keeps Save off.
        form->update([](EventFormState &state) { state.editableValues().slug = QStringLiteral("Night bake"); });
        QVERIFY(!form->state().isSlugValid());
        QVERIFY(!form->canSave());
        form->disappear();
    }

    // Events have no lock: another editor may delete the row under an open form.
    void updateOfADeletedEventKeepsTheEdits()
    {
        // Stays 0 to the end: the owner must not hear of a save that changed no row.
        int saves = 0;
        auto form = loadedForm(1, FormCallbacks{[&saves] { ++saves; }, {}, {}});
        QVERIFY(form);
        form->update([](EventFormState &state) { state.setTitle(QStringLiteral("Bread festival 2025")); });
        // The row is deleted without the form's knowledge, after its load, so the update that
        // follows finds nothing to change.
        awaitTask(fixture->service().from(QStringLiteral("events")).remove().eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY(form->errorMessage()->contains(QStringLiteral("no longer exists")));
        QVERIFY(!form->saveState()->saveSucceeded());
        // The typed title stays and still counts as a change, so the user does not lose the text
        // with the failed save.
        QCOMPARE(form->state().values().title, QStringLiteral("Bread festival 2025"));
        QVERIFY(form->hasChanges());
        QCOMPARE(saves, 0);
        form->disappear();
    }

    void deleteAsksFirstAndRemovesTheEvent_data()
    {
        // The HTTP status the backend is made to answer the delete with; 0 injects nothing and
        // lets the delete through. With 200 the answer looks like a success although the row
        // stays.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");   // empty: deleted
        QTest::newRow("deleted") << 0 << QString();
        // Row security refuses a delete by deleting nothing, without an error.
        QTest::newRow("refused by row security")
            << 200 << QStringLiteral("The event was not deleted: it no longer exists, or you are not allowed to delete it.");
        // Here the message comes from the backend's answer, while the row above expects the form's
        // own words, as a 200 carries no error text.
        QTest::newRow("delete fails") << 500 << QStringLiteral("Injected fault");
    }

    // Through the form's own button and its confirmation.
    void deleteAsksFirstAndRemovesTheEvent()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        int deletes = 0;
        // The third callback is the one told of a delete.
        EventFormView view(fixture->website(bakery), stub(1), FormCallbacks{{}, {}, [&deletes] { ++deletes; }},
                           fixture->environment());
        // Made before show(), because showing the form starts its load.
        QSignalSpy loaded(view.controller(), &FormController::loadFinished);
        view.show();
        QVERIFY(loaded.wait(10000));
        // The click returns with the confirmation still open, which is why the dialog can be
        // looked up and answered in the next steps without a timer.
        view.findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        auto *dialog = view.findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete Event"));
        QCOMPARE(dialog->text(), QStringLiteral("Are you sure you want to delete this event? This action cannot be undone."));
        // Set just before the confirmation and for DELETE requests alone, so the form's load and
        // the reads of the stored row go through as usual.
        if (status)
            DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/events"), status);
        dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"))->click();

        // A function and not a value, so the row is read again at the moment of each check, after
        // the delete has been answered.
        const auto stored = [this] { return fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1); };
        if (error.isEmpty()) {
            // The callback comes after the backend's answer, so once it has been counted the row
            // can be expected to be gone.
            QTRY_COMPARE_WITH_TIMEOUT(deletes, 1, 10000);
            QVERIFY(stored().isEmpty());
            return;
        }
        auto *message = view.findChild<QLabel *>(QStringLiteral("errorLabel"));
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
        QCOMPARE(message->text(), error);
        // In red as it is, beside its red symbol.
        const QList<PaintedText> painted = paintedTexts(*message);
        QVERIFY(!painted.isEmpty());
        QCOMPARE(painted.first().color, Theme::red());
        // The message may show before the form has finished its work. Once it is idle, the delete
        // button has to be usable again for another try.
        QTRY_VERIFY(!view.controller()->isBusy());
        QVERIFY(view.findChild<QPushButton *>(QStringLiteral("deleteButton"))->isEnabled());
        QCOMPARE(deletes, 0);
        QCOMPARE(stored().size(), 1);
        // A refused delete leaves the form and its values in place.
        QCOMPARE(view.controller()->state().values().title, QStringLiteral("Bread festival"));
    }

    // Without a loaded row the form holds defaults and not the event. Saving it would write those
    // over the stored fields, so neither typing nor a direct call may get a save through.
    void failedLoadKeepsSaveDisabled()
    {
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/events"), 500);
        auto form = loadedForm(1);
        // The form is there even though its load failed: loadedForm() waits for the end of the
        // load, whatever came of it.
        QVERIFY(form);
        QVERIFY(form->loadError());
        QVERIFY(!form->hasLoadedRow());
        // A typed title would be enough to turn Save on in a form that had loaded its row.
        form->update([](EventFormState &state) { state.setTitle(QStringLiteral("Typed")); });
        QVERIFY(!form->canSave());
        DevBackend::clearRequestLog();
        // Called although canSave() is false, to show that save() refuses by itself and does not
        // rely on a disabled button.
        awaitTask(form->save());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/events")).isEmpty());

        // The same through the widget, whose controller loads the row when the view is shown; the
        // fault is set again for that load.
        EventFormView view(fixture->website(bakery), stub(1), {}, fixture->environment());
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/events"), 500);
        QSignalSpy loaded(view.controller(), &FormController::loadFinished);
        view.show();
        QVERIFY(loaded.wait(10000));
        QVERIFY(view.controller()->loadError());
        QVERIFY(!view.controller()->canSave());
        form->disappear();
    }

    void weeklyNewsOnlyForTheFirstWebsite_data()
    {
        QTest::addColumn<qint64>("websiteId");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1") << qint64(1) << true;
        QTest::newRow("2") << qint64(2) << false;
    }

    void weeklyNewsOnlyForTheFirstWebsite()
    {
        QFETCH(qint64, websiteId);
        QFETCH(bool, shown);
        // A copy of the bakery's website with another id, so the two rows of the table differ in
        // nothing but the id.
        Website website = fixture->website(bakery);
        website.id = websiteId;
        EventFormView form(website, std::nullopt, {}, fixture->environment());
        // findChild() finds hidden widgets as well, so null means that the toggle was not built at
        // all. That is why the form need not be shown.
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("weeklyNewsToggle")) != nullptr, shown);
        // The control for the check above: this toggle is there for both websites, so a missing
        // weekly news toggle is not just a form that built nothing.
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("draftToggle")));
    }

    void listOrdersByStartWithUndatedLast()
    {
        insertEvent({{"title", "Undated"}, {"slug", "undated"}});
        // Image 1 is also the image of event 1, which makes two events share it. The start in 2024
        // places this event after the two stored ones.
        insertEvent({{"title", "Early"}, {"slug", "early"}, {"start_date", "2024-01-01T10:00:00Z"},
                     {"main_image", 1}});
        // The cache is shared by the whole process. An image left in it by an earlier test would
        // not be requested again, and the wait at the end would run out.
        ImageCache::shared().clear();
        SectionState<Event> state;
        auto list = shownList(state);
        QVERIFY(list);
        const QList<qint64> ids = idsOf(list->rows());
        QCOMPARE(ids.size(), 4);
        // The stored events are known by id. The inserted ones get their ids from the backend, so
        // they are recognised by title instead.
        QCOMPARE(ids.mid(0, 2), QList<qint64>({2, 1}));
        QCOMPARE(list->rows().at(2).title, QStringLiteral("Early"));
        QCOMPARE(list->rows().at(3).title, QStringLiteral("Undated"));

        const QList<QJsonObject> loads = fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/events"));
        QCOMPARE(loads.size(), 1);
        // The query is logged as sent, with characters such as commas possibly percent-encoded, so
        // it is decoded before the search for plain text.
        const QString query = QUrl::fromPercentEncoding(loads.first().value(QLatin1String("query")).toString().toUtf8());
        QVERIFY2(query.contains(QStringLiteral("website_id=eq.1")), qPrintable(query));
        // PostgreSQL puts nulls first in a descending order, so without "nullslast" the undated
        // event would head the list.
        QVERIFY2(query.contains(QStringLiteral("order=start_date.desc.nullslast")), qPrintable(query));

        // Two events share image 1: one read, the id once.
        const QList<QJsonObject> media = fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/media"));
        QCOMPARE(media.size(), 1);
        const QString mediaQuery =
            QUrl::fromPercentEncoding(media.first().value(QLatin1String("query")).toString().toUtf8());
        QVERIFY2(mediaQuery.contains(QStringLiteral("id=in.(1)")), qPrintable(mediaQuery));
        QVERIFY(list->eventMedia().contains(1));

        // row() needs no list widget, so the texts, badges and thumbnail of one event can be
        // checked directly. The second line is the description and the last one the date.
        const TextRow undated = EventListView::row(list->rows().at(3), false);
        QCOMPARE(undated.lines.last().text, QStringLiteral("No date set"));
        QCOMPARE(undated.lines.at(1).text, QStringLiteral("No description"));
        const TextRow night = EventListView::row(list->rows().at(0), false);
        QCOMPARE(night.badges.size(), 1);
        QCOMPARE(night.badges.first().text, QStringLiteral("Draft"));

        // Rows with an image load it as they are painted; the others show the calendar.
        QVERIFY(undated.thumbnail && !undated.thumbnail->url);
        QCOMPARE(undated.thumbnail->placeholderSymbol, QStringLiteral("calendar"));
        // The image's media row is passed in here; the thumbnail takes its address from it. The
        // undated event above has no image and gets none.
        const TextRow early = EventListView::row(list->rows().at(2), false, list->eventMedia().value(1));
        QVERIFY(early.thumbnail && early.thumbnail->url);
        // Looks for an image request by its path alone, since the thumbnail's size and other
        // parameters do not matter here.
        const auto imageRequested = [] {
            const QJsonArray log = DevBackend::requestLog();
            return std::any_of(log.cbegin(), log.cend(), [](const QJsonValue &entry) {
                return entry.toObject().value(QLatin1String("path")).toString().startsWith(u"/storage/v1/render/");
            });
        };
        // The media rows arrive after the rows were painted: the rows repaint then.
        QTRY_VERIFY(imageRequested());
    }

    // The events screen's list: no search field or refresh button, and rows of
    // text and badges only (no thumbnail, no "Video" badge, a regular date), so
    // no media are read.
    void screenListShowsTextAndBadgesOnly()
    {
        // The event has both a video address and an image, so a badge or a thumbnail would show if
        // the screen had them. Its start in 2030 puts it first in the list, where it is picked up
        // below.
        insertEvent({{"title", "Film night"}, {"slug", "film-night"}, {"start_date", "2030-01-01T19:00:00Z"},
                     {"external_video_url", "https://video.example.com/1"}, {"main_image", 1}});
        DevBackend::clearRequestLog();
        EventsView screen(fixture->website(bakery), fixture->environment());
        QVERIFY(SectionTestHelpers::showScreen(screen, screen.column(), QSize(1000, 700)));
        // The widgets exist in this list too and are merely hidden, hence isVisibleTo() and not a
        // search for null.
        QVERIFY(!screen.column()->findChild<QWidget *>(QStringLiteral("searchField"))->isVisibleTo(&screen));
        QVERIFY(!screen.column()->findChild<QWidget *>(QStringLiteral("refreshButton"))->isVisibleTo(&screen));
        // Both this event and event 1 have an image, so the missing read is due to the kind of
        // list and not to the data.
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/media")).isEmpty());
        const Event film = screen.column()->rows().first();
        QCOMPARE(film.title, QStringLiteral("Film night"));
        const TextRow row = EventListView::row(film, false, std::nullopt, ListPresentation::Screen);
        QVERIFY(!row.thumbnail);
        QVERIFY(row.badges.isEmpty());
        QCOMPARE(row.lines.last().weight, QFont::Normal);
        // The home window's column shows all three.
        const TextRow inColumn = EventListView::row(film, false);
        QVERIFY(inColumn.thumbnail);
        QCOMPARE(inColumn.badges.size(), 1);
        QCOMPARE(inColumn.badges.first().text, QStringLiteral("Video"));
        QCOMPARE(inColumn.lines.last().weight, QFont::Bold);
    }

    void listReadsNoMediaWithoutImages()
    {
        // Takes the image from both events of the website. There is then no id to ask for, and the
        // list has to skip the media request rather than send one with an empty id list.
        awaitTask(fixture->service().from(QStringLiteral("events")).update({{"main_image", QJsonValue::Null}})
                      .eq(QStringLiteral("website_id"), bakery).executeWithoutResult());
        SectionState<Event> state;
        auto list = shownList(state);
        QVERIFY(list);
        QCOMPARE(list->rows().size(), 2);
        QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/rest/v1/media")).isEmpty());
        QVERIFY(list->eventMedia().isEmpty());
    }

    void searchCoversTitleAndDescription_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<ListColumnBase::Content>("content");
        // Typed in capitals, to show that case does not matter: it finds "Night bake".
        QTest::newRow("title") << "NIGHT" << QList<qint64>{2} << ListColumnBase::Content::Rows;
        // Event 2 has the word in its title. "Bread festival" does not, so event 1 is found by its
        // description. The matches keep the order of the list, 2 before 1.
        QTest::newRow("title or description") << "bake" << QList<qint64>{2, 1} << ListColumnBase::Content::Rows;
        QTest::newRow("description only") << "tastings" << QList<qint64>{1} << ListColumnBase::Content::Rows;
        QTest::newRow("nothing") << "zzz" << QList<qint64>{} << ListColumnBase::Content::NoResults;
    }

    void searchCoversTitleAndDescription()
    {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, shown);
        QFETCH(ListColumnBase::Content, content);
        SectionState<Event> state;
        auto list = shownList(state);
        QVERIFY(list);
        // The result is checked straight away without waiting, because the search filters the rows
        // already loaded.
        list->setSearchText(search);
        QCOMPARE(idsOf(list->shownRows()), shown);
        QCOMPARE(list->content(), content);
    }

    // "No Events" wins over a search without results.
    void emptyListBeforeNoResults()
    {
        // Removes all events of the website, so the list has nothing to search through.
        awaitTask(fixture->service().from(QStringLiteral("events")).remove().eq(QStringLiteral("website_id"), bakery)
                      .executeWithoutResult());
        SectionState<Event> state;
        auto list = shownList(state);
        QVERIFY(list);
        list->setSearchText(QStringLiteral("bake"));
        QCOMPARE(list->content(), ListColumnBase::Content::Empty);
    }

    // "plus" with unsaved edits waits for "Discard".
    void createWaitsBehindTheGuard()
    {
        // The create button must not touch the selection while the question is open: the selected
        // event stays until the user agrees to discard the edits.
        SectionState<Event> state;
        auto list = shownList(state);
        QVERIFY(list);
        state.setSelected(list->rows().first());
        // Set by hand, which stands in for a form with edits and saves opening one.
        fixture->guard()->setHasUnsavedChanges(true);
        list->findChild<QToolButton *>(QStringLiteral("createButton"))->click();
        QVERIFY(!state.isCreating());
        QCOMPARE(state.selectedId(), std::optional<qint64>(2));
        QVERIFY(fixture->guard()->showingDiscardConfirmation());
        // Confirming carries out the step that was held back. It may take effect a moment later,
        // so the state is polled.
        fixture->guard()->confirmDiscard();
        QTRY_VERIFY(state.isCreating());
        QVERIFY(!state.selected());
    }

    // An event's start typed with real keys and Save clicked at once, the
    // keyboard still in the field: the row holds the start as typed, to the
    // minute with no seconds; a start that cannot be read writes nothing and
    // says so. The row held a start with seconds the field does not show.
    void typedStartIsSavedAtOnce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused
        QTest::addColumn<bool>("tabFirst"); // Tab leaves the field before Save
        // A local time without a zone of its own; it is turned into UTC for the comparison. 19:30
        // on 12 June in Los Angeles, seven hours behind UTC in summer, is 02:30Z on 13 June.
        const QDateTime june12(QDate(2027, 6, 12), QTime(19, 30));
        QTest::newRow("en_US, a four-digit year over a two-digit one")
            << "en_US" << "6/12/2027 7:30 PM" << june12 << false;
        // The day comes first here, so "12/06" is the same 12 June as "6/12" under en_US, and the
        // rows can share one expected value.
        QTest::newRow("en_GB, the 12-hour clock") << "en_GB" << "12/06/2027 7:30 pm" << june12 << false;
        QTest::newRow("en_GB, a two-digit year and no leading zero") << "en_GB" << "12/6/27 19:30" << june12 << false;
        // The month comes first under en_US, so 13 is read as a month and refused.
        QTest::newRow("en_US, no such month") << "en_US" << "13/12/27 7:30 PM" << QDateTime() << false;
        QTest::newRow("en_GB, no such hour") << "en_GB" << "12/06/2027 25:30" << QDateTime() << false;
        QTest::newRow("de_DE, Tab, then Save") << "de_DE" << "12.06.2027 19:30" << june12 << true;
        // The tests run in America/Los_Angeles: 14 March 2027 has no 02:30.
        QTest::newRow("de_DE, a time the clocks skip, Tab, then Save")
            << "de_DE" << "14.03.2027 02:30" << QDateTime() << true;
    }

    void typedStartIsSavedAtOnce()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDateTime, stored);
        QFETCH(bool, tabFirst);
        // Gives the start 26 seconds. They have to be gone after the save, since a typed start is
        // stored to the minute.
        awaitTask(fixture->service()
                      .from(QStringLiteral("events"))
                      .update(QJsonObject{{QStringLiteral("start_date"), QStringLiteral("2025-05-01T10:00:26Z")}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        // The whole row is kept, so a refused date can be shown to have left the other columns
        // alone as well.
        const QJsonObject before = fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
        // Set before the form is built, because widgets take the default locale when they are
        // created.
        QLocale::setDefault(QLocale(locale));
        // Runs on any way out of the function, also when a check fails. Other tests here type and
        // compare dates in the en_US form and would fail under a locale left behind.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        EventFormView form(fixture->website(bakery), stub(1), FormCallbacks{{}, [] {}, {}}, fixture->environment());
        form.resize(900, 1000);
        form.show();
        QVERIFY(awaitLoad(*form.controller()));
        QDateTime written;
        // Whether the start is valid tells the helper which outcome to expect; the label is the
        // field's name as the error message uses it. The date that was really saved comes back in
        // the last argument.
        TypedDateSave::typeAndSave(form, form.findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker")), keys,
                                   stored.isValid(), QStringLiteral("events"), QStringLiteral("Start Date & Time"),
                                   tabFirst, &written);
        // A failed check inside the helper leaves just the helper, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        const QJsonObject after = fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
        // Refused, nothing was written; Tab first, the date put right then was.
        if (!stored.isValid() && !tabFirst) {
            QCOMPARE(after, before);
            return;
        }
        // With Tab first the refused time does not end the save: the date put right afterwards is
        // written, and the row is compared with that one.
        if (!stored.isValid())
            stored = written;
        // Both sides are compared as moments in UTC, so the way the backend writes its timestamps
        // does not matter.
        QCOMPARE(DateFormatting::parseStoredDate(after.value(QLatin1String("start_date")).toString()),
                 std::optional<QDateTime>(stored.toUTC()));
    }

    // A year slipped by a digit ("2927") is shown whole, as stored, and two
    // digits typed over it mend it: what the field shows is what is stored.
    void aSlippedYearShowsWholeAndTwoDigitsMendIt()
    {
        EventFormView form(fixture->website(bakery), stub(1), FormCallbacks{{}, [] {}, {}}, fixture->environment());
        form.resize(900, 1000);
        form.show();
        QVERIFY(awaitLoad(*form.controller()));
        auto *start = form.findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker"));
        // Reads the row again at each call, since the start is saved twice below.
        const auto stored = [this] {
            const QJsonObject row = fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
            return DateFormatting::parseStoredDate(row.value(QLatin1String("start_date")).toString());
        };
        // The typed year is a valid one, so it is saved as typed; nothing in the form guesses that
        // 2027 was meant.
        TypedDateSave::typeAndSave(form, start, QStringLiteral("1/5/2927 9:00 AM"), true, QStringLiteral("events"),
                                   QStringLiteral("Start Date & Time"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored(), std::optional<QDateTime>(QDateTime(QDate(2927, 1, 5), QTime(9, 0)).toUTC()));
        // The short form would show 2927 as "27", the same as 2027, and hide the slip. So the
        // field shows four digits here and goes back to two once the year is 2027.
        QCOMPARE(start->text(), QStringLiteral("1/5/2927 9:00 AM"));
        // "27" has to mean 2027 even though the field held 2927; keeping the old century would
        // leave the slip in place.
        TypedDateSave::typeAndSave(form, start, QStringLiteral("1/5/27 9:00 AM"), true, QStringLiteral("events"),
                                   QStringLiteral("Start Date & Time"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored(), std::optional<QDateTime>(QDateTime(QDate(2027, 1, 5), QTime(9, 0)).toUTC()));
        QCOMPARE(start->text(), QStringLiteral("1/5/27 9:00 AM"));
    }

    // A start changed and put back as it was (typed back as shown, or
    // stepped back) is no edit: the row holds seconds the field does not
    // show, and nothing is left to save or written.
    void aStartPutBackAsItWasIsNoEdit_data()
    {
        // The table is a small script: a name in braces is a step, and the text after it is typed
        // once the step is done.
        QTest::addColumn<QString>("keys"); // {Up}, {Down} step the minute; {Tab} reads what was typed
        QTest::newRow("typed back as shown") << "{All}1/5/27 9:00 AM{Tab}{Back}{All}5/1/25 3:00 AM{Tab}";
        // No Tab at the end, so the last text is still being typed when Save is looked at, and the
        // click is what makes the form read it.
        QTest::newRow("typed back, read by Save") << "{All}1/5/27 9:00 AM{Tab}{Back}{All}5/1/25 3:00 AM";
        QTest::newRow("stepped and stepped back") << "{Minute}{Up}{Down}";
        // Typing 3:01 and leaving the field makes a real change, which one step down to 3:00 has
        // to undo.
        QTest::newRow("typed and stepped back") << "{All}5/1/25 3:01 AM{Tab}{Back}{Minute}{Down}";
    }

    void aStartPutBackAsItWasIsNoEdit()
    {
        QFETCH(QString, keys);
        // 03:00:26 in Los Angeles.
        awaitTask(fixture->service()
                      .from(QStringLiteral("events"))
                      .update(QJsonObject{{QStringLiteral("start_date"), QStringLiteral("2025-05-01T10:00:26Z")}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        // The stored start has 26 seconds. Comparing the whole row at the end shows that they were
        // not replaced by the 00 of a time typed to the minute.
        const QJsonObject before = fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject();
        EventFormView form(fixture->website(bakery), stub(1), FormCallbacks{{}, [] {}, {}}, fixture->environment());
        form.resize(900, 1000);
        form.show();
        QVERIFY(awaitLoad(*form.controller()));
        // Keys and focus go to the active window, so the test waits for that before it types.
        QApplication::setActiveWindow(form.window());
        QVERIFY(QTest::qWaitForWindowActive(form.window()));
        auto *start = form.findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker"));
        auto *save = form.findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QCOMPARE(start->text(), QStringLiteral("5/1/25 3:00 AM"));
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasFocus());
        // Splitting at the opening brace gives parts such as "All}1/5/27 9:00 AM": the step stands
        // before the closing brace and the text after it. For "Tab}" the text is empty and nothing
        // is typed.
        for (const QString &part : keys.split(u'{', Qt::SkipEmptyParts)) {
            const QString step = part.left(part.indexOf(u'}'));
            const QString text = part.mid(part.indexOf(u'}') + 1);
            // Asked again for each part, because Tab and Back move the keyboard from one widget to
            // another.
            QWidget *target = QApplication::focusWidget();
            if (step == QLatin1String("All"))
                QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            else if (step == QLatin1String("Tab"))
                QTest::keyClick(target, Qt::Key_Tab);
            else if (step == QLatin1String("Back"))
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (step == QLatin1String("Up") || step == QLatin1String("Down"))
                QTest::keyClick(target, step == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
            else if (step == QLatin1String("Minute"))
                start->setCurrentSection(QDateTimeEdit::MinuteSection);
            typeKeys(text);
        }
        QCOMPARE(start->text(), QStringLiteral("5/1/25 3:00 AM"));
        // Clicked while something may still be typed: the save reads it first, and writes nothing.
        DevBackend::clearRequestLog();
        // Save may be off already when the last step has read the date; a click would then do
        // nothing, and the checks below hold as they are.
        if (save->isEnabled()) {
            QTest::mouseClick(save, Qt::LeftButton);
            // Both have to end: the field's unread text and any work the click started in the
            // form.
            QTRY_VERIFY_WITH_TIMEOUT(!DateTyping::isTyping(start) && !form.controller()->isBusy(), 10000);
        }
        QVERIFY(!DateTyping::isTyping(start));
        QVERIFY(!form.controller()->hasChanges());
        QVERIFY(!save->isEnabled());
        QCOMPARE(form.controller()->errorMessage(), std::nullopt);
        // Anything but a GET would be a write, to whatever table, so the whole log is searched and
        // the path of an offending request is printed.
        for (const QJsonValue &entry : DevBackend::requestLog())
            QVERIFY2(entry.toObject().value(QLatin1String("method")).toString() == QLatin1String("GET"),
                     qPrintable(entry.toObject().value(QLatin1String("path")).toString()));
        QCOMPARE(fixture->rows(QStringLiteral("events"), QStringLiteral("id"), 1).first().toObject(), before);
    }

    // Two dates refused: the error row names the one still refused once the
    // other is put right, and quotes what was typed last into it.
    void theErrorRowNamesTheDateStillRefused()
    {
        // Makes sure that event 1 has an end date, because its field has to be visible to be typed
        // into.
        awaitTask(fixture->service()
                      .from(QStringLiteral("events"))
                      .update(QJsonObject{{QStringLiteral("end_date"), QStringLiteral("2025-05-01T12:00:00Z")}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        EventFormView form(fixture->website(bakery), stub(1), FormCallbacks{{}, [] {}, {}}, fixture->environment());
        form.resize(900, 1000);
        form.show();
        QVERIFY(awaitLoad(*form.controller()));
        QApplication::setActiveWindow(form.window());
        QVERIFY(QTest::qWaitForWindowActive(form.window()));
        auto *start = form.findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker"));
        auto *end = form.findChild<QDateTimeEdit *>(QStringLiteral("endDatePicker"));
        auto *shown = form.findChild<QLabel *>(QStringLiteral("errorLabel"));
        QVERIFY(start && end && end->isVisible() && shown);
        // Replaces the field's whole text and ends with the given key: Tab leaves the field,
        // Return keeps the keyboard in it. A failed focus check returns from this function alone,
        // not from the test.
        const auto type = [](QDateTimeEdit *field, const QString &keys, Qt::Key last) {
            field->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            typeKeys(keys);
            QTest::keyClick(field, last);
        };
        const auto error = [&form] { return form.controller()->errorMessage().value_or(QString()); };
        // Month 13 is refused as the field is left, without a click on Save.
        type(start, QStringLiteral("13/12/27 7:30 PM"), Qt::Key_Tab);
        QVERIFY2(error().startsWith(QStringLiteral("Start Date & Time: ")), qPrintable(error()));
        // February has no 30th. With both dates refused, the row names the one refused last.
        type(end, QStringLiteral("2/30/27 9:00 AM"), Qt::Key_Tab);
        QVERIFY2(error().startsWith(QStringLiteral("End Date & Time: ")), qPrintable(error()));
        // The end put right: the start is still refused, as the row says.
        type(end, QStringLiteral("6/12/27 9:00 PM"), Qt::Key_Tab);
        QVERIFY(DateTyping::refusal(end).isEmpty());
        // The start's own words are back, the same the form would give for that field alone,
        // although the end was the last one edited.
        QCOMPARE(error(), ContentFormView::refusalWords(start));
        QVERIFY2(error().contains(QStringLiteral("“13/12/27 7:30 PM”")), qPrintable(error()));
        // The label has to follow the controller's message, so both are checked after each change
        // of the error.
        QCOMPARE(shown->text(), error());
        // Typed over again and refused where the keyboard stays: the row quotes the new text.
        type(start, QStringLiteral("6/31/27 7:30 PM"), Qt::Key_Return);
        QVERIFY(start->hasFocus());
        QVERIFY2(error().contains(QStringLiteral("“6/31/27 7:30 PM”")), qPrintable(error()));
        QCOMPARE(shown->text(), error());
        // Put right: no words of a refusal stay.
        type(start, QStringLiteral("6/12/27 7:30 PM"), Qt::Key_Tab);
        QCOMPARE(form.controller()->errorMessage(), std::nullopt);
        QVERIFY(!shown->isVisible());
    }

    // The end date's clear button is its symbol alone: no text, no tooltip.
    void endDateClearButtonIsItsSymbolAlone()
    {
        // Goes through the whole events screen, where a click on a row opens that event's form
        // beside the list.
        EventsView events(fixture->website(bakery), fixture->environment());
        events.resize(1100, 800);
        events.show();
        QTRY_COMPARE_WITH_TIMEOUT(events.column()->rows().size(), 2, 10000);
        QListView *rows = events.column()->listView();
        QPushButton *clear = nullptr;
        // Tries the rows in turn, so the test does not depend on which event has the end date. It
        // stops at the first match: another click could replace the form the button belongs to.
        for (int row = 0; row < 2 && !clear; ++row) {
            // visualRect() is in the viewport's coordinates, so the click is sent to the viewport
            // and not to the list.
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualRect(rows->model()->index(row, 0)).center());
            auto *form = qobject_cast<EventFormView *>(events.detail());
            QVERIFY(form);
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            // Whether the button shows depends on the event's end date, which is known after the
            // load.
            QVERIFY(loaded.wait(10000));
            auto *button = form->findChild<QPushButton *>(QStringLiteral("clearEndDateButton"));
            QVERIFY(button);
            // The button is part of the form in either case and hidden without an end date, so
            // finding it is not enough.
            if (button->isVisible())
                clear = button;
        }
        QVERIFY2(clear, "no event with an end date");
        QVERIFY(!clear->icon().isNull());
        QVERIFY(clear->text().isEmpty());
        QVERIFY2(clear->toolTip().isEmpty(), qPrintable(clear->toolTip()));
    }

    void picturesOfARefusedDate_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Makes four rows, from "light, small" to "dark, large".
        for (const bool dark : {false, true}) {
            QTest::addRow("%s, small", dark ? "dark" : "light") << dark << QSize(640, 560);
            QTest::addRow("%s, large", dark ? "dark" : "light") << dark << QSize(1100, 900);
        }
    }

    // A start date refused and left by Tab, the keyboard then on Save: the
    // red frame, the error row's words and Save's focus ring.
    void picturesOfARefusedDate()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Set before the form is built and, being declared first, destroyed after it, so the form
        // lives under one palette from beginning to end.
        const PaletteScope palette(dark);
        EventFormView form(fixture->website(bakery), stub(1), FormCallbacks{{}, [] {}, {}}, fixture->environment());
        form.resize(size);
        form.show();
        QVERIFY(awaitLoad(*form.controller()));
        QApplication::setActiveWindow(form.window());
        QVERIFY(QTest::qWaitForWindowActive(form.window()));
        auto *start = form.findChild<QDateTimeEdit *>(QStringLiteral("startDatePicker"));
        auto *save = form.findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QVERIFY(start && save);
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
        // A date that does not exist, so leaving the field refuses it and brings up the error row.
        typeKeys(QStringLiteral("2/30/27 9:00 AM"));
        QTest::keyClick(start, Qt::Key_Tab);
        // Tab goes to the next field in order, so Save is given the keyboard by hand, with the
        // reason a real Tab would have.
        save->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(save->hasFocus());
        QDir().mkpath(QStringLiteral("artifacts"));
        // Palette and width make the names differ, as in event-refused-date-dark-640.png, so the
        // four rows do not overwrite each other's pictures.
        const QString name = QStringLiteral("event-refused-date-%1-%2.png")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(size.width());
        // Checks just that the picture was written; how it looks is left to whoever opens it.
        QVERIFY(form.grab().save(QDir(QStringLiteral("artifacts")).filePath(name)));
    }

    void pictures_data()
    {
        // Adds the "dark" column that pictures() fetches.
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        {
            // The inner block destroys the screen before the palette is given up at the end of the
            // function.
            EventsView events(fixture->website(bakery), fixture->environment());
            events.resize(1100, 800);
            events.show();
            QTRY_COMPARE_WITH_TIMEOUT(events.column()->rows().size(), 2, 10000);
            QListView *rows = events.column()->listView();
            // The second row is event 1, as the list shows 2 before 1, so the picture has a form
            // with an image and an end date.
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                              rows->visualRect(rows->model()->index(1, 0)).center());
            auto *form = qobject_cast<EventFormView *>(events.detail());
            QVERIFY(form);
            QSignalSpy loaded(form->controller(), &FormController::loadFinished);
            // Grabbing earlier would show a form whose fields are not filled yet.
            QVERIFY(loaded.wait(10000));
            QDir().mkpath(QStringLiteral("artifacts"));
            QVERIFY(events.grab().save(QDir(QStringLiteral("artifacts"))
                                           .filePath(QStringLiteral("events") + (dark ? "-dark.png" : "-light.png"))));
        }
    }
};

// The .moc file has to be included after the class, because a class with Q_OBJECT defined in a
// .cpp file gets its generated code from there.
LARKSPINDLE_TEST_MAIN(EventSectionTest)
#include "tst_eventsection.moc"
