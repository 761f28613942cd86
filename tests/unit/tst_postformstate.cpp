// The post form's state without a window: the change test against the baseline,
// the save rule, the slug following the title, loading a row, tags, and the
// exact JSON of the insert and update bodies.
#include "backend/JsonFields.h"
#include "support/JsonFixture.h"
#include "views/posts/PostFormState.h"

#include <QTimeZone>
#include <QtTest>

#include <functional>

namespace {

// Daylight time in Los Angeles is seven hours behind UTC on this day, so the bodies must show
// 17:15:42Z. The 731 milliseconds are there to prove that fractions are dropped.
const QDateTime constructed(QDate(2026, 4, 2), QTime(10, 15, 42, 731), QTimeZone("America/Los_Angeles"));

// Every optional value that the form edits is set, so that removing or clearing one is a real
// change. The texts and dates here come back in the expected update bodies.
Post storedPost()
{
    Post post;
    post.id = 12;
    post.slug = QStringLiteral("winter-menu");
    post.createdAt = QStringLiteral("2025-03-05T08:00:00Z");
    post.title = QStringLiteral("The winter menu");
    post.mainImage = 2;
    post.excerpt = QStringLiteral("Spice season");
    post.body = QStringLiteral("Cinnamon and **rye**.");
    post.publishDate = QStringLiteral("2025-03-07T09:00:00Z");
    post.draft = true;
    post.websiteId = 1;
    post.authorId = 1;
    post.externalVideoUrl = QStringLiteral("https://video.example.com/v");
    return post;
}

// An edit form whose row and tags have loaded.
PostFormState loadedEditForm()
{
    // The id 12 makes this an edit form, and it matches the post id in the tag links below. Those
    // links select tags 1 and 3. Both loads go into the baseline, so the state returned has no
    // changes.
    PostFormState state(12, constructed);
    state.applyLoadedPost(storedPost());
    state.applyLoadedPostTags({{12, 1}, {12, 3}});
    return state;
}

Tag tag(qint64 id, const QString &name)
{
    Tag tag;
    tag.id = id;
    tag.tagName = name;
    return tag;
}

Media media(qint64 id)
{
    Media media;
    media.id = id;
    media.filename = QStringLiteral("1/picture.jpg");
    return media;
}

using Edit = std::function<void(PostFormState &)>;

} // namespace

// QTest keeps column values as meta-type values, so the function type has to be known there. The
// macro belongs at global scope, ahead of the first addColumn<Edit>.
Q_DECLARE_METATYPE(Edit)

class PostFormStateTest : public QObject
{
    Q_OBJECT

private slots:
    void newFormStartsEmptyAndAlwaysHasChanges();
    void saveRule_data();
    void saveRule();
    void slugFollowsTheTitleOnlyWhileCreating();
    void loadedRowBecomesTheBaseline_data();
    void loadedRowBecomesTheBaseline();
    void eachValueCountsAsAChange_data();
    void eachValueCountsAsAChange();
    void markSavedTakesTheSentValues();
    void tagChipsAndMenu();
    void insertBody_data();
    void insertBody();
    void updateBody_data();
    void updateBody();
    void timestampsAreWholeSecondsInUtc();
};

// Without an id the state is a create form. Its publish date starts at the moment passed in, in
// the values and in the baseline alike, yet hasChanges is true from the start because there is no
// stored row.
void PostFormStateTest::newFormStartsEmptyAndAlwaysHasChanges()
{
    PostFormState state(std::nullopt, constructed);
    QVERIFY(state.isCreating());
    QVERIFY(!state.savedPostId());
    QCOMPARE(state.values().title, QString());
    QCOMPARE(state.values().publishDate, constructed);
    QCOMPARE(state.baseline().publishDate, constructed);
    QVERIFY(state.hasChanges());
    // Having changes is not enough: title, slug and body are still empty.
    QVERIFY(!state.canSave());

    // A create form keeps having changes after a save; an insert it made is remembered.
    state.markSaved(state.values());
    QVERIFY(state.hasChanges());
    // The id is kept beside the mode: the form still counts as creating, but savedPostId now tells
    // which row the insert made.
    state.rememberCreatedPost(40);
    QVERIFY(state.isCreating());
    QCOMPARE(state.savedPostId(), std::optional<qint64>(40));
}

