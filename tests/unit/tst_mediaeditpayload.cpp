// The caption and description update of a media row and when it counts as a change.
#include "views/media/MediaEditPayload.h"

#include <QJsonDocument>
#include <QtTest>

// The two halves of an edit are tested apart: update builds the JSON that is written, and changes
// decides whether the typed texts differ from the row at all.
class MediaEditPayloadTest : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void changes_data();
    void changes();
};

void MediaEditPayloadTest::update_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("both typed") << "Sunset" << "Over the bay" << QByteArray(R"({"caption":"Sunset","description":"Over the bay"})");
    // An empty text is written as null and its key stays, so a caption that was there before gets
    // cleared. Leaving the key out would not say that.
    QTest::newRow("cleared caption is null") << "" << "Kept" << QByteArray(R"({"caption":null,"description":"Kept"})");
    QTest::newRow("both empty") << "" << "" << QByteArray(R"({"caption":null,"description":null})");
    QTest::newRow("a space is kept") << " " << " " << QByteArray(R"({"caption":" ","description":" "})");
}

void MediaEditPayloadTest::update()
{
    QFETCH(QString, caption);
    QFETCH(QString, description);
    QFETCH(QByteArray, json);
    // Bytes can be compared because QJsonObject writes its keys sorted, so caption comes before
    // description.
    QCOMPARE(QJsonDocument(MediaEditPayload::update(caption, description)).toJson(QJsonDocument::Compact), json);
}

void MediaEditPayloadTest::changes_data()
{
    QTest::addColumn<std::optional<QString>>("rowCaption");
    QTest::addColumn<std::optional<QString>>("rowDescription");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("changed");
    using Text = std::optional<QString>;
    // An absent column and an empty input count as the same, so opening and closing the form
    // untouched is no change.
    QTest::newRow("absent equals empty") << Text() << Text() << "" << "" << false;
    QTest::newRow("typed into absent") << Text() << Text() << "a" << "" << true;
    QTest::newRow("same text") << Text("Cat") << Text("Dog") << "Cat" << "Dog" << false;
    // One trailing space is enough: "Cat " against "Cat" is a change, in line with update keeping
    // a lone space.
    QTest::newRow("no trimming") << Text("Cat") << Text("Dog") << "Cat " << "Dog" << true;
    QTest::newRow("no case folding") << Text("Cat") << Text("Dog") << "Cat" << "dog" << true;
    // A stored empty string also equals an empty input, although update would write null for it.
    QTest::newRow("present but empty") << Text("") << Text("Dog") << "" << "Dog" << false;
}

void MediaEditPayloadTest::changes()
{
    QFETCH(std::optional<QString>, rowCaption);
    QFETCH(std::optional<QString>, rowDescription);
    QFETCH(QString, caption);
    QFETCH(QString, description);
    QFETCH(bool, changed);
    // Only the two compared columns are set; the rest of the row keeps its defaults.
    Media media;
    media.caption = rowCaption;
    media.description = rowDescription;
    QCOMPARE(MediaEditPayload::hasChanges(media, caption, description), changed);
}

QTEST_GUILESS_MAIN(MediaEditPayloadTest)
#include "tst_mediaeditpayload.moc"
