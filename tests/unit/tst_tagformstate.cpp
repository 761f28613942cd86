// The tag form's state without a window: the slug following the name, the
// slug rule with its empty slug, the change test, and the exact insert and
// update bodies.
#include "backend/JsonFields.h"
#include "support/JsonFixture.h"
#include "views/tags/TagFormState.h"

#include <QtTest>

namespace {

// The 412 ms are there to be dropped: insertBody expects created_at as "2026-05-01T14:03:09Z", in
// whole seconds.
const QDateTime now(QDate(2026, 5, 1), QTime(14, 3, 9, 412), Qt::UTC);

// The shared starting row. Its "bread", "Loaves" and image 3 are repeated in the expectations of
// the tests below, so a change here must be made there too.
Tag storedTag()
{
    Tag tag;
    tag.id = 7;
    tag.createdAt = QStringLiteral("2025-02-05T08:00:00Z");
    tag.websiteId = 1;
    tag.tagName = QStringLiteral("Bread");
    tag.internalDescription = QStringLiteral("Loaves");
    tag.slug = QStringLiteral("bread");
    tag.image = 3;
    return tag;
}

// Giving an id puts the form in editing mode. After applyLoaded the values equal the baseline, so
// a test starts from a form without changes.
TagFormState loadedForm()
{
    TagFormState state(7);
    state.applyLoaded(TagFormState::valuesFrom(storedTag()));
    return state;
}

// The file name is filler. changeTestComparesWithTheBaseline picks media(3) over a stored image
// known just by its id and still expects no change, so the id decides.
Media media(qint64 id)
{
    Media media;
    media.id = id;
    media.filename = QStringLiteral("1/picture.jpg");
    return media;
}

} // namespace

