// The post list's rules that need no backend: the live-lock cut-off, the search
// rule and what a row shows.
#include "components/list/RowDecorations.h"
#include "views/posts/PostListQueries.h"
#include "views/posts/PostListRow.h"

#include <QApplication>
#include <QTest>
#include <QTimeZone>

namespace {

// The excerpt is optional so that a test can tell an absent one (std::nullopt, the default) from
// an empty one. It is taken by value and moved into the record. The remaining fields stay as a new
// Post has them.
Post post(const QString &title, std::optional<QString> excerpt = std::nullopt)
{
    Post record;
    record.id = 1;
    record.title = title;
    record.excerpt = std::move(excerpt);
    return record;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a twin ending in
// _data runs once for each row of that table, and QFETCH reads the row's columns by name.
class TestPostListRules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test, so the variable and the font are in place
    // before a row builds an address or measures its text.
    void initTestCase()
    {
        // The project URL is read once per process: set it before the first use.
        qputenv("LARKSPINDLE_BACKEND_URL", "http://127.0.0.1:54321");
        // Large text, so that a row's height is its text's rather than its thumbnail's.
        QFont font = QApplication::font();
        font.setPixelSize(30);
        QApplication::setFont(font);
    }

    void lockCutoffIsWholeSecondsInUtc_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("cutoff");
        const QTimeZone utc = QTimeZone::utc();
        // The cut-off lies three minutes before the given time: 16:03:00 becomes 16:00:00.
        QTest::newRow("three minutes back")
            << QDateTime(QDate(2026, 12, 13), QTime(16, 3, 0), utc) << QStringLiteral("2026-12-13T16:00:00Z");
        // 999 milliseconds must not round up: the result stays at 16:00:00, not 16:00:01.
        QTest::newRow("fraction of the second dropped")
            << QDateTime(QDate(2026, 12, 13), QTime(16, 3, 0, 999), utc) << QStringLiteral("2026-12-13T16:00:00Z");
        // 00:01:30 less three minutes is 23:58:30 on the day before, so day, month and year all
        // have to change with it.
        QTest::newRow("across midnight and the year")
            << QDateTime(QDate(2027, 1, 1), QTime(0, 1, 30), utc) << QStringLiteral("2026-12-31T23:58:30Z");
        // Los Angeles is seven hours behind UTC in July, so 09:00 there is 16:00 UTC and the
        // cut-off 15:57. The zone is looked up by name, so the time zone data must know it.
        QTest::newRow("local time written in UTC")
            << QDateTime(QDate(2026, 7, 1), QTime(9, 0, 0), QTimeZone("America/Los_Angeles"))
            << QStringLiteral("2026-07-01T15:57:00Z");
    }

