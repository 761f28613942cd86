#pragma once

#include <QPointer>
#include <QScrollArea>

class FlowLayout;
class TipTapEditorController;

// The formatting buttons above the rich editor. Each sends its command to the
// page through the controller; the link button asks the field for the link alert.
// Where the field is too narrow for one row, the buttons wrap onto more.
// A button clicked leaves the keyboard in the editor, with its caret and
// selection, so typing goes on in the style the button set.
class MarkdownFormattingToolbar : public QScrollArea
{
    Q_OBJECT
public:
    explicit MarkdownFormattingToolbar(TipTapEditorController *controller, QWidget *parent = nullptr);

    // The rich editor the buttons act on, which keeps the keyboard.
    void setEditor(QWidget *editor);

signals:
    void linkRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The buttons never scroll out of view: the wheel is left to the form.
    void wheelEvent(QWheelEvent *event) override;

private:
    void fitHeight();
    // Gives the editor the keyboard where it does not have it already.
    void focusEditor();

    FlowLayout *m_layout;
    QPointer<QWidget> m_editor;
};
