#pragma once

#include <QString>
#include <QStringList>

class QProcessEnvironment;
class RichTextEditorPlugin;

// The library that holds the rich editor and Qt WebEngine with it. It is loaded
// when the first editor is made rather than at start-up: mapping the web engine
// costs more than everything before the first screen together.
class RichTextEditorLibrary
{
public:
    // The editor library, loaded on the first call; null when it cannot be loaded.
    static RichTextEditorPlugin *plugin();
    // Why the library could not be loaded.
    static QString errorString();

    // The files tried in turn: beside the program, where it is installed, where it was built.
    static QStringList candidates();
    // Replaces the files tried; only before the first plugin() call.
    static void setCandidates(const QStringList &files);

    // Whether the web engine must be told to run without its sandbox: as root
    // it refuses to start with it and ends the program. Not when something
    // already turned it off: QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among
    // QTWEBENGINE_CHROMIUM_FLAGS or the arguments after --webEngineArgs. Every
    // program with the editor decides this as it loads, before the engine can
    // start; the editor page loads only its own bundled files and refuses navigation.
    static bool needsSandboxTurnedOff(bool runsAsRoot, const QProcessEnvironment &environment,
                                      const QStringList &arguments);
};
