// Time from process start to the first screen painted: the sign-in screen when
// no session is stored, the website selector when one is. Each launch is a new
// process (this program started again with --launch), timed from just before
// the process is started to the first paint of the screen. It also checks that
// no web-engine process has started by then.
//
// Run against a local backend in test mode (the stored session is checked with it):
//   devbackend/scripts/start --test-mode --dir /tmp/lb --env-file /tmp/lb.env &
//   QT_QPA_PLATFORM=offscreen build/release/bench/bench_startup /tmp/lb.env [ROUNDS]
//
// The session is kept in memory rather than in the keyring, so reading the
// keyring is not part of the figure.
#include "app/LarkspindleApp.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace {

qint64 monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Whether a child process of this one runs the web engine.
bool webEngineProcessRunning()
{
    const QString self = QString::number(getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...
        const int close = text.lastIndexOf(')');
        const int open = text.indexOf('(');
        if (close < 0 || open < 0)
            continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self.toLatin1() && text.mid(open + 1, close - open - 1).contains("WebEngine"))
            return true;
    }
    return false;
}

// The launched application: prints "<monotonic µs at first paint> <web engine running 0|1>".
int launch(int argc, char **argv, const QString &screenClass)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QApplication::setOrganizationName(QStringLiteral("Larkspindle"));

    std::optional<QByteArray> stored;
    if (qEnvironmentVariableIsSet("BENCH_STORED_SESSION"))
        stored = QByteArray::fromBase64(qgetenv("BENCH_STORED_SESSION"));
    BackendClient client(QUrl(DevBackend::url()), DevBackend::anonKey(),
                         std::make_unique<MemorySessionStore>(std::move(stored)));

    struct PaintWatcher : QObject
    {
        QString screenClass;
        bool done = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!done && event->type() == QEvent::Paint && watched->inherits(qPrintable(screenClass))) {
                done = true;
                const qint64 paintedAt = monotonicMicroseconds();
                const bool webEngine = webEngineProcessRunning();
                std::printf("%lld %d\n", static_cast<long long>(paintedAt), webEngine ? 1 : 0);
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } watcher;
    watcher.screenClass = screenClass;
    app.installEventFilter(&watcher);

    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    LarkspindleApp larkspindle(client, nullptr, &settings);
    larkspindle.openMainWindow();
    larkspindle.restoreWindows();
    QTimer::singleShot(30000, &app, [] {
        std::fprintf(stderr, "the screen was never painted\n");
        QCoreApplication::exit(1);
    });
    return app.exec();
}

struct Figures
{
    QList<double> milliseconds;
    bool webEngineSeen = false;
};

Figures measure(const QString &program, const QString &screenClass, const QByteArray &storedSession, int rounds)
{
    Figures figures;
    for (int i = 0; i < rounds; ++i) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!storedSession.isEmpty())
            environment.insert(QStringLiteral("BENCH_STORED_SESSION"), QString::fromLatin1(storedSession.toBase64()));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 startedAt = monotonicMicroseconds();
        process.start(program, {QStringLiteral("--launch"), screenClass});
        process.waitForFinished(60000);
        // The application prints its own debug lines; the figures are the last line.
        const QByteArray output = process.readAllStandardOutput().trimmed();
        const QList<QByteArray> answer = output.mid(output.lastIndexOf('\n') + 1).split(' ');
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || answer.size() != 2) {
            std::fprintf(stderr, "launch %d failed (exit code %d): %s\n", i + 1, process.exitCode(), output.constData());
            continue;
        }
        figures.milliseconds << (answer.at(0).toLongLong() - startedAt) / 1000.0;
        figures.webEngineSeen = figures.webEngineSeen || answer.at(1) == "1";
    }
    std::sort(figures.milliseconds.begin(), figures.milliseconds.end());
    return figures;
}

void report(const char *what, const Figures &figures)
{
    if (figures.milliseconds.isEmpty()) {
        std::printf("%s: no successful launch\n", what);
        return;
    }
    std::printf("%s: median %.0f ms, min %.0f ms, max %.0f ms over %lld launches (goal < 500); "
                "web-engine process before it: %s\n",
                what, figures.milliseconds.at(figures.milliseconds.size() / 2), figures.milliseconds.first(),
                figures.milliseconds.last(), static_cast<long long>(figures.milliseconds.size()),
                figures.webEngineSeen ? "YES" : "none");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--launch") == 0)
        return launch(argc, argv, QString::fromLatin1(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENV_FILE [ROUNDS] (of a local backend started with --test-mode)\n", argv[0]);
        return 2;
    }
    qputenv("LARKSPINDLE_DEVBACKEND_ENV", argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    QCoreApplication app(argc, argv);
    QByteArray storedSession;
    {
        auto memory = std::make_unique<MemorySessionStore>();
        MemorySessionStore *store = memory.get();
        BackendClient client(QUrl(DevBackend::url()), DevBackend::anonKey(), std::move(memory));
        const QString email = QStringLiteral("admin@example.com");
        DevBackend::reset(); // seed data back and the sign-in rate limit cleared
        awaitTask(client.auth().signInWithOtp(email));
        awaitTask(client.auth().verifyOtp(email, DevBackend::latestCode(email)));
        storedSession = store->contents().value_or(QByteArray());
    }
    if (storedSession.isEmpty()) {
        std::fprintf(stderr, "could not sign in to the local backend\n");
        return 1;
    }

    const QString program = QCoreApplication::applicationFilePath();
    const Figures signedOut = measure(program, QStringLiteral("LoginView"), {}, rounds);
    const Figures signedIn = measure(program, QStringLiteral("WebsiteSelectorView"), storedSession, rounds);
    report("no stored session, to the sign-in screen", signedOut);
    report("stored session, to the website selector", signedIn);
    return signedOut.milliseconds.isEmpty() || signedIn.milliseconds.isEmpty() || signedOut.webEngineSeen
                   || signedIn.webEngineSeen
               ? 1
               : 0;
}
