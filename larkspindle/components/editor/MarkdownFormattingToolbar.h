#pragma once

#include <QScrollArea>

class FlowLayout;
class TipTapEditorController;

// The formatting buttons above the rich editor. Each sends its command to the
// page through the controller; the link button asks the field for the link alert.
// Where the field is too narrow for one row, the buttons wrap onto more.
class MarkdownFormattingToolbar : public QScrollArea
{
    Q_OBJECT
public:
    explicit MarkdownFormattingToolbar(TipTapEditorController *controller, QWidget *parent = nullptr);

signals:
    void linkRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The buttons never scroll out of view: the wheel is left to the form.
    void wheelEvent(QWheelEvent *event) override;

private:
    void fitHeight();

    FlowLayout *m_layout;
};
