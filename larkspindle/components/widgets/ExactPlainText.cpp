#include "components/widgets/ExactPlainText.h"

#include <QScopedValueRollback>
#include <QTextDocument>

namespace {

// How many characters of the exact text stand for the document character at
// `index` of the exact text: a CRLF pair is one paragraph break in the document.
qsizetype unitLength(const QString &text, qsizetype index)
{
    if (text.at(index) == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n')
        return 2;
    return 1;
}

QString newlineOf(const QString &text)
{
    const qsizetype crlf = text.count(QStringLiteral("\r\n"));
    return crlf > 0 && crlf == text.count(u'\n') ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

} // namespace

ExactPlainText::ExactPlainText(QTextDocument *document)
    : QObject(document)
    , m_document(document)
    , m_raw(document->toRawText())
{
    m_text = document->toPlainText();
    // Each change is taken in on its own, so that two edits far apart leave
    // the text between them alone. Readers that run first catch up themselves.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_showing)
            catchUp();
    });
}

QString ExactPlainText::text() const
{
    if (!m_showing)
        catchUp();
    return m_text;
}

void ExactPlainText::show(const QString &text)
{
    // Listeners of the document's change signals read the new text already.
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_text = text;
    m_newline = newlineOf(text);
    m_document->setPlainText(text);
    m_raw = m_document->toRawText();
}

void ExactPlainText::catchUp() const
{
    const QString raw = m_document->toRawText();
    if (raw == m_raw)
        return;

    // The one changed stretch of the document, in document characters.
    const qsizetype oldSize = m_raw.size();
    const qsizetype newSize = raw.size();
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && m_raw.at(prefix) == raw.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && m_raw.at(oldSize - 1 - suffix) == raw.at(newSize - 1 - suffix))
        ++suffix;

    // The same stretch in the exact text. A document character stands for one
    // character of it, or for a CRLF pair.
    qsizetype start = 0;
    for (qsizetype i = 0; i < prefix && start < m_text.size(); ++i)
        start += unitLength(m_text, start);
    qsizetype end = m_text.size();
    for (qsizetype i = 0; i < suffix && end > start; ++i) {
        const bool pair = end >= 2 && m_text.at(end - 1) == u'\n' && m_text.at(end - 2) == u'\r';
        end -= pair ? 2 : 1;
    }

    QString inserted = raw.mid(prefix, newSize - prefix - suffix);
    QString written;
    written.reserve(inserted.size());
    for (QChar c : std::as_const(inserted)) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            written += m_newline;
        else
            written += c;
    }
    m_text = m_text.left(start) + written + m_text.mid(end);
    m_raw = raw;
}
