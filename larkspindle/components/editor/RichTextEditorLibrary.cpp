#include "components/editor/RichTextEditorLibrary.h"

#include "components/editor/RichTextEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <optional>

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

QString RichTextEditorLibrary::errorString()
{
    return library().errorString;
}
