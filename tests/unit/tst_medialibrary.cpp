// The library's pure rules: which content state wins, what a search keeps,
// what a card's second line says and what a screen reader calls it, and
// which files count as SVG.
#include "views/media/MediaCardGridView.h"
#include "components/media/library/MediaGridModel.h"
#include "components/media/library/MediaLibraryQueries.h"
#include "views/media/MediaListView.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "models/DateFormatting.h"

#include <QtTest>

namespace {

using Text = std::optional<QString>;

// Every row gets the same createdAt, which the spokenName rows count on when neither text is there
// to read out.
Media media(qint64 id, const QString &filename, Text caption = {}, Text description = {})
{
    Media item;
    item.id = id;
    item.filename = filename;
    item.createdAt = QStringLiteral("2025-02-01T10:05:00Z");
    item.caption = caption;
    item.description = description;
    return item;
}

// Reduces a result to its ids in order, so one comparison covers both which rows were kept and how
// they are sorted.
QList<qint64> ids(const QList<Media> &media)
{
    QList<qint64> out;
    for (const Media &item : media)
        out.append(item.id);
    return out;
}

} // namespace

// Most checks call static or free functions with plain values, so no view is created. Only
// spokenName also builds a MediaGridModel, to see that the model hands out the same text as the
// rule.
class MediaLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void contentState_data();
    void contentState();
    void search_data();
    void search();
    void cardDetail_data();
    void cardDetail();
    void spokenName_data();
    void spokenName();
    void svgRule_data();
    void svgRule();
};

void MediaLibraryTest::contentState_data()
{
    using C = MediaListView::Content;
    // The rows fix an order of precedence: loading, then error, then empty, then no results, and
    // the grid only when none of these holds.
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("mediaEmpty");
    QTest::addColumn<bool>("filteredEmpty");
    QTest::addColumn<C>("content");
    QTest::newRow("a load hides rows and errors") << true << true << false << false << C::Loading;
    QTest::newRow("a reload hides the grid") << true << false << false << false << C::Loading;
    QTest::newRow("error over rows") << false << true << false << false << C::Error;
    QTest::newRow("error over empty") << false << true << true << true << C::Error;
    // With no media at all the filtered list is empty too, so both flags are true. Empty has to be
    // tested before NoResults, or an empty library would read as a failed search.
    QTest::newRow("empty whatever the search") << false << false << true << true << C::Empty;
    QTest::newRow("no match") << false << false << false << true << C::NoResults;
    QTest::newRow("grid") << false << false << false << false << C::Grid;
}

void MediaLibraryTest::contentState()
{
    QFETCH(bool, loading);
    QFETCH(bool, error);
    QFETCH(bool, mediaEmpty);
    QFETCH(bool, filteredEmpty);
    QFETCH(MediaListView::Content, content);
    QCOMPARE(MediaListView::contentFor(loading, error, mediaEmpty, filteredEmpty), content);
}

void MediaLibraryTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("empty keeps all in order") << "" << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("upper-case extension") << "PNG" << QList<qint64>{2};
    // Every file name starts with "7/", so the search covers the whole stored name and not just
    // the part after the slash.
    QTest::newRow("folder part of the name") << "7/" << QList<qint64>{1, 2, 3, 4};
    // Row 1 matches by its caption and row 3 by its description, so one word can find rows through
    // different columns.
    QTest::newRow("caption") << "morning" << QList<qint64>{1, 3};
    QTest::newRow("description") << "LOAVES" << QList<qint64>{3};
    // Two spaces match only the caption "two  spaces" of row 4. Trimming would turn the search
    // into an empty one and keep all four rows.
    QTest::newRow("spaces are not trimmed") << "  " << QList<qint64>{4};
    QTest::newRow("one space") << " " << QList<qint64>{1, 3, 4};
    QTest::newRow("nothing") << "zebra" << QList<qint64>{};
}

void MediaLibraryTest::search()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    const QList<Media> library{
        media(1, "7/1738404000000-a.jpg", QStringLiteral("Morning bake")),
        media(2, "7/1738404300000-b.png"),
        media(3, "7/1738404600000-c.jpg", std::nullopt, QStringLiteral("Sourdough loaves, morning")),
        media(4, "7/1738404900000-d.jpg", QStringLiteral("two  spaces")),
    };
    // The same four rows serve every search. Comparing ids in order also shows that filtering does
    // not reorder the library.
    QCOMPARE(ids(MediaLibraryQueries::filtered(library, text)), found);
}

