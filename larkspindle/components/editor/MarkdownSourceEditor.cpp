#include "components/editor/MarkdownSourceEditor.h"

#include "components/widgets/ExactPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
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
