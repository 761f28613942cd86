// larkspindle-devbackend: the local stand-in for the hosted backend.
// Started by devbackend/scripts/start, which also runs PostgreSQL.

#include "Gateway.h"
#include "platform/MemoryReuse.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {

// Takes a secret from the environment and removes it there, so that
// nothing started later inherits it.
QByteArray takeSecret(const char *name)
{
    // qgetenv hands back its own copy, so the value outlives the removal on the next line. A
    // variable that is not set reads as an empty array.
    const QByteArray value = qgetenv(name);
    qunsetenv(name);
    return value;
}

// Wraps a value for a PostgreSQL connection string: single quotes around it and a backslash before
// each quote or backslash inside. Without this, a space or quote in a password would end the value
// early and the rest would be read as further keywords. For example, a'b\c becomes 'a\'b\\c', and
// an empty value becomes ''.
QByteArray quoteConnValue(const QByteArray &value)
{
    QByteArray out = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

int main(int argc, char **argv)
{
    // Without this, each large answer is copied onto pages never touched, one
    // fault into the kernel per page: tens of milliseconds for a list of a few
    // megabytes, more than the copying itself.
    MemoryReuse::keepFreedBlocks();

    // Signals are taken by one thread below; block them before any other thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask from the thread that creates them. A stop signal therefore stays
    // pending until sigwait takes it, even one that arrives during startup, instead of ending the
    // process by its default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Local backend for Larkspindle: REST, auth and storage over PostgreSQL.\n"
                                     "Secrets come from the environment: LARKSPINDLE_DEVBACKEND_JWT_SECRET, "
                                     "LARKSPINDLE_DEVBACKEND_DB_PASSWORD and LARKSPINDLE_DEVBACKEND_ADMIN_PASSWORD.");
    parser.addHelpOption();
    const QCommandLineOption dbPort("db-port", "PostgreSQL port on 127.0.0.1.", "port");
    const QCommandLineOption dbName("db-name", "Database name.", "name", "larkspindle");
    const QCommandLineOption adminUser("admin-user", "Database role for auth and maintenance.", "role", "postgres");
    const QCommandLineOption port("port", "Port to listen on (0: any free port).", "port", "0");
    const QCommandLineOption storage("storage", "Directory of stored files.", "dir");
    const QCommandLineOption seed("seed", "Seed SQL file (for the test-mode reset).", "file");
    const QCommandLineOption envFile("env-file", "Write the backend URL and keys here once listening.", "file");
    const QCommandLineOption testMode("test-mode", "Keep codes in a mailbox and serve the test endpoints.");
    parser.addOptions({dbPort, dbName, adminUser, port, storage, seed, envFile, testMode});
    // On --help or a parse error this prints and exits by itself, so the code below sees only
    // options that parsed.
    parser.process(app);
    if (!parser.isSet(dbPort) || !parser.isSet(storage) || !parser.isSet(seed)) {
        std::fprintf(stderr, "larkspindle-devbackend: --db-port, --storage and --seed are required\n");
        return 2;
    }

    const QByteArray jwtSecret = takeSecret("LARKSPINDLE_DEVBACKEND_JWT_SECRET");
    const QByteArray restPassword = takeSecret("LARKSPINDLE_DEVBACKEND_DB_PASSWORD");
    const QByteArray adminPassword = takeSecret("LARKSPINDLE_DEVBACKEND_ADMIN_PASSWORD");
    // A secret that was not set has size 0 and ends here too.
    if (jwtSecret.size() < 32) {
        std::fprintf(stderr, "larkspindle-devbackend: LARKSPINDLE_DEVBACKEND_JWT_SECRET must hold at least 32 characters\n");
        return 2;
    }
    const QByteArray common = "host=127.0.0.1 port=" + quoteConnValue(parser.value(dbPort).toUtf8())
                              + " dbname=" + quoteConnValue(parser.value(dbName).toUtf8())
                              + " application_name=larkspindle-devbackend";

    Gateway::Options options;
    options.restConnInfo = common + " user=authenticator password=" + quoteConnValue(restPassword);
    options.adminConnInfo = common + " user=" + quoteConnValue(parser.value(adminUser).toUtf8())
                            + " password=" + quoteConnValue(adminPassword);
    options.jwtSecret = jwtSecret;
    options.storageDir = parser.value(storage).toStdString();
    options.seedFile = parser.value(seed).toStdString();
    options.envFile = parser.value(envFile).toStdString();
    options.port = parser.value(port).toInt();
    options.testMode = parser.isSet(testMode);

    try {
        Gateway gateway(options);
        // Takes one signal, tells the gateway to stop and ends. The signal set is captured by
        // value, so the thread waits on its own copy.
        std::thread signalWaiter([&gateway, stopSignals] {
            int received = 0;
            sigwait(&stopSignals, &received);
            gateway.stop();
        });
        // run() may return without any signal having come, and a join would then wait for ever.
        // Destroying the thread object while still joinable would call std::terminate.
        signalWaiter.detach();
        return gateway.run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "larkspindle-devbackend: %s\n", e.what());
        return 1;
    }
}
