/*
 * Drives one backend process through three starts on the same data folder and judges each start by
 * its HTTP answers. Starting clears the console text and reads the address and anonymous key from
 * a file the backend writes, so every request has to come after a start. Signing in depends on the
 * console too, since the one-time code is picked out of the printed text. Tokens and the first
 * address are kept in the test's own variables, which lets the later starts be compared with the
 * first.
 */
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/TestHttp.h"

using namespace std::chrono_literals;

// The local backend as scripts/run starts it, on a data folder of its own:
// what was written is there after a restart, a session signed in before the
// restart still holds, and --fresh starts over from the sample data.
class KeptDataTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_backend;
    QByteArray m_console;  // what the backend printed since its start
    QString m_url;
    QByteArray m_anonKey;

    // Stays the same for every start, so a restart finds the earlier data. The env file lies
    // beside this folder, not in it.
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    // Returns as soon as output arrives, or after waitMs without any. Appending keeps the earlier
    // text for failure messages and for the code search in signIn().
    void readConsole(int waitMs)
    {
        m_backend.waitForReadyRead(waitMs);
        m_console += m_backend.readAll();
    }

    // Starts the backend and returns once it answers.
    void start(const QStringList &options = {})
    {
        const QString envFile = m_dir.filePath(QStringLiteral("env"));
        // The file from an earlier start would end the wait below at once, with the old address
        // and key.
        QFile::remove(envFile);
        m_console.clear();
        m_backend.setProcessChannelMode(QProcess::MergedChannels);
        m_backend.start(qEnvironmentVariable("LARKSPINDLE_DEVBACKEND_START"),
                        QStringList{"--dir", dataDir(), "--env-file", envFile, "--gateway",
                                    qEnvironmentVariable("LARKSPINDLE_DEVBACKEND_GATEWAY")}
                            + options);
        QVERIFY2(m_backend.waitForStarted(), qPrintable(m_backend.errorString()));
        const QDeadlineTimer deadline(180s);
        // A missing file has size 0, so this waits for both existence and content. A new QFileInfo
        // each round avoids its cached size. Reading the console in the loop also brings in the
        // text shown if the backend exits or the 180 seconds run out.
        while (QFileInfo(envFile).size() == 0) {
            QVERIFY2(m_backend.state() == QProcess::Running, m_console.constData());
            QVERIFY2(!deadline.hasExpired(), m_console.constData());
            readConsole(100);
        }
        QFile env(envFile);
        QVERIFY(env.open(QIODevice::ReadOnly));
        m_url.clear();
        m_anonKey.clear();
        // Cuts at the first equals sign only, so a value such as "abc==" keeps its own trailing
        // ones.
        for (const QByteArray &line : env.readAll().split('\n')) {
            if (line.startsWith("LARKSPINDLE_BACKEND_URL="))
                m_url = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
            else if (line.startsWith("LARKSPINDLE_ANON_KEY="))
                m_anonKey = line.mid(line.indexOf('=') + 1);
        }
        QVERIFY2(!m_url.isEmpty() && !m_anonKey.isEmpty(), m_console.constData());
    }

    // Asks the process to end and waits up to 60 seconds, so that the next start does not meet the
    // old one still using the data folder.
    void stop()
    {
        m_backend.terminate();
        QVERIFY2(m_backend.waitForFinished(60'000), m_console.constData());
    }

    // Without a token the anonymous key also serves as the bearer. An empty body object sends no
    // content and no content type.
    TestHttp::Reply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &token = {},
                         const QJsonObject &body = {}, const TestHttp::Headers &extraHeaders = {})
    {
        TestHttp::Headers headers{{"apikey", m_anonKey},
                                  {"Authorization", "Bearer " + (token.isEmpty() ? m_anonKey : token)}};
        if (!body.isEmpty())
            headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        headers += extraHeaders;
        return TestHttp::send(method, QUrl(m_url + pathAndQuery), headers,
                              body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Signs in with the code the backend prints on its console; the access token.
    QByteArray signIn(const QString &email, QByteArray *refreshToken = nullptr)
    {
        // Taken before the request, so a code printed earlier for the same address is not matched.
        // With 500 bytes already read, the search begins at byte 500.
        const qsizetype printedBefore = m_console.size();
        const TestHttp::Reply sent = call("POST", "/auth/v1/otp", {}, {{"email", email}, {"create_user", false}});
        if (sent.status != 200) {
            qWarning("sending a code answered %d: %s", sent.status, sent.body.constData());
            return {};
        }
        // Escaped because the dot in an address would otherwise match any character.
        const QRegularExpression line("one-time code for " + QRegularExpression::escape(email) + ": (\\d{6})");
        QRegularExpressionMatch match;
        const QDeadlineTimer deadline(30s);
        // Text already read is tried before waiting for more. After 30 seconds without a match the
        // captured code is empty, and the status check below decides.
        while (!(match = line.match(QString::fromUtf8(m_console.mid(printedBefore)))).hasMatch()
               && !deadline.hasExpired())
            readConsole(100);
        const TestHttp::Reply verified = call("POST", "/auth/v1/verify", {},
                                              {{"type", "email"}, {"email", email}, {"token", match.captured(1)}});
        if (verified.status != 200) {
            qWarning("verifying the code answered %d: %s", verified.status, verified.body.constData());
            return {};
        }
        if (refreshToken)
            *refreshToken = verified.json()["refresh_token"].toString().toUtf8();
        return verified.json()["access_token"].toString().toUtf8();
    }

    // The filter goes into the query as it stands, so it must already be in URL form. A reply that
    // is not a JSON array gives an empty list.
    QJsonArray posts(const QByteArray &token, const QString &filter)
    {
        const TestHttp::Reply reply = call("GET", "/rest/v1/posts?select=id,title&" + filter, token);
        if (reply.status != 200)
            qWarning("reading posts answered %d: %s", reply.status, reply.body.constData());
        return reply.json().toArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Reachable by `postgres` when the test runs as root, so that the
        // database lives inside the folder and goes with it.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ExeGroup | QFile::ExeOther));
        QVERIFY2(QFileInfo(qEnvironmentVariable("LARKSPINDLE_DEVBACKEND_GATEWAY")).isExecutable(),
                 "LARKSPINDLE_DEVBACKEND_GATEWAY names the built gateway");
    }

    void cleanup()
    {
        // Runs after a failed test too, so the backend is stopped before the temporary folder
        // goes.
        if (m_backend.state() != QProcess::NotRunning)
            stop();
    }

    void writtenDataOutlivesARestartUntilFresh()
    {
        start();
        // A failed QVERIFY inside start() leaves only start(), so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;

        // A real database: PostgreSQL's crash-safe defaults, and its secrets for the owner only.
        QFile options(dataDir() + "/pgdata/postmaster.opts");
        QVERIFY(options.open(QIODevice::ReadOnly));
        const QByteArray commandLine = options.readAll();
        // Shows that the file really holds the server's options; in an empty one the unsafe
        // settings would be absent as well.
        QVERIFY2(commandLine.contains("listen_addresses"), commandLine.constData());
        for (const char *unsafe : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"})
            QVERIFY2(!commandLine.contains(unsafe), commandLine.constData());
        const QFileInfo settings(dataDir() + "/settings");
        QVERIFY(settings.exists());
        // Keeps only the group and other bits, which must all be clear: mode 0600 passes, while
        // 0640 leaves ReadGroup and fails.
        QCOMPARE(settings.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                           | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        QByteArray refreshToken;
        const QByteArray token = signIn("admin@example.com", &refreshToken);
        QVERIFY(!token.isEmpty());
        const TestHttp::Reply inserted = call("POST", "/rest/v1/posts", token,
                                              {{"slug", "kept-across-restarts"}, {"title", "Kept across restarts"},
                                               {"website_id", 1}, {"author_id", 1}});
        QCOMPARE(inserted.status, 201);
        const TestHttp::Reply edited = call("PATCH", "/rest/v1/posts?id=eq.1", token, {{"title", "Edited sample"}});
        QCOMPARE(edited.status, 204);
        // Copied because start() clears m_url and reads it anew.
        const QString firstUrl = m_url;

        stop();
        start();
        if (QTest::currentTestFailed())
            return;
        // The same address, where the app looks for its stored session, and
        // the token signed before the restart still verifies.
        QCOMPARE(m_url, firstUrl);
        QCOMPARE(posts(token, "slug=eq.kept-across-restarts").size(), 1);
        QCOMPARE(posts(token, "id=eq.1").at(0)["title"].toString(), "Edited sample");
        // Sent without the access token, so the stored session alone has to answer for the refresh
        // token.
        const TestHttp::Reply refreshed = call("POST", "/auth/v1/token?grant_type=refresh_token", {},
                                               {{"refresh_token", QString::fromUtf8(refreshToken)}});
        QCOMPARE(refreshed.status, 200);

        stop();
        start({"--fresh"});
        if (QTest::currentTestFailed())
            return;
        // Everything but the address starts over: the old token is refused.
        QCOMPARE(m_url, firstUrl);
        QCOMPARE(call("GET", "/rest/v1/posts?select=id", token).status, 401);
        // The old token is refused by now, so reading the posts takes a new sign-in. The two
        // checks after it cover both kinds of write: the inserted post is gone and the edited one
        // has its sample title back.
        const QByteArray again = signIn("admin@example.com");
        QVERIFY(!again.isEmpty());
        QCOMPARE(posts(again, "slug=eq.kept-across-restarts").size(), 0);
        QCOMPARE(posts(again, "id=eq.1").at(0)["title"].toString(), "Our first loaf");
    }
};

QTEST_GUILESS_MAIN(KeptDataTest)
#include "tst_keptdata.moc"
