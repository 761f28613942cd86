// The shared form layer against the local backend, through the sections that
// use it: loads that must finish before a save, a row that never arrived, an
// update that changes no row, the tag and testimonial bodies on the wire, and
// the list column's refresh by id.
#include "backend/BackendClient.h"
#include "components/form/DateTyping.h"
#include "components/form/SaveState.h"
#include "models/DateFormatting.h"
#include "services/UnsavedChangesManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/SignedInTest.h"
#include "support/TypedDateSave.h"
#include "support/TypedKeys.h"
#include "support/StdoutCapture.h"
#include "support/SectionTestHelpers.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostListView.h"
#include "views/posts/PostRowDetails.h"
#include "views/tags/TagFormView.h"
#include "views/tags/TagListView.h"
#include "views/testimonials/TestimonialFormView.h"
#include "views/testimonials/TestimonialListView.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QApplication>
#include <QAbstractButton>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;

QStringList sortedKeys(const QJsonValue &body)
{
    QStringList keys = body.toObject().keys();
    keys.sort();
    return keys;
}

} // namespace

class FormLayerTest : public SignedInTest
{
    Q_OBJECT


    Website bakeryWebsite() const { return fixture->website(bakery); }

    // No request the application sent waits for its answer: each reached the backend and is in its log.
    static bool everyRequestAnswered()
    {
        const QList<QNetworkReply *> replies = BackendClient::network()->findChildren<QNetworkReply *>();
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) { return reply->isFinished(); });
    }

    // The testimonial's form shown active, its row loaded.
    std::unique_ptr<TestimonialFormView> showTestimonial(qint64 id)
    {
        const Testimonial row = decodeRecord<Testimonial>(
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), id).first());
        auto view = std::make_unique<TestimonialFormView>(bakeryWebsite(), row, FormCallbacks{}, fixture->environment());
        QSignalSpy loaded(view->controller(), &FormController::loadFinished);
        view->show();
        QApplication::setActiveWindow(view.get());
        if (!QTest::qWaitForWindowActive(view.get()) || (loaded.isEmpty() && !loaded.wait(10000)))
            return nullptr;
        return view;
    }

    // The first testimonial dated `stored` (by default 20 March 2025, 08:00 in the tests' zone, as the date tests start).
    void storeFirstTestimonialDate(const QString &stored = QStringLiteral("2025-03-20T15:00:00Z"))
    {
        awaitTask(fixture->service()
                      .from(QStringLiteral("testimonials"))
                      .update(QJsonObject{{QStringLiteral("date"), stored}})
                      .eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
    }

    std::optional<QDateTime> storedTestimonialDate(qint64 id) const
    {
        const Testimonial stored = decodeRecord<Testimonial>(
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), id).first());
        return DateFormatting::parseStoredDate(stored.date.value_or(QString()));
    }

    // A form of each section that edits a row, by name.
    std::unique_ptr<FormController> editForm(const QString &section, qint64 id, const FormCallbacks &callbacks = {})
    {
        if (section == QLatin1String("tag"))
            return std::make_unique<TagFormController>(bakeryWebsite(), stub<Tag>(id), callbacks,
                                                       fixture->environment());
        if (section == QLatin1String("testimonial"))
            return std::make_unique<TestimonialFormController>(bakeryWebsite(), stub<Testimonial>(id), callbacks,
                                                               fixture->environment());
        return std::make_unique<PostFormController>(bakeryWebsite(), stub<Post>(id), callbacks, fixture->environment());
    }

