#pragma once

#include <QScrollArea>

class TipTapEditorController;

// The formatting buttons above the rich editor. Each sends its command to the
// page through the controller; the link button asks the field for the link alert.
class MarkdownFormattingToolbar : public QScrollArea
{
    Q_OBJECT
public:
    explicit MarkdownFormattingToolbar(TipTapEditorController *controller, QWidget *parent = nullptr);

signals:
    void linkRequested();
};
