#include "components/editor/MarkdownSourceEditor.h"

#include "components/editor/CaretInView.h"
#include "components/editor/FocusKeys.h"
#include "components/widgets/ExactPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

MarkdownSourceEditor::MarkdownSourceEditor(QWidget *parent)
    : QTextEdit(parent)
    , m_exactText(new ExactPlainText(document()))
{
    setObjectName(QStringLiteral("markdownSourceEditor"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document()->setDocumentMargin(12);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownSourceEditor::updateHeight);
    updateHeight();
}

void MarkdownSourceEditor::showText(const QString &text)
{
    if (m_exactText->text() != text)
        m_exactText->show(text);
}

QString MarkdownSourceEditor::text() const
{
    return m_exactText->text();
}

void MarkdownSourceEditor::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateHeight();
}

void MarkdownSourceEditor::updateHeight()
{
    document()->setTextWidth(viewport()->width());
    const int contentHeight = qCeil(document()->size().height()) + frameWidth() * 2;
    const int height = qMax(minimumEditorHeight, contentHeight);
    if (height != this->height())
        setFixedHeight(height);
    verticalScrollBar()->setValue(0);
}

// The editor's own page is the whole text: PageUp and PageDown move the caret
// by what the form around it shows instead, and the form moves as far, so
// the caret keeps its place on the screen.
void MarkdownSourceEditor::keyPressEvent(QKeyEvent *event)
{
    // Tab types a tab; Ctrl+Tab and Ctrl+Shift+Tab leave, editable or not.
    if (const std::optional<bool> forward = FocusKeys::step(event)) {
        QAbstractScrollArea::focusNextPrevChild(*forward);
        event->accept();
        return;
    }
    const bool down = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    const bool up =
        event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
    const int step = CaretInView::pageStep(this);
    if ((!down && !up) || step <= 0) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (!isReadOnly() || textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard)) {
        moveCaretBy(down ? step : -step,
                    event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage));
        // The form goes no further than the text's end (its start, going up).
        CaretInView::scrollFormByPage(this, down, true);
        // A caret that could not go as far as the form (at the text's start
        // or end) stays in view.
        CaretInView::bringIntoView(this, cursorRect());
    } else {
        // A read-only text has no caret to move: the form scrolls a page.
        CaretInView::scrollFormByPage(this, down);
    }
    event->accept();
}

void MarkdownSourceEditor::moveCaretBy(int step, bool extend)
{
    QTextCursor cursor = textCursor();
    const QRect caret = cursorRect(cursor);
    const int y = caret.center().y() + step;
    const QTextCursor::MoveMode mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    if (y >= viewport()->height())
        cursor.movePosition(QTextCursor::End, mode);
    else if (y < 0)
        cursor.movePosition(QTextCursor::Start, mode);
    else
        cursor.setPosition(cursorForPosition(QPoint(caret.x(), y)).position(), mode);
    setTextCursor(cursor);
}
