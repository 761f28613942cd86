#include "components/editor/RichTextEditorLibrary.h"

#include "components/editor/RichTextEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcessEnvironment>

#include <algorithm>
#include <optional>

#include <unistd.h>

// Set by the build for this file: the library's file name, its place relative
// to the installed program, and where the build put it.
#ifndef LARKSPINDLE_EDITOR_LIBRARY_NAME
#error "LARKSPINDLE_EDITOR_LIBRARY_NAME is not defined"
#endif

namespace {

// Qt WebEngine needs shared OpenGL contexts requested before the application
// exists, and its library comes only with the first editor. So every program
// with the Markdown field asks for them as it loads, as the web engine's own
// start-up did while the program linked it.
void requestSharedOpenGLContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(requestSharedOpenGLContexts)

// Set as the program loads, when it runs as root: said once the engine is about to start.
bool sandboxTurnedOffForRoot = false;

// The program's arguments before the application object exists to give them.
QStringList commandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &argument : file.readAll().split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    return arguments;
}

// Before any thread runs, so setting the environment races with no reader.
void turnOffSandboxForRoot()
{
    if (!RichTextEditorLibrary::needsSandboxTurnedOff(geteuid() == 0, QProcessEnvironment::systemEnvironment(),
                                                      commandLine()))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    sandboxTurnedOffForRoot = true;
}
Q_CONSTRUCTOR_FUNCTION(turnOffSandboxForRoot)

struct Library
{
    std::optional<QStringList> candidates;
    bool tried = false;
    RichTextEditorPlugin *plugin = nullptr;
    QString errorString;
};

Library &library()
{
    static Library state;
    return state;
}

} // namespace

QStringList RichTextEditorLibrary::candidates()
{
    if (library().candidates)
        return *library().candidates;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(LARKSPINDLE_EDITOR_LIBRARY_NAME);
    return {programDir.filePath(name),
            QDir::cleanPath(programDir.filePath(QStringLiteral(LARKSPINDLE_EDITOR_LIBRARY_INSTALL_DIR) + u'/' + name)),
            QStringLiteral(LARKSPINDLE_EDITOR_LIBRARY_BUILD_PATH)};
}

void RichTextEditorLibrary::setCandidates(const QStringList &files)
{
    library().candidates = files;
}

RichTextEditorPlugin *RichTextEditorLibrary::plugin()
{
    Library &state = library();
    if (state.tried)
        return state.plugin;
    state.tried = true;
    if (sandboxTurnedOffForRoot)
        qInfo("larkspindle: running as root, so the rich editor's web engine runs without its sandbox; "
              "the editor page loads only its own files");
    QStringList failures;
    for (const QString &file : candidates()) {
        if (!QFileInfo::exists(file))
            continue;
        // The loader stays alive so the library is never unloaded.
        static QPluginLoader loader;
        loader.setFileName(file);
        state.plugin = qobject_cast<RichTextEditorPlugin *>(loader.instance());
        if (state.plugin)
            return state.plugin;
        failures << loader.errorString();
        loader.unload();
    }
    state.errorString = failures.isEmpty()
                            ? QStringLiteral("%1 was not found in %2")
                                  .arg(QStringLiteral(LARKSPINDLE_EDITOR_LIBRARY_NAME), candidates().join(QStringLiteral(", ")))
                            : failures.join(QStringLiteral("; "));
    qWarning("larkspindle: the rich editor is not available: %s", qUtf8Printable(state.errorString));
    return nullptr;
}

bool RichTextEditorLibrary::needsSandboxTurnedOff(bool runsAsRoot, const QProcessEnvironment &environment,
                                                  const QStringList &arguments)
{
    if (!runsAsRoot || environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return false;
    const auto turnsOff = [](const QStringList &flags) {
        return std::any_of(flags.begin(), flags.end(), [](const QString &flag) {
            return flag == QLatin1String("--no-sandbox") || flag.startsWith(QLatin1String("--no-sandbox="));
        });
    };
    // Only what follows --webEngineArgs is sure to reach the engine.
    const qsizetype engineArguments = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    return !turnsOff(environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).split(u' ', Qt::SkipEmptyParts))
           && (engineArguments < 0 || !turnsOff(arguments.mid(engineArguments + 1)));
}

QString RichTextEditorLibrary::errorString()
{
    return library().errorString;
}