// Each row is tried on a create form and on an edit form. Title, slug and body must all be filled,
// and the slug must have no uppercase letters or spaces.
void PostFormStateTest::saveRule_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("all filled") << "Bread" << "bread" << "Body" << true;
    QTest::newRow("no title") << "" << "bread" << "Body" << false;
    QTest::newRow("no slug") << "Bread" << "" << "Body" << false;
    QTest::newRow("no body") << "Bread" << "bread" << "" << false;
    QTest::newRow("uppercase slug") << "Bread" << "Bread" << "Body" << false;
    QTest::newRow("slug with a space") << "Bread" << "our bread" << "Body" << false;
    // The slug rule is not limited to ASCII: a lowercase letter such as ç passes.
    QTest::newRow("accented slug") << "Bread" << "pain-fran\u00e7ais" << "Body" << true;
}

void PostFormStateTest::saveRule()
{
    QFETCH(QString, title);
    QFETCH(QString, slug);
    QFETCH(QString, body);
    QFETCH(bool, canSave);
    PostFormState state(std::nullopt, constructed);
    state.setTitle(title);
    // Must come after setTitle, which writes a slug of its own in a create form. In the row "no
    // slug" the title first gives "bread", and this call empties it again.
    state.setSlug(slug);
    state.setPostBody(body);
    QCOMPARE(state.canSave(), canSave);

    // An edit form needs a change on top.
    PostFormState edit(5, constructed);
    Post post = storedPost();
    post.title = title;
    post.slug = slug;
    post.body = body;
    edit.applyLoadedPost(post);
    // The loaded values equal the baseline, so even a row with every required value filled cannot
    // be saved yet.
    QVERIFY(!edit.canSave());
    // The draft flag is flipped because it makes a change without touching title, slug or body, so
    // the result depends on the row's three texts again.
    edit.setDraft(!edit.values().isDraft);
    QCOMPARE(edit.canSave(), canSave);
}

void PostFormStateTest::slugFollowsTheTitleOnlyWhileCreating()
{
    PostFormState creating(std::nullopt, constructed);
    creating.setTitle(QStringLiteral("Spring Menu"));
    QCOMPARE(creating.values().slug, QStringLiteral("spring-menu"));
    creating.setSlug(QStringLiteral("my-own"));
    QCOMPARE(creating.values().slug, QStringLiteral("my-own"));
    // A new title replaces even a slug typed by hand. The exclamation mark is dropped, so the slug
    // is "spring-menu" as before.
    creating.setTitle(QStringLiteral("Spring Menu!"));
    QCOMPARE(creating.values().slug, QStringLiteral("spring-menu"));

    PostFormState editing = loadedEditForm();
    // An edit form keeps its stored slug, so a new title does not alter it.
    editing.setTitle(QStringLiteral("Another Title"));
    QCOMPARE(editing.values().slug, QStringLiteral("winter-menu"));
}

// The columns are the parts of a row that may be absent or hard to read. The other values come
// from storedPost.
void PostFormStateTest::loadedRowBecomesTheBaseline_data()
{
    QTest::addColumn<std::optional<QString>>("excerpt");
    QTest::addColumn<std::optional<QString>>("videoUrl");
    QTest::addColumn<std::optional<bool>>("draft");
    QTest::addColumn<QString>("publishDate");
    QTest::addColumn<QDateTime>("expectedDate");
    using Text = std::optional<QString>;
    const QDateTime nine(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC);
    QTest::newRow("every value") << Text("Spice") << Text("https://v.example.com") << std::optional<bool>(true)
                                 << "2025-03-07T09:00:00Z" << nine;
    QTest::newRow("absent optionals") << Text() << Text() << std::optional<bool>() << "2025-03-07T09:00:00Z" << nine;
    // Loading keeps the 250 milliseconds, although the bodies are later written in whole seconds.
    QTest::newRow("fractional seconds") << Text() << Text() << std::optional<bool>(false)
                                        << "2025-03-07T09:00:00.250Z" << nine.addMSecs(250);
    // 10:00 at one hour ahead of UTC is the same instant as 09:00 UTC.
    QTest::newRow("offset written by the database") << Text() << Text() << std::optional<bool>(false)
                                                    << "2025-03-07T10:00:00+01:00" << nine;
    // A date that cannot be read leaves the one the form was constructed with, rather than an
    // invalid date.
    QTest::newRow("unreadable date keeps the picker's") << Text() << Text() << std::optional<bool>(false)
                                                        << "next Tuesday" << constructed;
}

