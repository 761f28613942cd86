#pragma once

#include <QPlainTextEdit>

class ExactPlainText;

// A plain multi-line text field that grows downwards with its text, between a
// smallest and a largest number of lines, and scrolls beyond that.
class GrowingTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent = nullptr);

    // Replaces the text without moving the cursor when it is already the same.
    // Showing a text is not an edit: text() gives it back exactly.
    void showText(const QString &text);
    // The exact text: line endings, no-break spaces and line separators stay as shown.
    QString text() const;
    int visibleLines() const { return m_visibleLines; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    ExactPlainText *m_exactText;
    int m_minimumLines;
    int m_maximumLines;
    int m_visibleLines = 0;
};