private slots:
    void sections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("id");
        QTest::newRow("post") << "post" << "/posts" << qint64(1);
        QTest::newRow("tag") << "tag" << "/tags" << qint64(1);
        QTest::newRow("testimonial") << "testimonial" << "/testimonials" << qint64(1);
    }

    void untouchedEditFormHasNoChangesAfterItsLoad_data() { sections_data(); }
    void untouchedEditFormHasNoChangesAfterItsLoad()
    {
        QFETCH(QString, section);
        QFETCH(qint64, id);
        auto form = editForm(section, id);
        form->appear();
        QVERIFY(awaitLoad(*form));
        QVERIFY(form->hasLoadedRow());
        QVERIFY(!form->hasChanges());
        QVERIFY(!form->canSave());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        form->disappear();
    }

    // An edit form whose row never arrived must not write blanks over it.
    void failedLoadKeepsSaveDisabled_data() { sections_data(); }
    void failedLoadKeepsSaveDisabled()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        QFETCH(qint64, id);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1") + table, 500);
        auto form = editForm(section, id);
        form->appear();
        QVERIFY(awaitLoad(*form));
        QVERIFY(!form->hasLoadedRow());
        QVERIFY(form->loadError());
        QVERIFY(!form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), table).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("POST"), table).isEmpty());
        form->disappear();
    }

    // A form that went while its row was read: the read failing afterwards is
    // told on the console, and touches nothing of the form that went.
    void rowReadFailingAfterTheFormWentIsToldOnly_data() { sections_data(); }
    void rowReadFailingAfterTheFormWentIsToldOnly()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        QFETCH(qint64, id);
        StdoutCapture capture;
        DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1") + table, 1, 500);
        auto form = editForm(section, id);
        form->appear();
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        form->disappear();
        form.reset();
        DevBackend::releaseHeldRequests();
        const QString told = QStringLiteral("Failed to load %1: ").arg(section);
        QTRY_COMPARE(capture.lines(told).size(), 1);
    }

    void missingRowIsAnErrorToo()
    {
        auto form = editForm(QStringLiteral("tag"), 999);
        form->appear();
        QVERIFY(awaitLoad(*form));
        QCOMPARE(form->loadError(), std::optional<QString>(QStringLiteral("This tag no longer exists.")));
        QVERIFY(!form->canSave());
        form->disappear();
    }

    // With the tag links slow to arrive, a save would have replaced the post's
    // links with none. Nothing is saved before the loads end, and an edit made
    // meanwhile survives the loaded values.
    void saveWaitsForTheFormsLoads()
    {
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 0, 1, 1500);
        auto form = std::make_unique<PostFormController>(bakeryWebsite(), stub<Post>(1), FormCallbacks{},
                                                         fixture->environment());
        QSignalSpy loaded(form.get(), &FormController::loadFinished);
        form->appear();
        QTRY_VERIFY_WITH_TIMEOUT(form->hasLoadedRow(), 10000);
        form->update([](PostFormState &state) { state.setTitle(QStringLiteral("Typed while loading")); });
        QVERIFY(form->isLoading());
        QVERIFY(!form->canSave());
        DevBackend::clearRequestLog();
        awaitTask(form->save());
        QVERIFY(fixture->requests(QStringLiteral("*"), QStringLiteral("/posts_tags")).size() <= 1);
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/posts_tags")).isEmpty());
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());

        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        QCOMPARE(form->state().values().title, QStringLiteral("Typed while loading"));
        QCOMPARE(form->state().values().selectedTagIds, QSet<qint64>({1}));
        QVERIFY(form->canSave());
        awaitTask(form->save());
        QCOMPARE(fixture->rows(QStringLiteral("posts_tags"), QStringLiteral("post_id"), 1).size(), 1);
        QCOMPARE(fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), 1).first().toObject()
                     .value(QLatin1String("title")).toString(),
                 QStringLiteral("Typed while loading"));
        form->disappear();
    }

    // Deleted by another editor (tags and testimonials have no lock).
    void updateOfAGoneRowKeepsTheEdits_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("table");
        QTest::newRow("tag") << "tag" << "tags";
        QTest::newRow("testimonial") << "testimonial" << "testimonials";
    }

    void updateOfAGoneRowKeepsTheEdits()
    {
        QFETCH(QString, section);
        QFETCH(QString, table);
        int saves = 0;
        auto form = editForm(section, 1, FormCallbacks{[&saves] { ++saves; }, {}, {}});
        form->appear();
        QVERIFY(awaitLoad(*form));
        if (auto *tag = dynamic_cast<TagFormController *>(form.get()))
            tag->update([](TagFormState &state) { state.setTagName(QStringLiteral("Loaves")); });
        else
            static_cast<TestimonialFormController *>(form.get())->update([](TestimonialFormState &state) {
                state.editableValues().firstName = QStringLiteral("Joanna");
            });
        QVERIFY(form->canSave());
        awaitTask(fixture->service().from(table).remove().eq(QStringLiteral("id"), 1).executeWithoutResult());
        awaitTask(form->save());
        QVERIFY(form->errorMessage());
        QVERIFY(form->errorMessage()->contains(QStringLiteral("no longer exists")));
        QVERIFY(!form->saveState()->saveSucceeded());
        QVERIFY(form->hasChanges());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(saves, 0);
        form->disappear();
    }

    void tagBodiesOnTheWire()
    {
        int saves = 0;
        TagFormController create(bakeryWebsite(), std::nullopt, FormCallbacks{[&saves] { ++saves; }, {}, {}},
                                 fixture->environment());
        create.appear();
        create.update([](TagFormState &state) {
            state.setTagName(QStringLiteral("Rye"));
            state.setSlug(QString());
        });
        DevBackend::clearRequestLog();
        awaitTask(create.save());
        QVERIFY2(!create.errorMessage(), qPrintable(create.errorMessage().value_or(QString())));
        QCOMPARE(saves, 1);
        const QList<QJsonObject> inserts = fixture->requests(QStringLiteral("POST"), QStringLiteral("/tags"));
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(sortedKeys(PostFormFixture::body(inserts.first())),
                 QStringList({"created_at", "internal_description", "tag_name", "website_id"}));
        create.disappear();

        auto edit = editForm(QStringLiteral("tag"), 1);
        auto *tag = static_cast<TagFormController *>(edit.get());
        tag->appear();
        QVERIFY(awaitLoad(*tag));
        tag->update([](TagFormState &state) {
            state.setSlug(QString());
            state.applyPickedImage(std::nullopt);
        });
        DevBackend::clearRequestLog();
        awaitTask(tag->save());
        QVERIFY(!tag->errorMessage());
        const QJsonObject stored = fixture->rows(QStringLiteral("tags"), QStringLiteral("id"), 1).first().toObject();
        QVERIFY(stored.value(QLatin1String("slug")).isNull());
        QVERIFY(stored.value(QLatin1String("image")).isNull());
        QCOMPARE(stored.value(QLatin1String("internal_description")).toString(), QStringLiteral("Loaves and rolls"));
        QVERIFY(!tag->hasChanges());
        tag->disappear();
    }

    // What the user cleared is cleared in the row too.
    void testimonialUpdateClearsWhatWasEmptied()
    {
        auto form = editForm(QStringLiteral("testimonial"), 1);
        auto *testimonial = static_cast<TestimonialFormController *>(form.get());
        testimonial->appear();
        QVERIFY(awaitLoad(*testimonial));
        QCOMPARE(testimonial->state().values().companyName, QStringLiteral("Park Cafe"));
        testimonial->update([](TestimonialFormState &state) {
            state.editableValues().companyName.clear();
            state.editableValues().lastName.clear();
            state.applyPickedPhoto(TestimonialFormState::Photo::Single, std::nullopt);
        });
        awaitTask(testimonial->save());
        QVERIFY(!testimonial->errorMessage());
        const QJsonObject stored =
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first().toObject();
        QVERIFY(stored.value(QLatin1String("company_name")).isNull());
        QVERIFY(stored.value(QLatin1String("last_name")).isNull());
        QVERIFY(stored.value(QLatin1String("single_photo")).isNull());
        QCOMPARE(stored.value(QLatin1String("first_name")).toString(), QStringLiteral("Jo"));
        testimonial->disappear();
    }

    // Testimonial 2 has no date: saving another change leaves the column alone.
    void testimonialWithoutDateKeepsIt()
    {
        auto form = editForm(QStringLiteral("testimonial"), 2);
        auto *testimonial = static_cast<TestimonialFormController *>(form.get());
        testimonial->appear();
        QVERIFY(awaitLoad(*testimonial));
        testimonial->update([](TestimonialFormState &state) { state.editableValues().isDraft = true; });
        DevBackend::clearRequestLog();
        awaitTask(testimonial->save());
        QVERIFY(!testimonial->errorMessage());
        const QList<QJsonObject> updates = fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/testimonials"));
        QCOMPARE(updates.size(), 1);
        QVERIFY(!PostFormFixture::body(updates.first()).toObject().contains(QLatin1String("date")));
        QVERIFY(fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 2)
                    .first().toObject().value(QLatin1String("date")).isNull());
        testimonial->disappear();
    }

    // The picker of an undated testimonial shows the day the form opened;
    // choosing that day in its calendar gives the row that date, although the
    // picker's day stays the same.
    void testimonialWithoutDateTakesTheShownDayWhenChosen()
    {
        const Testimonial row = decodeRecord<Testimonial>(
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 2).first());
        TestimonialFormView view(bakeryWebsite(), row, {}, fixture->environment());
        QSignalSpy loaded(view.controller(), &FormController::loadFinished);
        view.show();
        QVERIFY(loaded.wait(10000));
        auto *picker = view.findChild<QDateEdit *>(QStringLiteral("datePicker"));
        QVERIFY(picker);
        QVERIFY(!view.controller()->state().values().testimonialDate.isValid());
        QVERIFY(!view.controller()->hasChanges());

        QCalendarWidget *calendar = picker->calendarWidget();
        calendar->setSelectedDate(picker->date());
        auto *days = calendar->findChild<QAbstractItemView *>();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(view.controller()->hasChanges());
        QVERIFY(view.controller()->canSave());

        awaitTask(view.controller()->save());
        QVERIFY(!view.controller()->errorMessage());
        const QString stored = fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 2)
                                   .first().toObject().value(QLatin1String("date")).toString();
        const std::optional<QDateTime> date = DateFormatting::parseStoredDate(stored);
        QVERIFY2(date, qPrintable(stored));
        const QDateTime chosen = view.controller()->state().values().testimonialDate;
        QCOMPARE(date->toSecsSinceEpoch(), chosen.toSecsSinceEpoch());
        QVERIFY(!view.controller()->hasChanges());
    }

    // Stored in the evening of one day, which is already the next day in UTC:
    // the picker shows the day the list shows, and a day picked in it is
    // stored as that local day, at the same time of day.
    void testimonialPickerShowsAndStoresTheLocalDay()
    {
        storeFirstTestimonialDate(QStringLiteral("2026-03-01T02:00:00Z"));
        const Testimonial row = decodeRecord<Testimonial>(
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first());
        QCOMPARE(row.formattedDate().value_or(QString()), QStringLiteral("Feb 28, 2026"));
        TestimonialFormView view(bakeryWebsite(), row, {}, fixture->environment());
        QSignalSpy loaded(view.controller(), &FormController::loadFinished);
        view.show();
        QVERIFY(loaded.wait(10000));
        auto *picker = view.findChild<QDateEdit *>(QStringLiteral("datePicker"));
        QVERIFY(picker);
        QCOMPARE(picker->date(), QDate(2026, 2, 28));
        QVERIFY(!view.controller()->hasChanges());

        picker->setFocus();
        picker->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->date(), QDate(2026, 2, 27));
        QVERIFY(view.controller()->hasChanges());
        awaitTask(view.controller()->save());
        QVERIFY(!view.controller()->errorMessage());
        const Testimonial stored = decodeRecord<Testimonial>(
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first());
        QCOMPARE(stored.formattedDate().value_or(QString()), QStringLiteral("Feb 27, 2026"));
        const std::optional<QDateTime> date = DateFormatting::parseStoredDate(stored.date.value_or(QString()));
        QVERIFY(date);
        QCOMPARE(*date, QDateTime::fromString(QStringLiteral("2026-02-28T02:00:00Z"), Qt::ISODate));
    }

    // A testimonial's date typed in the locale's own ways of writing it is
    // the day Save stores, read when Tab leaves the field for the next one.
    void testimonialTypedDateIsStored_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::newRow("en_GB, as the field shows it") << "en_GB" << "14/12/2026";
        QTest::newRow("en_GB, a two-digit year") << "en_GB" << "14/12/26";
        QTest::newRow("en_US, as the field shows it") << "en_US" << "12/14/26";
        QTest::newRow("en_US, a four-digit year over a two-digit one") << "en_US" << "12/14/2026";
    }

    void testimonialTypedDateIsStored()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        storeFirstTestimonialDate();
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        auto view = showTestimonial(1);
        QVERIFY(view);
        auto *picker = view->findChild<QDateEdit *>(QStringLiteral("datePicker"));
        auto *save = view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QVERIFY(picker && save);
        QCOMPARE(picker->date(), QDate(2025, 3, 20));

        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!picker->hasFocus());
        QCOMPARE(picker->date(), QDate(2026, 12, 14));
        QTRY_VERIFY(view->controller()->canSave());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view->controller()->hasChanges(), 10000);
        QVERIFY(!view->controller()->errorMessage());
        // The day typed, at the time of day the row had.
        QCOMPARE(storedTestimonialDate(1), std::optional<QDateTime>(QDateTime(QDate(2026, 12, 14), QTime(8, 0)).toUTC()));
    }

    // A testimonial's date typed with real keys and Save clicked at once, the
    // keyboard still in the field: the row holds the day typed, at the time
    // of day it had; a day that cannot be read writes nothing and says so.
    void testimonialTypedDateIsSavedAtOnce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("stored"); // invalid: refused
        QTest::addColumn<bool>("tabFirst"); // Tab leaves the field before Save
        QTest::newRow("en_GB, a two-digit year and no leading zeros")
            << "en_GB" << "4/2/27" << QDate(2027, 2, 4) << false;
        QTest::newRow("en_US, a four-digit year over a two-digit one")
            << "en_US" << "2/4/2027" << QDate(2027, 2, 4) << false;
        QTest::newRow("en_GB, a three-digit year") << "en_GB" << "05/01/202" << QDate() << false;
        QTest::newRow("en_US, no such day") << "en_US" << "2/30/27" << QDate() << false;
        QTest::newRow("en_US, Tab, then Save") << "en_US" << "2/4/2027" << QDate(2027, 2, 4) << true;
        QTest::newRow("en_US, no such day, Tab, then Save") << "en_US" << "2/30/27" << QDate() << true;
    }

    void testimonialTypedDateIsSavedAtOnce()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDate, stored);
        QFETCH(bool, tabFirst);
        storeFirstTestimonialDate();
        const QJsonObject before =
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first().toObject();
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        auto view = showTestimonial(1);
        QVERIFY(view);
        QDateTime written;
        TypedDateSave::typeAndSave(*view, view->findChild<QDateEdit *>(QStringLiteral("datePicker")), keys,
                                   stored.isValid(), QStringLiteral("testimonials"), QStringLiteral("Date"), tabFirst,
                                   &written);
        if (QTest::currentTestFailed())
            return;
        // Refused, nothing was written; Tab first, the date put right then was.
        if (!stored.isValid() && !tabFirst) {
            QCOMPARE(fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first().toObject(), before);
            return;
        }
        if (!stored.isValid())
            stored = written.date();
        QCOMPARE(storedTestimonialDate(1), std::optional<QDateTime>(QDateTime(stored, QTime(8, 0)).toUTC()));
    }

    // A form that goes while its date field still has the keyboard and the
    // typing waits to be read (the window closed, the row left after
    // Discard) goes quietly: the typing is not read on the way out.
    void formGoesWhileADateIsBeingTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("readable") << "2/4/2027";
        QTest::newRow("unreadable") << "2/30/27";
    }

    void formGoesWhileADateIsBeingTyped()
    {
        QFETCH(QString, keys);
        const QJsonObject before =
            fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first().toObject();
        auto view = showTestimonial(1);
        QVERIFY(view);
        auto *picker = view->findChild<QDateEdit *>(QStringLiteral("datePicker"));
        QVERIFY(picker);
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
        QVERIFY(view->controller()->canSave());
        // Nothing of the field is heard on the way out: no date read, no refusal told, no write sent.
        int heard = 0;
        const auto count = [&heard] { ++heard; };
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, count);
        connect(DateTyping::of(picker), &DateTyping::typingChanged, this, count);
        connect(DateTyping::of(picker), &DateTyping::refusalChanged, this, count);
        connect(DateTyping::of(picker), &DateTyping::leftRefused, this, count);
        DevBackend::clearRequestLog();
        view.reset();
        QCOMPARE(heard, 0);
        // A write sent on the way out would be in the log once every request
        // the application sent has its answer: a read of ours goes out after
        // it, and what was still waiting in the event loop leaves meanwhile.
        awaitTask(fixture->service()
                      .from(QStringLiteral("testimonials"))
                      .select(QStringLiteral("id"))
                      .eq(QStringLiteral("id"), 1)
                      .execute());
        QTRY_VERIFY_WITH_TIMEOUT(everyRequestAnswered(), 10000);
        for (const QJsonValue &request : DevBackend::requestLog())
            QVERIFY2(!request.toObject().value(QLatin1String("path")).toString().endsWith(QLatin1String("/testimonials"))
                         || request.toObject().value(QLatin1String("method")).toString() == QLatin1String("GET"),
                     qPrintable(request.toObject().value(QLatin1String("method")).toString()));
        QCOMPARE(fixture->rows(QStringLiteral("testimonials"), QStringLiteral("id"), 1).first().toObject(), before);
    }

    // The words of a typed date that stopped a save leave the error row once
    // the field holds a date again (one read, or the one given back by
    // Escape), as its red frame does; while what was typed stays refused, they stay.
    void aRefusedDatesWordsGoOnceTheFieldHoldsADate_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("held"); // invalid: still refused
        QTest::addColumn<QString>("other"); // another error shown since, which stays
        QTest::newRow("put right, Enter") << "2/3/27" << int(Qt::Key_Return) << QDate(2027, 2, 3) << QString();
        QTest::newRow("put right, Tab") << "2/3/27" << int(Qt::Key_Tab) << QDate(2027, 2, 3) << QString();
        QTest::newRow("given back, Escape") << "" << int(Qt::Key_Escape) << QDate(2025, 3, 20) << QString();
        QTest::newRow("still refused, Enter") << "2/31/27" << int(Qt::Key_Return) << QDate() << QString();
        QTest::newRow("still refused, Tab") << "2/31/27" << int(Qt::Key_Tab) << QDate() << QString();
        QTest::newRow("put right, another error shown since")
            << "2/3/27" << int(Qt::Key_Return) << QDate(2027, 2, 3) << "The testimonial could not be read again.";
        QTest::newRow("given back, another error shown since")
            << "" << int(Qt::Key_Escape) << QDate(2025, 3, 20) << "The testimonial could not be read again.";
    }

    void aRefusedDatesWordsGoOnceTheFieldHoldsADate()
    {
        QFETCH(QString, keys);
        QFETCH(int, key);
        QFETCH(QDate, held);
        QFETCH(QString, other);
        storeFirstTestimonialDate();
        auto view = showTestimonial(1);
        QVERIFY(view);
        auto *picker = view->findChild<QDateEdit *>(QStringLiteral("datePicker"));
        TypedDateSave::typeAndSave(*view, picker, QStringLiteral("2/30/27"), false, QStringLiteral("testimonials"),
                                   QStringLiteral("Date"));
        if (QTest::currentTestFailed())
            return;
        auto *shown = view->findChild<QLabel *>(QStringLiteral("errorLabel"));
        if (!other.isEmpty())
            view->controller()->reportError(other);
        if (!keys.isEmpty()) {
            QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
            typeKeys(keys);
        }
        QTest::keyClick(picker, Qt::Key(key));
        if (!held.isValid()) {
            QVERIFY(!DateTyping::refusal(picker).isEmpty());
            QVERIFY(view->controller()->errorMessage());
            QVERIFY(shown->isVisible());
            return;
        }
        QCOMPARE(picker->date(), held);
        QVERIFY(DateTyping::refusal(picker).isEmpty());
        // Only its own words go.
        if (!other.isEmpty()) {
            QCOMPARE(view->controller()->errorMessage(), std::optional<QString>(other));
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->text(), other);
            return;
        }
        QCOMPARE(view->controller()->errorMessage(), std::nullopt);
        QVERIFY(!shown->isVisible());
    }

    // Edits dropped while a typed date waits to be put right (Discard asked
    // by a way out that leaves the form on screen): the typing goes with
    // them, the field shows the stored date without a red frame, and
    // nothing is left to save or to ask about.
    void droppedEditsTakeTheTypingWithThem()
    {
        storeFirstTestimonialDate();
        auto view = showTestimonial(1);
        QVERIFY(view);
        auto *picker = view->findChild<QDateEdit *>(QStringLiteral("datePicker"));
        const QString shown = picker->text();
        TypedDateSave::typeAndSave(*view, picker, QStringLiteral("2/30/27"), false, QStringLiteral("testimonials"),
                                   QStringLiteral("Date"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(DateTyping::isTyping(picker));
        bool left = false;
        fixture->guard()->requestNavigation([&left] { left = true; });
        QTRY_VERIFY(fixture->guard()->showingDiscardConfirmation());
        fixture->guard()->confirmDiscard();
        QVERIFY(left);
        QVERIFY(!DateTyping::isTyping(picker));
        QCOMPARE(picker->text(), shown);
        QCOMPARE(picker->date(), QDate(2025, 3, 20));
        QVERIFY(DateTyping::refusal(picker).isEmpty());
        QCOMPARE(view->controller()->errorMessage(), std::nullopt);
        QVERIFY(!view->controller()->canSave());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QVERIFY(!fixture->guard()->hasEditsOnTheirWay());
    }

    void listsOrderAndSearch()
    {
        UnsavedChangesManager guard;
        SectionState<Testimonial> testimonials;
        TestimonialListView testimonialList(bakeryWebsite(), testimonials, guard);
        QSignalSpy testimonialsLoaded(&testimonialList, &ListColumnBase::loadFinished);
        QVERIFY(testimonialsLoaded.wait(10000));
        // Dated first, newest first; the undated one last.
        QCOMPARE(testimonialList.rows().size(), 2);
        QCOMPARE(testimonialList.rows().at(0).id, 1);
        QCOMPARE(testimonialList.rows().at(1).id, 2);
        testimonialList.setSearchText(QStringLiteral("anonymous"));
        QCOMPARE(testimonialList.shownRows().size(), 1);
        QCOMPARE(testimonialList.shownRows().first().id, 2);
        // The company name is not searched.
        testimonialList.setSearchText(QStringLiteral("cafe"));
        QCOMPARE(testimonialList.content(), ListColumnBase::Content::NoResults);

        // A slug unlike its tag's name.
        awaitTask(fixture->service()
                      .from(QStringLiteral("tags"))
                      .update(QJsonObject{{QStringLiteral("slug"), QStringLiteral("harvest-bakes")}})
                      .eq(QStringLiteral("id"), 3)
                      .executeWithoutResult());
        SectionState<Tag> tags;
        TagListView tagList(bakeryWebsite(), tags, guard);
        QSignalSpy tagsLoaded(&tagList, &ListColumnBase::loadFinished);
        QVERIFY(tagsLoaded.wait(10000));
        QStringList names;
        for (const Tag &tag : tagList.rows())
            names.append(tag.tagName);
        QCOMPARE(names, QStringList({"Bread", "Pastry", "Seasonal"}));
        tagList.setSearchText(QStringLiteral("ROLLS"));
        QCOMPARE(tagList.shownRows().size(), 1);
        // The slug is not searched.
        tagList.setSearchText(QStringLiteral("harvest"));
        QCOMPARE(tagList.content(), ListColumnBase::Content::NoResults);
    }

    // A refreshed row that no longer matches the search leaves the shown rows.
    void refreshedRowFollowsTheSearch()
    {
        UnsavedChangesManager guard;
        SectionState<Tag> tags;
        TagListView list(bakeryWebsite(), tags, guard);
        QSignalSpy loaded(&list, &ListColumnBase::loadFinished);
        QVERIFY(loaded.wait(10000));
        list.setSearchText(QStringLiteral("pastry"));
        QCOMPARE(list.shownRows().size(), 1);
        QJsonObject rename{{QStringLiteral("tag_name"), QStringLiteral("Viennoiserie")}};
        awaitTask(fixture->service().from(QStringLiteral("tags")).update(rename).eq(QStringLiteral("id"), 2)
                      .executeWithoutResult());
        tags.setRefreshId(2);
        QTRY_VERIFY_WITH_TIMEOUT(!tags.refreshId(), 10000);
        QCOMPARE(list.shownRows().size(), 0);
        QCOMPARE(list.content(), ListColumnBase::Content::NoResults);
    }

    // The refresh id is cleared even when the list went away meanwhile.
    void refreshIdIsClearedWhenTheListGoes()
    {
        UnsavedChangesManager guard;
        SectionState<Tag> tags;
        auto list = std::make_unique<TagListView>(bakeryWebsite(), tags, guard);
        QSignalSpy loaded(list.get(), &ListColumnBase::loadFinished);
        QVERIFY(loaded.wait(10000));
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/tags"), 0, 1, 500);
        tags.setRefreshId(1);
        list.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!tags.refreshId(), 10000);
    }

    // A saved post's row is read again with its tag count, not only its fields.
    void refreshedRowRereadsItsTagCount()
    {
        UnsavedChangesManager guard;
        SectionState<Post> posts;
        PostListView list(bakeryWebsite(), posts, &guard);
        QSignalSpy loaded(list.column(), &ListColumnBase::loadFinished);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(list.details()->postTagCounts().value(1), 1);
        QJsonObject link{{QStringLiteral("post_id"), 1}, {QStringLiteral("tag_id"), 2}};
        awaitTask(fixture->service().from(QStringLiteral("posts_tags")).insert(link).executeWithoutResult());
        posts.setRefreshId(1);
        QTRY_VERIFY_WITH_TIMEOUT(!posts.refreshId(), 10000);
        QTRY_COMPARE(list.details()->postTagCounts().value(1), 2);
    }

    // A reload that fails keeps the rows behind the error, for the next load.
    void failedReloadKeepsTheRows()
    {
        UnsavedChangesManager guard;
        SectionState<Tag> tags;
        TagListView list(bakeryWebsite(), tags, guard);
        QSignalSpy loaded(&list, &ListColumnBase::loadFinished);
        QVERIFY(loaded.wait(10000));
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/tags"), 503);
        awaitTask(list.reload());
        QVERIFY(list.errorMessage());
        QCOMPARE(list.rows().size(), 3);
        QCOMPARE(list.content(), ListColumnBase::Content::Error);
        awaitTask(list.reload());
        QCOMPARE(list.content(), ListColumnBase::Content::Rows);
    }
};

QTEST_MAIN(FormLayerTest)
#include "tst_formlayer.moc"