void MediaLibraryTest::cardDetail_data()
{
    QTest::addColumn<Text>("caption");
    QTest::addColumn<Text>("description");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("isCaption");
    // A caption is shown as soon as it is not empty, even if it is only spaces. Otherwise the
    // description is used, and the flag tells which of the two it was.
    QTest::newRow("caption wins") << Text("Fern") << Text("Green") << "Fern" << true;
    QTest::newRow("spaces are a caption") << Text("  ") << Text("Green") << "  " << true;
    QTest::newRow("empty caption") << Text("") << Text("Green") << "Green" << false;
    QTest::newRow("no caption") << Text() << Text("Green") << "Green" << false;
    QTest::newRow("empty description") << Text() << Text("") << "" << false;
    // With neither text the result is a single space, while a description that is present but
    // empty gives an empty string. The two cases are not interchangeable here.
    QTest::newRow("neither") << Text() << Text() << " " << false;
}

void MediaLibraryTest::cardDetail()
{
    QFETCH(Text, caption);
    QFETCH(Text, description);
    QFETCH(QString, shown);
    QFETCH(bool, isCaption);
    // Starts as the opposite of the expected flag, so the test fails if detailText leaves the flag
    // unwritten.
    bool captionShown = !isCaption;
    QCOMPARE(MediaCardGridView::detailText(media(1, "1/a.jpg", caption, description), &captionShown), shown);
    QCOMPARE(captionShown, isCaption);
}

void MediaLibraryTest::spokenName_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<Text>("caption");
    QTest::addColumn<Text>("description");
    QTest::addColumn<QString>("spoken");
    // The expected text is built with the same formatter instead of a fixed string, so it does not
    // depend on how dates are displayed on the machine. The check after it keeps an empty date
    // from matching unnoticed.
    const QString uploadedAt = DateFormatting::displayDateTime(QStringLiteral("2025-02-01T10:05:00Z"));
    QVERIFY(!uploadedAt.isEmpty());
    QTest::newRow("caption") << "1/a.jpg" << Text("Fern") << Text("Green") << "Fern";
    QTest::newRow("description") << "1/a.jpg" << Text() << Text("Green leaves") << "Green leaves";
    // Here blank text does not count, unlike in cardDetail, where two spaces are a caption: a
    // screen reader would have nothing to say.
    QTest::newRow("blank caption") << "1/a.jpg" << Text("  ") << Text("Green") << "Green";
    // The line break becomes a space and the trailing space goes, so "Morning\nbake " is read as
    // "Morning bake".
    QTest::newRow("lines made one") << "1/a.jpg" << Text("Morning\nbake ") << Text() << "Morning bake";
    QTest::newRow("neither: when it was uploaded")
        << "1/1738404300000-7a2b3c4d.png" << Text() << Text() << "Image uploaded " + uploadedAt;
    QTest::newRow("empty texts") << "2/b.svg" << Text("") << Text("") << "Image uploaded " + uploadedAt;
}

void MediaLibraryTest::spokenName()
{
    QFETCH(QString, filename);
    QFETCH(Text, caption);
    QFETCH(Text, description);
    const Media item = media(1, filename, caption, description);
    QTEST(MediaGridModel::spokenName(item), "spoken");
    // Asks the model through the role that assistive technology reads, so the rule and what the
    // item really exposes cannot drift apart.
    MediaGridModel model;
    model.setMedia({item});
    QTEST(model.data(model.index(0, 0), Qt::AccessibleTextRole).toString(), "spoken");
}

void MediaLibraryTest::svgRule_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<bool>("isSVG");
    QTest::newRow("lower case") << "1/logo.svg" << true;
    QTest::newRow("upper case") << "1/LOGO.SVG" << true;
    // The extension has to match as a whole and at the end: neither "svgz" nor an "svg" earlier in
    // the name counts, while the case of the letters does not matter.
    QTest::newRow("longer extension") << "1/logo.svgz" << false;
    QTest::newRow("letters elsewhere") << "1/svg-logo.png" << false;
    QTest::newRow("png") << "1/a.png" << false;
}

void MediaLibraryTest::svgRule()
{
    QFETCH(QString, filename);
    QFETCH(bool, isSVG);
    QCOMPARE(MediaThumbnailPainter::isSVG(filename), isSVG);
}

QTEST_GUILESS_MAIN(MediaLibraryTest)
#include "tst_medialibrary.moc"
