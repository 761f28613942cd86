#include "app/LarkspindleApp.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "models/BackendConfig.h"
#include "platform/MemoryReuse.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    MemoryReuse::keepFreedBlocks();
    // Qt WebEngine needs a shared OpenGL context before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QApplication::setOrganizationName(QStringLiteral("Larkspindle"));

    // A misconfigured backend is reported once, plainly, before any window.
    try {
        backendProjectURL();
        backendAnonKey();
    } catch (const BackendError &error) {
        std::fprintf(stderr, "larkspindle: %s\n", qUtf8Printable(error.description()));
        return 1;
    }

    LarkspindleApp larkspindle(backendClient());
    larkspindle.openMainWindow();
    larkspindle.restoreWindows();
    const int status = app.exec();
    // A refresh or a keyring write still under way finishes first, briefly:
    // the token kept for the next start must be the one the server holds.
    backendClient().auth().finishPendingWork(std::chrono::seconds(3));
    return status;
}
