// The testimonial form's state without a window: which parts each website
// shows, the customer name, the change test, and the insert and update bodies
// (what is cleared is sent as null; an unreadable stored date is kept).
#include "backend/JsonFields.h"
#include "support/JsonFixture.h"
#include "views/testimonials/TestimonialFormState.h"

#include <QtTest>

namespace {

// The two times differ so that a body shows which one it used: "date" falls back to the opening
// time 11:30:00, created_at takes 12:00:05 with its 250 ms dropped.
const QDateTime opened(QDate(2026, 6, 2), QTime(11, 30, 0), Qt::UTC);
const QDateTime now(QDate(2026, 6, 2), QTime(12, 0, 5, 250), Qt::UTC);

using Photo = TestimonialFormState::Photo;

// A row of website 9 with a before photo and a single photo but no after photo. The update test
// therefore finds after_photo null without clearing it.
Testimonial storedTestimonial()
{
    Testimonial row;
    row.id = 4;
    row.websiteId = 9;
    row.firstName = QStringLiteral("Jo");
    row.lastName = QStringLiteral("Park");
    row.companyName = QStringLiteral("Park Cafe");
    row.theTestimonial = QStringLiteral("The best sourdough in town.");
    row.beforePhoto = 2;
    row.singlePhoto = 1;
    row.videoUrl = QStringLiteral("https://video.example.com/t/4");
    row.videoOrientation = QStringLiteral("landscape");
    row.date = QStringLiteral("2025-03-20T00:00:00Z");
    row.draft = false;
    return row;
}

// The baseline handed to valuesFrom is that of the fresh form, taken before applyLoaded runs.
// Afterwards the form reports no changes, even for a row whose date cannot be read.
TestimonialFormState loaded(const Testimonial &row)
{
    TestimonialFormState state(row.id, opened);
    state.applyLoaded(TestimonialFormState::valuesFrom(row, state.baseline()));
    return state;
}

QStringList keys(const QJsonObject &body)
{
    return body.keys();
}

} // namespace

