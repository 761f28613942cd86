// Time from process start to the first screen painted: the sign-in screen when
// no session is stored, the website selector when one is. Each launch is a new
// process (this program started again with --launch), timed from just before
// the process is started to the first paint of the screen. It also checks that
// no web-engine process has started by then, and that the web engine's
// libraries are not even mapped.
//
// The anchor is a bare Qt Widgets program (bench_bare_window: a QMainWindow with
// a QLabel) started and timed the same way, in turns with the application (in
// an order drawn at random each round), so the ratio of the two medians is
// measured side by side on every run.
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
#include <QRandomGenerator>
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

// Whether this process has mapped a library of the web engine or of Qt Quick/QML.
bool webEngineLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libQt6WebEngine") || text.contains("libQt6Quick") || text.contains("libQt6Qml");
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

// The launched application: prints "<monotonic µs at first paint> <web engine loaded or running 0|1>".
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
                const bool webEngine = webEngineLibraryMapped() || webEngineProcessRunning();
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

// Launches the program once; the milliseconds from the start to its first paint, or nothing.
std::optional<double> launchOnce(const QString &program, const QStringList &arguments, const QByteArray &storedSession,
                                 bool *webEngineSeen)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!storedSession.isEmpty())
        environment.insert(QStringLiteral("BENCH_STORED_SESSION"), QString::fromLatin1(storedSession.toBase64()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 startedAt = monotonicMicroseconds();
    process.start(program, arguments);
    process.waitForFinished(60000);
    // The application prints its own debug lines; the figures are the last line.
    const QByteArray output = process.readAllStandardOutput().trimmed();
    const QList<QByteArray> answer = output.mid(output.lastIndexOf('\n') + 1).split(' ');
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || answer.size() != 2) {
        std::fprintf(stderr, "launch of %s failed (exit code %d): %s\n", qPrintable(program), process.exitCode(),
                     output.constData());
        return std::nullopt;
    }
    *webEngineSeen = *webEngineSeen || answer.at(1) == "1";
    return (answer.at(0).toLongLong() - startedAt) / 1000.0;
}

// The application to one screen and the bare window, launched in turns.
std::pair<Figures, Figures> measure(const QString &program, const QString &screenClass,
                                    const QByteArray &storedSession, int rounds)
{
    const QString bareWindow = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_bare_window"));
    Figures application;
    Figures anchor;
    const auto launchApplication = [&] {
        if (const auto ms = launchOnce(program, {QStringLiteral("--launch"), screenClass}, storedSession,
                                       &application.webEngineSeen))
            application.milliseconds << *ms;
    };
    const auto launchAnchor = [&] {
        if (const auto ms = launchOnce(bareWindow, {}, {}, &anchor.webEngineSeen))
            anchor.milliseconds << *ms;
    };
    // Which of the two goes first is drawn anew each round: some machines
    // alternate a quick launch and a slow one, and a fixed order would then
    // give all the quick ones to the same program.
    for (int i = 0; i < rounds; ++i) {
        if (QRandomGenerator::global()->bounded(2) == 0) {
            launchApplication();
            launchAnchor();
        } else {
            launchAnchor();
            launchApplication();
        }
    }
    std::sort(application.milliseconds.begin(), application.milliseconds.end());
    std::sort(anchor.milliseconds.begin(), anchor.milliseconds.end());
    return {application, anchor};
}

double median(const QList<double> &sorted)
{
    return sorted.at(sorted.size() / 2);
}

void report(const char *what, const std::pair<Figures, Figures> &figures)
{
    const auto &[application, anchor] = figures;
    if (application.milliseconds.isEmpty() || anchor.milliseconds.isEmpty()) {
        std::printf("%s: no successful launch\n", what);
        return;
    }
    // The lower quartiles too: on a machine whose cores run at different
    // speeds, they compare launches that both landed on quick ones.
    const auto lowerQuartile = [](const QList<double> &sorted) { return sorted.at(sorted.size() / 4); };
    std::printf("%s: %.2fx the bare window (goal <= 1.5x): median %.0f ms (min %.0f, max %.0f) against "
                "%.0f ms (min %.0f, max %.0f) over %lld launches; lower quartiles %.0f against %.0f ms, %.2fx; "
                "web engine loaded or running before it: %s\n",
                what, median(application.milliseconds) / median(anchor.milliseconds), median(application.milliseconds),
                application.milliseconds.first(), application.milliseconds.last(), median(anchor.milliseconds),
                anchor.milliseconds.first(), anchor.milliseconds.last(),
                static_cast<long long>(application.milliseconds.size()), lowerQuartile(application.milliseconds),
                lowerQuartile(anchor.milliseconds),
                lowerQuartile(application.milliseconds) / lowerQuartile(anchor.milliseconds),
                application.webEngineSeen ? "YES" : "no");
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
    const auto signedOut = measure(program, QStringLiteral("LoginView"), {}, rounds);
    const auto signedIn = measure(program, QStringLiteral("WebsiteSelectorView"), storedSession, rounds);
    report("no stored session, to the sign-in screen", signedOut);
    report("stored session, to the website selector", signedIn);
    const auto failed = [](const std::pair<Figures, Figures> &figures) {
        return figures.first.milliseconds.isEmpty() || figures.second.milliseconds.isEmpty()
               || figures.first.webEngineSeen;
    };
    return failed(signedOut) || failed(signedIn) ? 1 : 0;
}
