#pragma once

#include "components/editor/RichTextEditor.h"

#include <QObject>

// The entry of the editor library: RichTextEditorLibrary loads the library and
// makes every rich editor through this object.
class TipTapEditorPlugin : public QObject, public RichTextEditorPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RichTextEditorPlugin_iid)
    Q_INTERFACES(RichTextEditorPlugin)
public:
    RichTextEditor *createEditor(TipTapEditorController *controller, QWidget *parent) override;
};
