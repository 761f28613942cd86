/*
 * Turns a select list into a tree of items by recursive descent over one shared cursor, `m_pos`,
 * which only moves forward. `parse` starts the top list, `list` reads items between commas, and
 * `item` calls `list` again for the text inside parentheses, so call depth follows nesting depth.
 * A mismatch ends the parse through `fail`, which throws, so a caller gets a whole tree or none.
 */
#include "SelectParser.h"

#include "HttpError.h"

namespace {
bool isIdentifierChar(QChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

QList<SelectItem> SelectParser::parse(const QString &text)
{
    SelectParser parser(text);
    QList<SelectItem> items = parser.list(false);
    parser.skipSpaces();
    // `list` stops quietly at the first character it cannot use, such as a stray ")", so leftover
    // text has to be refused here.
    if (parser.m_pos != text.size())
        parser.fail("\",\" or end of input");
    return items;
}

void SelectParser::skipSpaces()
{
    while (m_pos < m_text.size() && m_text[m_pos].isSpace())
        ++m_pos;
}

void SelectParser::fail(const QString &expecting)
{
    const QString found = m_pos < m_text.size() ? QStringLiteral("\"%1\"").arg(m_text[m_pos]) : "end of input";
    throw HttpError::rest(400, "PGRST100",
                          QStringLiteral("\"failed to parse select parameter (%1)\" (line 1, column %2)")
                              .arg(m_text).arg(m_pos + 1),
                          QStringLiteral("unexpected %1 expecting %2").arg(found, expecting));
}

QString SelectParser::identifier(const char *expecting)
{
    skipSpaces();
    const int start = m_pos;
    while (m_pos < m_text.size() && isIdentifierChar(m_text[m_pos]))
        ++m_pos;
    if (m_pos == start)
        fail(QString::fromLatin1(expecting));
    return m_text.mid(start, m_pos - start);
}

QList<SelectItem> SelectParser::list(bool nested)
{
    QList<SelectItem> items;
    skipSpaces();
    // Only a nested list may be empty. At the top level, empty text goes on to `identifier` and
    // fails, as does a trailing comma.
    if (nested && m_pos < m_text.size() && m_text[m_pos] == ')')
        return items;  // `table()` embeds the row with no columns
    for (;;) {
        items.append(item());
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == ',') {
            ++m_pos;
            continue;
        }
        return items;
    }
}

SelectItem SelectParser::item()
{
    skipSpaces();
    SelectItem result;
    if (m_pos < m_text.size() && m_text[m_pos] == '*') {
        ++m_pos;
        result.kind = SelectItem::Kind::Star;
        return result;
    }
    QString first = identifier("a column name, \"*\" or an embedded resource");
    skipSpaces();
    // One colon marks an alias. In `a::b` the colons are left unread, so `a` becomes a column and
    // the caller fails on the ":".
    if (m_pos < m_text.size() && m_text[m_pos] == ':' && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == ':')) {
        ++m_pos;
        result.alias = first;
        first = identifier("a column name or an embedded resource after the alias");
        skipSpaces();
    }
    result.name = first;
    if (m_pos < m_text.size() && m_text[m_pos] == '!') {
        ++m_pos;
        result.hint = identifier("a foreign key or column name after \"!\"");
        skipSpaces();
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '(') {
        ++m_pos;
        result.kind = SelectItem::Kind::Embed;
        result.children = list(true);
        skipSpaces();
        if (m_pos >= m_text.size() || m_text[m_pos] != ')')
            fail("\",\" or \")\"");
        ++m_pos;
        return result;
    }
    // A hint picks the relation of an embed, so `a!b` without parentheses is an error.
    if (!result.hint.isEmpty())
        fail("\"(\" after the embedding hint");
    result.kind = SelectItem::Kind::Column;
    return result;
}