class TagFormStateTest : public QObject
{
    Q_OBJECT

private slots:
    void slugFollowsTheNameOnlyWhileCreating_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("valid");
        QTest::newRow("words") << "Summer Sale" << "summer-sale" << true;
        // The comma and exclamation mark vanish, and the space becomes a single hyphen.
        QTest::newRow("punctuation") << "Hello, World!" << "hello-world" << true;
        // Outer spaces are not trimmed but turned into hyphens, and a slug with a hyphen at either
        // end still passes the rule.
        QTest::newRow("outer spaces") << " Tag " << "-tag-" << true;
        QTest::newRow("accent") << "Café Menu" << "café-menu" << true;
        // Lower-casing leaves this name as it is, yet the result fails the rule, so a derived slug
        // is not valid by construction.
        QTest::newRow("script without case") << "パン" << "パン" << false;
    }

    void slugFollowsTheNameOnlyWhileCreating()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(bool, valid);
        TagFormState creating(std::nullopt);
        // Typed before the name on purpose: while creating, setTagName replaces even a slug
        // entered by hand.
        creating.setSlug(QStringLiteral("typed-by-hand"));
        creating.setTagName(name);
        QCOMPARE(creating.values().slug, slug);
        QCOMPARE(creating.isSlugValid(), valid);

        // With an id the slug stays put when the name changes, whatever the name would have
        // produced.
        TagFormState editing = loadedForm();
        editing.setTagName(name);
        QCOMPARE(editing.values().slug, QStringLiteral("bread"));
    }

    void emptySlugIsValidAndLeftOutOfANewRow()
    {
        TagFormState state(std::nullopt);
        state.setTagName(QStringLiteral("Seasonal"));
        // Has to come after setTagName, which would otherwise fill the slug in again from the
        // name.
        state.setSlug(QString());
        QVERIFY(state.isSlugValid());
        QVERIFY(state.isValid());
        // A capital letter is refused rather than lowered: setSlug keeps what it is given, unlike
        // the slug derived from a name.
        state.setSlug(QStringLiteral("Spring"));
        QVERIFY(!state.isValid());
        state.setSlug(QStringLiteral("a b"));
        QVERIFY(!state.isValid());
        state.setSlug(QStringLiteral("spring-sale-2"));
        QVERIFY(state.isValid());
        // The form was valid a moment ago, so losing the name is enough to make it invalid.
        state.setTagName(QString());
        QVERIFY(!state.isValid());
    }

    void changeTestComparesWithTheBaseline()
    {
        TagFormState state = loadedForm();
        QVERIFY(!state.hasChanges());
        state.setInternalDescription(QStringLiteral("Loaves!"));
        QVERIFY(state.hasChanges());
        // Typing the old text back clears the change, because values are compared and no "touched"
        // flag is kept for this test.
        state.setInternalDescription(QStringLiteral("Loaves"));
        QVERIFY(!state.hasChanges());
        state.applyPickedImage(std::nullopt);
        QVERIFY(state.hasChanges());
        state.applyPickedImage(media(3));
        QVERIFY(!state.hasChanges());
        // A form without an id counts as changed before anything is typed.
        QVERIFY(TagFormState(std::nullopt).hasChanges());
    }

    // A row that arrives after the user typed keeps what was typed.
    void loadedRowKeepsEditsMadeMeanwhile()
    {
        TagFormState state(7);
        // The edit must precede applyLoaded, as it would when the user is quicker than the
        // backend.
        state.setInternalDescription(QStringLiteral("typed early"));
        state.applyLoaded(TagFormState::valuesFrom(storedTag()));
        QCOMPARE(state.values().internalDescription, QStringLiteral("typed early"));
        QCOMPARE(state.values().tagName, QStringLiteral("Bread"));
        // Merging goes field by field. The untouched name takes "Bread", the typed description
        // stays, and the baseline still takes the stored "Loaves", which is why the form then
        // reports a change.
        QCOMPARE(state.baseline().internalDescription, QStringLiteral("Loaves"));
        QVERIFY(state.hasChanges());
    }

    void insertBody_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QByteArray>("json");
        // An empty description is sent as "", while an empty slug and a missing image leave their
        // keys out. Bodies are compared as text, and QJsonObject keeps its keys sorted, hence the
        // alphabetical order.
        QTest::newRow("minimal: no slug or image key") << QString() << QString() << false
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","internal_description":"","tag_name":"Rye",)"
                          R"("website_id":1})");
        QTest::newRow("full") << "rye" << "Dark bread" << true
            << QByteArray(R"({"created_at":"2026-05-01T14:03:09Z","image":4,"internal_description":"Dark bread",)"
                          R"("slug":"rye","tag_name":"Rye","website_id":1})");
    }

    void insertBody()
    {
        QFETCH(QString, slug);
        QFETCH(QString, description);
        QFETCH(bool, withImage);
        QFETCH(QByteArray, json);
        TagFormState state(std::nullopt);
        state.setTagName(QStringLiteral("Rye"));
        // Set after the name, so the minimal row really ends with an empty slug and not the one
        // derived from "Rye".
        state.setSlug(slug);
        state.setInternalDescription(description);
        if (withImage)
            state.applyPickedImage(media(4));
        QCOMPARE(JsonFixture::text(encodeRecord(TagFormState::insertPayload(state.values(), 1, now))), json);
    }

    // An update has to name what was cleared, or the stored value would remain: slug and image go
    // out as null, the description as "". The creation time and website id are not part of the
    // body.
    void updateBodyClearsWithNull()
    {
        TagFormState state = loadedForm();
        state.setSlug(QString());
        state.setInternalDescription(QString());
        state.applyPickedImage(std::nullopt);
        QCOMPARE(JsonFixture::text(encodeRecord(TagFormState::updatePayload(state.values()))),
                 QByteArray(R"({"image":null,"internal_description":"","slug":null,"tag_name":"Bread"})"));
    }
};

QTEST_GUILESS_MAIN(TagFormStateTest)
#include "tst_tagformstate.moc"
