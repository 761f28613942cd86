/*
 * Hands formatting and link commands to the live editor view.
 */
#include "components/editor/TipTapEditorController.h"

void TipTapEditorController::runCommand(const QString &script) const
{
    if (RichTextEditor *view = webView())
        view->runCommand(script);
}

void TipTapEditorController::setLink(const QString &url) const
{
    // keyedCommand() matches this exact call text to extract the address.
    runCommand(QStringLiteral("editorBridge.setLink(%1)").arg(scriptString(url)));
}