void PostFormStateTest::loadedRowBecomesTheBaseline()
{
    QFETCH(std::optional<QString>, excerpt);
    QFETCH(std::optional<QString>, videoUrl);
    QFETCH(std::optional<bool>, draft);
    QFETCH(QString, publishDate);
    QFETCH(QDateTime, expectedDate);
    Post post = storedPost();
    post.excerpt = excerpt;
    post.externalVideoUrl = videoUrl;
    post.draft = draft;
    post.publishDate = publishDate;

    PostFormState state(post.id, constructed);
    state.applyLoadedPost(post);
    QCOMPARE(state.values().title, post.title);
    QCOMPARE(state.values().slug, post.slug);
    QCOMPARE(state.values().postBody, post.body);
    // Absent texts load as empty ones and an absent draft flag as false, so the form's values need
    // no optional for them.
    QCOMPARE(state.values().excerpt, excerpt.value_or(QString()));
    QCOMPARE(state.values().externalVideoUrl, videoUrl.value_or(QString()));
    QCOMPARE(state.values().isDraft, draft.value_or(false));
    QCOMPARE(state.values().selectedImageId, std::optional<qint64>(2));
    // QDateTime compares instants, so the expected date need not be in the time zone that the form
    // uses.
    QCOMPARE(state.values().publishDate, expectedDate);
    // Holds for the unreadable date as well: the date kept from construction becomes part of the
    // baseline, so opening such a post does not mark it as changed.
    QVERIFY(!state.hasChanges());
}

// Each row holds one edit to run on the loaded form and whether it must count as a change. The
// rows with false are edits that end at an equal value, or that bring in data which is not part of
// the saved values.
void PostFormStateTest::eachValueCountsAsAChange_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("changed");
    const auto row = [](const char *name, Edit edit, bool changed) { QTest::newRow(name) << edit << changed; };
    row("title", [](PostFormState &s) { s.setTitle(s.values().title + u'x'); }, true);
    row("slug", [](PostFormState &s) { s.setSlug(s.values().slug + u'x'); }, true);
    row("excerpt", [](PostFormState &s) { s.setExcerpt(s.values().excerpt + u'x'); }, true);
    row("body", [](PostFormState &s) { s.setPostBody(s.values().postBody + u'x'); }, true);
    row("video URL", [](PostFormState &s) { s.setExternalVideoUrl(s.values().externalVideoUrl + u'x'); }, true);
    row("publish date", [](PostFormState &s) { s.setPublishDate(s.values().publishDate.addSecs(60)); }, true);
    // The zone differs but the instant does not, so comparing clock readings would wrongly report
    // a change.
    row("same instant in another zone", [](PostFormState &s) {
        s.setPublishDate(s.values().publishDate.toTimeZone(QTimeZone("Asia/Tokyo")));
    }, false);
    row("draft", [](PostFormState &s) { s.setDraft(!s.values().isDraft); }, true);
    row("image removed", [](PostFormState &s) { s.removeImage(); }, true);
    row("image changed", [](PostFormState &s) { s.applyPickedImage(media(3)); }, true);
    // Image 2 is already the stored one, and the comparison looks at the id rather than at the act
    // of picking.
    row("same image picked again", [](PostFormState &s) { s.applyPickedImage(media(2)); }, false);
    row("tag added", [](PostFormState &s) { s.addTag(2); }, true);
    row("tag removed", [](PostFormState &s) { s.removeTag(1); }, true);
    // The selection returns to tags 1 and 3, so what counts is the final set and not the steps
    // that led to it.
    row("tag added and removed", [](PostFormState &s) { s.addTag(2); s.removeTag(2); }, false);
    row("letter typed and deleted", [](PostFormState &s) {
        const QString title = s.values().title;
        s.setTitle(title + u'x');
        s.setTitle(title);
    }, false);
    // The first text writes è as e plus a combining grave accent, and markSaved makes it the
    // baseline. The second uses the single character U+00E8. They are canonically equivalent in
    // Unicode, so they count as equal although their code units differ.
    row("body in decomposed form", [](PostFormState &s) {
        s.setPostBody(QStringLiteral("Cre\u0300me"));
        s.markSaved(s.values());
        s.setPostBody(QStringLiteral("Cr\u00e8me"));
    }, false);
    // This delivers the media row for the id that is already selected, so the selection stays the
    // same.
    row("loaded image row alone", [](PostFormState &s) { s.setSelectedImage(media(2)); }, false);
    // The tags on offer are just choices for the menu; the post's own selection is untouched.
    row("loaded website tags alone", [](PostFormState &s) { s.setAvailableTags({tag(7, "New")}); }, false);
}

