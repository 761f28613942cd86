// Media file addresses.
#include "models/BackendConfig.h"
#include "models/Media.h"
#include "models/MediaURLs.h"

#include <QtTest>

namespace {

// Written without a trailing slash, while the configured address in initTestCase has one. The
// expected addresses have a single slash before "storage" in both cases.
const QUrl project("https://abc.example.co");
// Starts with the question mark so that it can be appended to a whole address. Comparisons with
// QUrl::query(), which leaves the mark out, drop it with mid(1).
const QString thumbnailQuery = "?width=240&height=240&resize=cover&quality=80";

} // namespace

class MediaURLsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileURLs_data();
    void fileURLs();
    void mediaRecordUsesConfiguredProject();
    void sameNameUnderAnotherProject();
};

void MediaURLsTest::initTestCase()
{
    // The project URL is read once per process: set it before the first use.
    qputenv("LARKSPINDLE_BACKEND_URL", "http://127.0.0.1:54321/");
}

// An empty encodedName means that the object name must be refused, so that neither address is
// formed.
void MediaURLsTest::fileURLs_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("encodedName");
    QTest::newRow("slash stays a separator") << "7/abc.png" << "7/abc.png";
    QTest::newRow("space") << "7/my photo.png" << "7/my%20photo.png";
    QTest::newRow("question mark stays in the name") << "7/what?.png" << "7/what%3F.png";
    QTest::newRow("number sign stays in the name") << "7/#1.png" << "7/%231.png";
    QTest::newRow("percent") << "7/100%.png" << "7/100%25.png";
    QTest::newRow("non-ASCII") << QString::fromUtf8("7/café.png") << "7/caf%C3%A9.png";
    // Resolving the dots in "media/7/../../auth/v1/user" would lead to "auth/v1/user" beside the
    // media folder, so such a name must give no address.
    QTest::newRow("dot segment") << "7/../../auth/v1/user" << "";
    QTest::newRow("single dot") << "./a.png" << "";
}

void MediaURLsTest::fileURLs()
{
    QFETCH(QString, objectName);
    QFETCH(QString, encodedName);
    const auto url = MediaURLs::publicURL(project, objectName);
    if (encodedName.isEmpty()) {
        QVERIFY(!url && !MediaURLs::thumbnailURL(project, objectName));
        return;
    }
    QVERIFY(url);
    // The fully encoded form is compared because QUrl's default text shows some escapes decoded,
    // for instance %20 as a space.
    QCOMPARE(url->toString(QUrl::FullyEncoded), "https://abc.example.co/storage/v1/object/public/media/" + encodedName);
    QVERIFY(!url->hasQuery() && !url->hasFragment());

    const auto thumbnail = MediaURLs::thumbnailURL(project, objectName);
    QVERIFY(thumbnail);
    QCOMPARE(thumbnail->toString(QUrl::FullyEncoded),
             "https://abc.example.co/storage/v1/render/image/public/media/" + encodedName + thumbnailQuery);
    QCOMPARE(thumbnail->query(), thumbnailQuery.mid(1));
    QVERIFY(!thumbnail->hasFragment());
}

// Media takes no project argument, so its addresses must come from the URL set in initTestCase.
void MediaURLsTest::mediaRecordUsesConfiguredProject()
{
    Media media;
    media.filename = "1/notes.pdf";
    QCOMPARE(media.publicURL()->toString(), "http://127.0.0.1:54321/storage/v1/object/public/media/1/notes.pdf");
    QCOMPARE(media.thumbnailURL()->toString(),
             "http://127.0.0.1:54321/storage/v1/render/image/public/media/1/notes.pdf" + thumbnailQuery);
    QVERIFY(!MediaURLs::publicURL(QUrl(), "1/a.png"));
}

// Addresses are kept once formed: a name asked for again under another
// project gets that project's address.
void MediaURLsTest::sameNameUnderAnotherProject()
{
    const QUrl other(QStringLiteral("https://other.example.co"));
    // The second round asks again after the other project has had its turn, so an address kept
    // under the name alone would show the wrong host.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(MediaURLs::publicURL(project, "3/a.png")->host(), project.host());
        QCOMPARE(MediaURLs::publicURL(other, "3/a.png")->host(), other.host());
        QCOMPARE(MediaURLs::thumbnailURL(other, "3/a.png")->host(), other.host());
    }
}

QTEST_GUILESS_MAIN(MediaURLsTest)
#include "tst_mediaurls.moc"
