/*
 * Creates the editor views, which register themselves with the controller while being constructed.
 */
#include "components/editor/webengine/TipTapEditorPlugin.h"

#include "components/editor/webengine/TipTapWebView.h"

RichTextEditor *TipTapEditorPlugin::createEditor(TipTapEditorController *controller, QWidget *parent)
{
    return new TipTapWebView(controller, parent);
}