void PostFormStateTest::eachValueCountsAsAChange()
{
    QFETCH(Edit, edit);
    QFETCH(bool, changed);
    PostFormState state = loadedEditForm();
    // Checked before the edit, so that a change reported afterwards must come from the edit
    // itself.
    QVERIFY(!state.hasChanges());
    edit(state);
    QCOMPARE(state.hasChanges(), changed);
}

void PostFormStateTest::markSavedTakesTheSentValues()
{
    PostFormState state = loadedEditForm();
    state.setTitle(QStringLiteral("Sent title"));
    // A copy, so typing after this point does not alter what is later passed to markSaved.
    const PostFormState::Values sent = state.values();
    // Typed after the values were sent: still a change once the save is done.
    state.setTitle(QStringLiteral("Typed later"));
    // The baseline becomes the values that were sent, not those now in the form. Taking the
    // current ones would mark "Typed later" as saved although it was never sent.
    state.markSaved(sent);
    QCOMPARE(state.baseline().title, QStringLiteral("Sent title"));
    QVERIFY(state.hasChanges());
    state.setTitle(QStringLiteral("Sent title"));
    QVERIFY(!state.hasChanges());
}

// Follows the selected ids and the loaded tags as they combine: the chips are the loaded tags that
// are selected, and the menu offers the loaded tags that are not.
void PostFormStateTest::tagChipsAndMenu()
{
    PostFormState state = loadedEditForm();   // tags 1 and 3 selected
    QVERIFY(!state.canAddTag());              // nothing loaded yet
    state.setAvailableTags({tag(3, "Seasonal"), tag(1, "Bread"), tag(2, "Pastry")});
    const auto names = [](const QList<Tag> &tags) {
        QStringList list;
        for (const Tag &tag : tags)
            list.append(tag.tagName);
        return list;
    };
    // The order is that of the loaded list, where 3 stands before 1, and not that of the selected
    // ids.
    QCOMPARE(names(state.chipTags()), QStringList({"Seasonal", "Bread"}));
    QCOMPARE(names(state.addableTags()), QStringList({"Pastry"}));
    QVERIFY(state.canAddTag());
    // While tags are loading nothing can be added, even though Pastry is still free.
    state.setLoadingTags(true);
    QVERIFY(!state.canAddTag());
    state.setLoadingTags(false);
    // Tags 1, 2 and 3 are now all selected, so the menu has nothing left to offer.
    state.addTag(2);
    QVERIFY(!state.canAddTag());

    // A selected id that is not among the loaded tags shows no chip.
    state.setAvailableTags({tag(2, "Pastry")});
    // The selection is now 1, 3, 2 and 99, but just tag 2 is loaded, so one chip remains. The
    // missing tags are passed over without an error.
    state.addTag(99);
    QCOMPARE(names(state.chipTags()), QStringList({"Pastry"}));
}

// Empty texts are sent as "" in the insert, and just the image's key depends on whether there is a
// value.
void PostFormStateTest::insertBody_data()
{
    QTest::addColumn<std::optional<qint64>>("imageId");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no image: no main_image key") << std::optional<qint64>()
        << QByteArray(R"({"author_id":0,"body":"Body","created_at":"2026-04-02T17:16:00Z","draft":false,)"
                      R"("excerpt":"","external_video_url":"","publish_date":"2026-04-02T17:15:42Z",)"
                      R"("slug":"a-title","title":"A Title","website_id":3})");
    // 2 to the 53rd plus 1 must appear with its last digit intact, which it would lose if the id
    // were converted to a double on the way.
    QTest::newRow("with image") << std::optional<qint64>(9007199254740993)
        << QByteArray(R"({"author_id":0,"body":"Body","created_at":"2026-04-02T17:16:00Z","draft":false,)"
                      R"("excerpt":"","external_video_url":"","main_image":9007199254740993,)"
                      R"("publish_date":"2026-04-02T17:15:42Z","slug":"a-title","title":"A Title","website_id":3})");
}

