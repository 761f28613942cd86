#pragma once

#include <QTextEdit>

// The plain Markdown editor of the "Source" mode: monospaced, without scrolling
// of its own; it grows with its text (at least 150 pixels) so the form scrolls instead.
class MarkdownSourceEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit MarkdownSourceEditor(QWidget *parent = nullptr);

    // Replaces the text unless it is already shown, so the cursor stays put.
    void showText(const QString &text);

    static constexpr int minimumEditorHeight = 150;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateHeight();
};
