#pragma once

#include <QObject>
#include <QString>

class QTextDocument;

// Keeps the exact characters of a plain text shown in a text document.
// QTextDocument turns CRLF and lone CR into paragraph breaks and reads back
// U+00A0 as a space and U+2028/U+2029 as LF; this keeps the text as it was
// given and applies only the user's own changes to it, so a text that is shown
// and not edited reads back unchanged, and an edit leaves every character it
// did not touch as it was. Line breaks the user adds follow the text's own.
class ExactPlainText : public QObject
{
    Q_OBJECT
public:
    explicit ExactPlainText(QTextDocument *document);

    // Shows the text in the document.
    void show(const QString &text);
    QString text() const;

private:
    // Brings the text in step with the document's changes since the last call.
    void catchUp() const;

    QTextDocument *m_document;
    mutable QString m_text;
    // The document's raw text when m_text was last brought in step with it.
    mutable QString m_raw;
    QString m_newline = QStringLiteral("\n");
    bool m_showing = false;
};