void PostFormStateTest::insertBody()
{
    QFETCH(std::optional<qint64>, imageId);
    QFETCH(QByteArray, json);
    PostFormState state(std::nullopt, constructed);
    // Also fills the slug, which is why "a-title" is expected without a call to setSlug.
    state.setTitle(QStringLiteral("A Title"));
    state.setPostBody(QStringLiteral("Body"));
    if (imageId)
        state.applyPickedImage(media(*imageId));
    // Half a second past the minute, yet created_at must read 17:16:00Z: the fraction is cut off.
    const QDateTime now(QDate(2026, 4, 2), QTime(17, 16, 0, 500), Qt::UTC);
    // The 3 is the website id and the 0 the author id, as the expected body shows. The zero is
    // written out like any other id.
    const PostInsert insert = PostFormState::insertPayload(state.values(), 3, 0, now);
    QCOMPARE(JsonFixture::text(encodeRecord(insert)), json);
}

// An update has to send null for a removed image, since leaving the key out, as the insert does,
// would not tell the backend to clear the column.
void PostFormStateTest::updateBody_data()
{
    QTest::addColumn<bool>("removeImage");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("image removed: null") << true
        << QByteArray(R"({"body":"Cinnamon and **rye**.","draft":true,"edited_at":"2026-04-02T17:16:00Z",)"
                      R"("excerpt":"","external_video_url":"","main_image":null,)"
                      R"("publish_date":"2025-03-07T09:00:00Z","slug":"winter-menu","title":"The winter menu"})");
    QTest::newRow("image kept") << false
        << QByteArray(R"({"body":"Cinnamon and **rye**.","draft":true,"edited_at":"2026-04-02T17:16:00Z",)"
                      R"("excerpt":"","external_video_url":"","main_image":2,)"
                      R"("publish_date":"2025-03-07T09:00:00Z","slug":"winter-menu","title":"The winter menu"})");
}

void PostFormStateTest::updateBody()
{
    QFETCH(bool, removeImage);
    QFETCH(QByteArray, json);
    PostFormState state = loadedEditForm();
    // Both texts had a value in the stored row. Cleared, they are sent as "" rather than null,
    // unlike the image.
    state.setExcerpt({});
    state.setExternalVideoUrl({});
    if (removeImage)
        state.removeImage();
    const QDateTime now(QDate(2026, 4, 2), QTime(17, 16, 0, 500), Qt::UTC);
    const QJsonObject body = encodeRecord(PostFormState::updatePayload(state.values(), now));
    // The number of keys is the same with and without an image. The website, the author and
    // created_at are not among them, so an update leaves those alone.
    QCOMPARE(body.size(), 9);
    QCOMPARE(JsonFixture::text(body), json);
}

void PostFormStateTest::timestampsAreWholeSecondsInUtc()
{
    PostFormState state(std::nullopt, constructed);
    // Tokyo is nine hours ahead of UTC, so this is 14:59:59.999Z on the same day. Rounding would
    // give 15:00:00Z, and writing local time with a Z would give 23:59:59Z.
    const QDateTime now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), QTimeZone("Asia/Tokyo"));
    const PostInsert insert = PostFormState::insertPayload(state.values(), 1, 1, now);
    const PostUpdate update = PostFormState::updatePayload(state.values(), now);
    // The publish date comes from the form's values and not from now, so it keeps the moment of
    // construction, converted from Los Angeles time.
    QCOMPARE(insert.publishDate, QStringLiteral("2026-04-02T17:15:42Z"));
    QCOMPARE(insert.createdAt, QStringLiteral("2026-12-31T14:59:59Z"));
    QCOMPARE(update.editedAt, QStringLiteral("2026-12-31T14:59:59Z"));
}

// No application object is created: the state is used through plain calls and needs no event loop.
QTEST_APPLESS_MAIN(PostFormStateTest)
#include "tst_postformstate.moc"
