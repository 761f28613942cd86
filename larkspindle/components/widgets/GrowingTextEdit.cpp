/*
 * Keeps the field's fixed height in step with its wrapped line count. Text changes, document
 * layout changes and resizes all lead to fitHeight(), while text goes in and out through an
 * ExactPlainText set on the document.
 */
#include "components/widgets/GrowingTextEdit.h"

#include "components/widgets/ExactPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_exactText(new ExactPlainText(document()))
    , m_minimumLines(minimumLines)
    , m_maximumLines(maximumLines)
{
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::showText(const QString &text)
{
    if (m_exactText->text() != text)
        m_exactText->show(text);
}

QString GrowingTextEdit::text() const
{
    return m_exactText->text();
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

// Counts wrapped lines, not paragraphs, so a long sentence grows the field too.
void GrowingTextEdit::fitHeight()
{
    int lines = 0;
    // A block that is not laid out yet still counts as one line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // With limits of 2 and 6, one line gives 2, four give 4 and nine give 6.
    lines = qBound(m_minimumLines, lines, m_maximumLines);
    m_visibleLines = lines;
    const QMargins margins = contentsMargins();
    const int height = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + margins.top()
        + margins.bottom();
    // Setting the height resizes the field, which leads back here through resizeEvent(); an
    // unchanged height ends that round.
    if (height != this->height())
        setFixedHeight(height);
}