    void lockCutoffIsWholeSecondsInUtc()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, cutoff);
        QCOMPARE(RowDecorations::lockCutoffText(now), cutoff);
    }

    void search_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("excerpt"); // "-": none
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("lower case finds a title in capitals") << "OUR FIRST LOAF" << "-" << "first" << true;
        QTest::newRow("lower case finds an excerpt in capitals") << "Menu" << "CINNAMON BUNS" << "cinnamon" << true;
        QTest::newRow("the search text is lower-cased too") << "Winter menu" << "-" << "WINTER" << true;
        QTest::newRow("without an excerpt only the title counts") << "Spring" << "-" << "bloom" << false;
        QTest::newRow("no other field is searched") << "Spring" << "Ferns" << "spring-ferns" << false;
        QTest::newRow("a space is a search text") << "Two words" << "-" << " " << true;
        QTest::newRow("a space in the excerpt") << "One" << "two words" << " " << true;
        // Title and excerpt are searched one at a time. Joined as "One two" they would contain a
        // space, and this row would fail.
        QTest::newRow("no space anywhere") << "One" << "two" << " " << false;
        QTest::newRow("no diacritic folding") << "Café opening" << "-" << "cafe" << false;
        // The space at the end is part of what is looked for, so "loaf " is not found in "Loaf".
        QTest::newRow("not trimmed") << "Loaf" << "-" << "loaf " << false;
        QTest::newRow("Unicode lower-casing") << "ΣΟΦΙΑ" << "-" << "σοφ" << true;
    }

    void search()
    {
        QFETCH(QString, title);
        QFETCH(QString, excerpt);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        const Post record = post(title, excerpt == u"-" ? std::nullopt : std::optional<QString>(excerpt));
        // The caller lower-cases the search text before passing it in; the row that searches for
        // "WINTER" relies on this.
        QCOMPARE(PostListQueries::matches(record, search.toLower()), matches);
    }

    void badgeLine_data()
    {
        QTest::addColumn<int>("draft"); // -1: absent
        QTest::addColumn<qint64>("tagCount");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("hasBadgeLine");
        QTest::newRow("plain") << 0 << qint64(0) << false << false;
        QTest::newRow("draft absent") << -1 << qint64(0) << false << false;
        QTest::newRow("draft") << 1 << qint64(0) << false << true;
        QTest::newRow("one tag") << 0 << qint64(1) << false << true;
        QTest::newRow("locked") << -1 << qint64(0) << true << true;
    }

    void badgeLine()
    {
        QFETCH(int, draft);
        QFETCH(qint64, tagCount);
        QFETCH(bool, locked);
        QFETCH(bool, hasBadgeLine);
        PostListRow row;
        row.post = post(QStringLiteral("Title"));
        // With -1 the field is left as the new record has it, so an absent draft and an explicit
        // false are tested apart.
        if (draft >= 0)
            row.post.draft = draft == 1;
        row.tagCount = tagCount;
        // A lock with nothing filled in is enough, since its presence alone brings the badge line.
        if (locked)
            row.lock = DocumentLock();
        QCOMPARE(row.hasBadgeLine(), hasBadgeLine);
        // The badge line takes room of its own once the text is taller than the thumbnail.
        row.post.excerpt = QString(400, QLatin1Char('x'));
        // The copy keeps the title and the long excerpt and loses draft, tags and lock, so a
        // difference in height can come from the badge line alone.
        PostListRow plain = row;
        plain.post.draft = false;
        plain.tagCount = 0;
        plain.lock.reset();
        QCOMPARE(row.height(300) > plain.height(300), hasBadgeLine);
    }

    void thumbnailAddress()
    {
        PostListRow row;
        QCOMPARE(row.thumbnailURL(), std::nullopt);
        Media media;
        media.filename = QStringLiteral("1/loaf photo.jpg");
        row.media = media;
        // The slash in the file name stays a path separator while the space is encoded as %20. The
        // host is the one set in initTestCase.
        QCOMPARE(row.thumbnailURL(),
                 std::optional<QUrl>(QUrl(QStringLiteral("http://127.0.0.1:54321/storage/v1/render/image/public/media/"
                                                         "1/loaf%20photo.jpg?width=240&height=240&resize=cover&quality=80"))));
        // A name that cannot be an address has no thumbnail either.
        media.filename = QStringLiteral("1/../secret.jpg");
        row.media = media;
        QCOMPARE(row.thumbnailURL(), std::nullopt);
    }

    void excerptTakesAtMostTwoLines()
    {
        PostListRow row;
        // QString() makes an excerpt that is present but empty, unlike the absent one of titleOnly
        // below.
        row.post = post(QStringLiteral("Title"), QString());
        const int withoutExcerpt = row.height(300);
        row.post.excerpt = QStringLiteral("Short");
        const int oneLine = row.height(300);
        // The single space is the one ordinary place to break between two long runs of letters;
        // the 2000 letters further down offer none, yet must give the same height.
        row.post.excerpt = QString(200, QLatin1Char('x')) + QStringLiteral(" ") + QString(200, QLatin1Char('y'));
        const int twoLines = row.height(300);
        row.post.excerpt = QString(2000, QLatin1Char('z'));
        QCOMPARE(row.height(300), twoLines);
        // Not a strict comparison: one short line may still fit in height the row has anyway. The
        // second line must add to it.
        QVERIFY(withoutExcerpt <= oneLine);
        QVERIFY(oneLine < twoLines);
        // An empty excerpt is no excerpt.
        PostListRow titleOnly;
        titleOnly.post = post(QStringLiteral("Title"));
        QCOMPARE(withoutExcerpt, titleOnly.height(300));
    }
};

// QTEST_MAIN rather than the guiless variant, because the tests set the application font and
// measure text.
QTEST_MAIN(TestPostListRules)
#include "tst_postlistrules.moc"