class TestimonialFormStateTest : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheWebsiteId_data()
    {
        QTest::addColumn<qint64>("websiteId");
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("beforeAfter");
        QTest::addColumn<bool>("video");
        // Website 9 shows everything except the company name; 13 shows the before and after photos
        // alone, and 14 the company name alone.
        QTest::newRow("9") << qint64(9) << false << true << true << true;
        QTest::newRow("13") << qint64(13) << false << false << true << false;
        QTest::newRow("14") << qint64(14) << true << false << false << false;
        // Id 1 stands for the ids without a layout of their own, which get none of these parts.
        QTest::newRow("any other") << qint64(1) << false << false << false << false;
    }

    void layoutFollowsTheWebsiteId()
    {
        QFETCH(qint64, websiteId);
        const TestimonialFormState::Layout layout = TestimonialFormState::layoutFor(websiteId);
        // QTEST looks the expected value up by column name, so these strings must match the ones
        // in the _data function.
        QTEST(layout.companyName, "company");
        QTEST(layout.singlePhoto, "single");
        QTEST(layout.beforeAfterPhotos, "beforeAfter");
        QTEST(layout.video, "video");
    }

    void customerName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("name");
        QTest::newRow("first only") << "Ann" << "" << "Ann";
        QTest::newRow("last only") << "" << "Lee" << "Lee";
        QTest::newRow("both") << "Ann" << "Lee" << "Ann Lee";
        QTest::newRow("neither") << "" << "" << "Anonymous";
        // "Anonymous" needs both parts to be truly empty. Three spaces are not, so the fallback is
        // passed over, and the name then comes out as an empty string.
        QTest::newRow("spaces only") << "   " << "" << "";
    }

    void customerName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        TestimonialFormState state(std::nullopt, opened);
        // editableValues() gives access to the form's own values, so assigning to a field is the
        // edit itself; no setter is involved.
        state.editableValues().firstName = first;
        state.editableValues().lastName = last;
        QTEST(state.customerName(), "name");
    }

    void loadedRowHasNoChangesUntilEdited()
    {
        TestimonialFormState state = loaded(storedTestimonial());
        QVERIFY(!state.hasChanges());
        // The stored text has become a UTC date-time, so the comparisons below are between times
        // and not between strings.
        QCOMPARE(state.values().testimonialDate, QDateTime(QDate(2025, 3, 20), QTime(0, 0), Qt::UTC));
        state.applyPickedPhoto(Photo::Before, std::nullopt);
        QVERIFY(state.hasChanges());
        // Just the id is filled in. Picking id 2 again matches the stored before photo, and the
        // change disappears.
        Media two;
        two.id = 2;
        state.applyPickedPhoto(Photo::Before, two);
        QVERIFY(!state.hasChanges());
        // One hour later is still 20 March, yet it counts as a change: the time of day is compared
        // too.
        state.editableValues().testimonialDate = state.values().testimonialDate.addSecs(3600);
        QVERIFY(state.hasChanges());
    }

    void insertLeavesOutWhatIsEmpty()
    {
        TestimonialFormState state(std::nullopt, opened);
        // An orientation without a video address has no meaning on its own, and the expected body
        // leaves it out.
        state.editableValues().videoOrientation = QStringLiteral("landscape");
        const QJsonObject body = encodeRecord(TestimonialFormState::insertPayload(state.values(), 9, now));
        // The testimonial text goes out even when empty, and so does the draft flag. The date was
        // never set here and comes from the opening time.
        QCOMPARE(JsonFixture::text(body),
                 QByteArray(R"({"created_at":"2026-06-02T12:00:05Z","date":"2026-06-02T11:30:00Z",)"
                            R"("draft":false,"the_testimonial":"","website_id":9})"));
    }

    void updateSendsNullForWhatWasCleared()
    {
        TestimonialFormState state = loaded(storedTestimonial());
        // A reference into the form, so clearing fields through it edits the form. It is used
        // along with applyPickedPhoto, which works on the same values.
        TestimonialFormValues &values = state.editableValues();
        values.firstName.clear();
        values.lastName.clear();
        values.companyName.clear();
        // The orientation is still "landscape" after this, but the body sends it as null, because
        // it depends on the address.
        values.videoUrl.clear();
        state.applyPickedPhoto(Photo::Before, std::nullopt);
        state.applyPickedPhoto(Photo::Single, std::nullopt);
        const QJsonObject body =
            encodeRecord(TestimonialFormState::updatePayload(state.values()));
        // Cleared names, company, video and photos are sent as null, so the stored values are
        // overwritten. The text and the untouched date keep their content, and website_id and
        // created_at are absent.
        QCOMPARE(JsonFixture::text(body),
                 QByteArray(R"({"after_photo":null,"before_photo":null,"company_name":null,)"
                            R"("date":"2025-03-20T00:00:00Z","draft":false,"first_name":null,"last_name":null,)"
                            R"("single_photo":null,"the_testimonial":"The best sourdough in town.",)"
                            R"("video_orientation":null,"video_url":null})"));
    }

    // A row without a readable date keeps what is stored until the user sets
    // a date; the day the picker shows meanwhile (the opening day) is a date
    // like any other, so choosing it is a change too.
    void updateKeepsAStoredDateItCouldNotRead_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("userSets"); // "": nothing, "other": another day, "shown": the shown day
        QTest::addColumn<bool>("dateSent");
        QTest::newRow("no date, untouched") << std::optional<QString>() << "" << false;
        // Sending a date here would replace "last spring" with a day nobody chose, so the key must
        // stay out of the body.
        QTest::newRow("unreadable, untouched") << std::optional<QString>(QStringLiteral("last spring")) << "" << false;
        QTest::newRow("no date, user sets one") << std::optional<QString>() << "other" << true;
        QTest::newRow("no date, user sets the shown day") << std::optional<QString>() << "shown" << true;
        QTest::newRow("unreadable, user sets the shown day")
            << std::optional<QString>(QStringLiteral("last spring")) << "shown" << true;
        // A readable date is sent back even if untouched, since it was understood and goes out
        // with the same value.
        QTest::newRow("readable") << std::optional<QString>(QStringLiteral("2025-03-20T00:00:00Z")) << "" << true;
    }

    void updateKeepsAStoredDateItCouldNotRead()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, userSets);
        QFETCH(bool, dateSent);
        Testimonial row = storedTestimonial();
        row.date = stored;
        TestimonialFormState state = loaded(row);
        // Falling back to the opening day for display must not look like an edit, or an untouched
        // form would ask to be saved.
        QVERIFY(!state.hasChanges());
        // Selects the rows without a readable date: either none at all or the text starting with
        // "last". The readable row shows its own date instead.
        if (!stored || stored->startsWith(QLatin1String("last")))
            QCOMPARE(state.shownDate(), opened);
        if (userSets == QLatin1String("other"))
            state.editableValues().testimonialDate = QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC);
        else if (userSets == QLatin1String("shown"))
            state.editableValues().testimonialDate = state.shownDate();
        // Setting the shown day is a change although the picker looks the same, so the form must
        // hold "no date" apart from the day it displays.
        QCOMPARE(state.hasChanges(), !userSets.isEmpty());
        const QJsonObject body = encodeRecord(TestimonialFormState::updatePayload(state.values()));
        QCOMPARE(keys(body).contains(QStringLiteral("date")), dateSent);
        if (userSets == QLatin1String("shown"))
            QCOMPARE(body.value(QLatin1String("date")).toString(), QStringLiteral("2026-06-02T11:30:00Z"));

        // Once saved, the date sent is the one stored.
        state.markSaved(state.values());
        // Saving does not turn the fallback day into a value: rows in which no date was set still
        // leave the key out of the next body.
        QVERIFY(!state.hasChanges());
        QCOMPARE(keys(encodeRecord(TestimonialFormState::updatePayload(state.values()))).contains(QStringLiteral("date")),
                 dateSent);
    }
};

QTEST_GUILESS_MAIN(TestimonialFormStateTest)
#include "tst_testimonialformstate.moc"
