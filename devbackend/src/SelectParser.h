#pragma once

#include <QList>
#include <QString>

// The `select` parameter of the REST interface as a tree:
// `*`, `column`, `alias:column` and `alias:table!hint(...)` (nesting).
struct SelectItem
{
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    QString alias;  // empty: the name itself
    QString name;   // column or table
    QString hint;   // foreign key column or constraint name
    QList<SelectItem> children;

    QString key() const { return alias.isEmpty() ? name : alias; }
};

class SelectParser
{
public:
    // Throws HttpError 400 (PGRST100) on text that is not a select list.
    static QList<SelectItem> parse(const QString &text);

private:
    explicit SelectParser(const QString &text) : m_text(text) {}

    QList<SelectItem> list(bool nested);
    SelectItem item();
    QString identifier(const char *expecting);
    void skipSpaces();
    [[noreturn]] void fail(const QString &expecting);

    const QString &m_text;
    int m_pos = 0;
};
