#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// A strict reader of UTF-8 JSON text, for reading list answers without building
// a QJsonDocument first. It reads only the text it is sure QJsonDocument reads
// the same way, to the same values; on anything else (invalid UTF-8, lone
// surrogates, odd whitespace or number forms, numbers QJsonDocument may refuse,
// deep nesting) it answers false, and the caller reads the text with
// QJsonDocument instead. It never answers true for text QJsonDocument refuses.
namespace JsonReader {

struct Value
{
    enum Kind : quint8 { Null, False, True, Integer, Number, String, Object, Array };

    Kind kind = Null;
    // A string without escapes, and one of ASCII characters only.
    bool plain = true;
    bool ascii = true;
    // The value's text; for a string, between its quotes.
    const char *begin = nullptr;
    const char *end = nullptr;
    union {
        qint64 integer = 0; // an Integer: a literal without fraction or exponent within 64 bits
        double number;      // a Number: any other literal
    };

    QByteArrayView text() const { return QByteArrayView(begin, end); }
};

// The whitespace QJsonDocument skips: space, tab, line feed, return.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The text of a String value.
QString stringOf(const Value &value);

class Reader
{
public:
    Reader(const char *begin, const char *end) : m_at(begin), m_end(end) {}

    bool atEnd() const { return m_at == m_end; }
    const char *position() const { return m_at; }
    void skipSpace();
    // Skips whitespace, then takes `c` when it is next.
    bool take(char c);
    // Reads one value; an object or array is checked whole and skipped.
    bool value(Value &out);
    // Reads an object's key and the colon after it.
    bool key(Value &out);

private:
    bool string(Value &out);
    bool number(Value &out);
    bool literal(const char *word, qsizetype size);
    bool skipNested(char open, int depth);
    bool nestedValue(int depth);

    const char *m_at;
    const char *m_end;
};

} // namespace JsonReader
