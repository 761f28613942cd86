#pragma once

#include <QTextEdit>

class ExactPlainText;

// The plain Markdown editor of the "Source" mode: monospaced, without scrolling
// of its own; it grows with its text (at least 150 pixels) so the form scrolls instead.
class MarkdownSourceEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit MarkdownSourceEditor(QWidget *parent = nullptr);

    // Replaces the text unless it is already shown, so the cursor stays put.
    // Showing a text is not an edit: text() gives it back exactly.
    void showText(const QString &text);
    // The exact text: line endings, no-break spaces and line separators stay as shown.
    QString text() const;

    static constexpr int minimumEditorHeight = 150;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateHeight();
    // Moves the caret (with `extend`, the selection's end) by `step` pixels down or up.
    void moveCaretBy(int step, bool extend);

    ExactPlainText *m_exactText;
};
