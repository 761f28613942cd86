/*
 * Checks and reads JSON text in place, moving m_at towards m_end, and answers false for whatever
 * it does not accept. Strings, objects and arrays come back as ranges of the input bytes, so the
 * input must outlive the Values that point into it. Nested contents are only checked and skipped.
 * stringOf() builds the text later and repeats none of the checks, so it may be given only a Value
 * that string() accepted. After a false answer m_at may stand midway and the Value may be half
 * filled, so neither is fit for further use.
 */
#include "backend/JsonReader.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace JsonReader {

namespace {

// Deeper values are left to QJsonDocument, which has its own limit.
constexpr int deepest = 64;
// Longer number literals are left to QJsonDocument too.
constexpr qsizetype longestNumber = 40;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at `at` as a code unit, or -1.
int hexUnit(const char *at, const char *end)
{
    if (end - at < 4)
        return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(at[i]);
        if (digit < 0)
            return -1;
        // For the digits 00e9 the unit goes 0, 0, 14, 233, which is U+00E9.
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code points some decoders refuse; such text is left to QJsonDocument.
bool isNonCharacter(char32_t point)
{
    // The mask looks at the low 16 bits only, so it catches the last two code points of each
    // plane: U+FFFE and U+FFFF as well as U+1FFFE and U+1FFFF.
    return (point & 0xFFFE) == 0xFFFE || (point >= 0xFDD0 && point <= 0xFDEF);
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Checks the escape at `at` (a backslash) and steps past it.
bool escape(const char *&at, const char *end)
{
    if (end - at < 2)
        return false;
    switch (at[1]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        at += 2;
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    // A low surrogate is valid only as the second half of a pair, so one that comes first is
    // refused.
    const int unit = hexUnit(at + 2, end);
    if (unit < 0 || isLowSurrogate(unit))
        return false;
    if (!isHighSurrogate(unit)) {
        if (isNonCharacter(char32_t(unit)))
            return false;
        at += 6;
        return true;
    }
    if (end - at < 12 || at[6] != '\\' || at[7] != 'u')
        return false;
    const int low = hexUnit(at + 8, end);
    // This also refuses bad hex digits, since hexUnit() then gives -1.
    if (!isLowSurrogate(low))
        return false;
    if (isNonCharacter(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00)))
        return false;
    at += 12;
    return true;
}

// Checks the UTF-8 sequence at `at` (a byte from 0x80) and steps past it:
// no overlong forms, no surrogates, nothing past U+10FFFF.
bool utf8(const char *&at, const char *end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    const qsizetype left = end - at;
    const unsigned char lead = bytes[0];
    // Lead bytes 0x80 to 0xBF are stray continuation bytes, and 0xC0 and 0xC1 could only start
    // overlong forms of ASCII; they match no branch and reach the final return.
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !isContinuation(bytes[1]))
            return false;
        at += 2;
        return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(bytes[1]) || !isContinuation(bytes[2]))
            return false;
        // After 0xE0 a second byte below 0xA0 would encode a point under U+0800, an overlong form;
        // after 0xED one above 0x9F would encode a surrogate.
        if ((lead == 0xE0 && bytes[1] < 0xA0) || (lead == 0xED && bytes[1] > 0x9F))
            return false;
        // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
        const char32_t point = char32_t(lead & 0x0F) << 12 | char32_t(bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
        if (isNonCharacter(point))
            return false;
        at += 3;
        return true;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(bytes[1]) || !isContinuation(bytes[2]) || !isContinuation(bytes[3]))
            return false;
        // After 0xF0 a second byte below 0x90 would be overlong (under U+10000); after 0xF4 one
        // above 0x8F would pass U+10FFFF.
        if ((lead == 0xF0 && bytes[1] < 0x90) || (lead == 0xF4 && bytes[1] > 0x8F))
            return false;
        const char32_t point = char32_t(lead & 0x07) << 18 | char32_t(bytes[1] & 0x3F) << 12
            | char32_t(bytes[2] & 0x3F) << 6 | (bytes[3] & 0x3F);
        if (isNonCharacter(point))
            return false;
        at += 4;
        return true;
    }
    return false;
}

// A byte that ends a run of plain ASCII text in a string.
bool isSpecial(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

// The first special byte from `at`, or `end`.
const char *nextSpecial(const char *at, const char *end)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Bytes from 0x80 are negative: the signed compare catches them with the control characters.
    const __m128i space = _mm_set1_epi8(0x20);
    // Blocks are loaded only while 16 bytes remain, so nothing past `end` is read; the byte loop
    // below handles the rest.
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(special);
        // Bit i of the mask stands for byte i, so the lowest set bit is the first special byte:
        // with a quote at offset 3 the result is at + 3.
        if (mask != 0)
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (at < end && !isSpecial(static_cast<unsigned char>(*at)))
        ++at;
    return at;
}

} // namespace

QString stringOf(const Value &value)
{
    const qsizetype size = value.end - value.begin;
    // Without escapes and with ASCII only, each byte is one character and can be copied straight
    // over.
    if (value.plain && value.ascii)
        return QString::fromLatin1(value.begin, size);

    // The text was checked when read: every escape and sequence here is whole and valid.
    // No character takes more UTF-16 units than it takes bytes.
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const first = out;
    const auto *at = reinterpret_cast<const unsigned char *>(value.begin);
    const auto *end = reinterpret_cast<const unsigned char *>(value.end);
    while (at < end) {
        const unsigned char c = *at;
        if (c < 0x80 && c != '\\') {
            *out++ = c;
            ++at;
        } else if (c == '\\') {
            switch (at[1]) {
            case 'b': *out++ = u'\b'; break;
            case 'f': *out++ = u'\f'; break;
            case 'n': *out++ = u'\n'; break;
            case 'r': *out++ = u'\r'; break;
            case 't': *out++ = u'\t'; break;
            case 'u': {
                const char *units = reinterpret_cast<const char *>(at) + 2;
                *out++ = char16_t(hexUnit(units, value.end));
                if (isHighSurrogate(out[-1])) {
                    *out++ = char16_t(hexUnit(units + 6, value.end));
                    // The second escape of a pair takes 6 bytes more. With the 4 digits and the 2
                    // bytes of backslash and letter added below, a pair moves on 12 bytes and a
                    // single escape 6.
                    at += 6;
                }
                at += 4;
                break;
            }
            // Quote, backslash and slash stand for themselves.
            default: *out++ = at[1]; break;
            }
            at += 2;
        } else {
            char32_t point;
            if (c < 0xE0) {
                point = char32_t(c & 0x1F) << 6 | (at[1] & 0x3F);
                at += 2;
            } else if (c < 0xF0) {
                point = char32_t(c & 0x0F) << 12 | char32_t(at[1] & 0x3F) << 6 | (at[2] & 0x3F);
                at += 3;
            } else {
                point = char32_t(c & 0x07) << 18 | char32_t(at[1] & 0x3F) << 12 | char32_t(at[2] & 0x3F) << 6
                    | (at[3] & 0x3F);
                at += 4;
            }
            // Points past U+FFFF need two units: U+1F600 less 0x10000 is 0xF600, whose upper bits
            // give 0xD83D and lower ten bits 0xDE00.
            if (point >= 0x10000) {
                *out++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
            } else {
                *out++ = char16_t(point);
            }
        }
    }
    // The buffer was sized in bytes, so escapes and multi-byte sequences leave unused units at its
    // end.
    text.truncate(out - first);
    return text;
}

void Reader::skipSpace()
{
    while (m_at < m_end && isSpace(*m_at))
        ++m_at;
}

bool Reader::take(char c)
{
    // The space stays skipped even when `c` is not found, so a caller can try one character and
    // then another.
    skipSpace();
    if (m_at < m_end && *m_at == c) {
        ++m_at;
        return true;
    }
    return false;
}

bool Reader::string(Value &out)
{
    out.kind = Value::String;
    out.plain = true;
    out.ascii = true;
    // Both callers have already seen the opening quote at m_at, so it is stepped over unchecked.
    const char *at = m_at + 1;
    out.begin = at;
    for (;;) {
        at = nextSpecial(at, m_end);
        if (at >= m_end)
            return false;
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '"')
            break;
        if (c == '\\') {
            out.plain = false;
            // escape() and utf8() move `at` past what they accept, so an escaped quote does not
            // end the string.
            if (!escape(at, m_end))
                return false;
        } else if (c < 0x20) {
            return false;
        } else {
            out.ascii = false;
            if (!utf8(at, m_end))
                return false;
        }
    }
    out.end = at;
    m_at = at + 1;
    return true;
}

bool Reader::number(Value &out)
{
    const char *at = m_at;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    const char *digits = at;
    // A leading zero stands alone: for 012 the number ends after the 0, and inside an array or
    // object the leftover 1 then fails the search for a comma or closing bracket.
    if (at < m_end && *at == '0') {
        ++at;
    } else {
        if (at >= m_end || !isDigit(*at))
            return false;
        while (at < m_end && isDigit(*at))
            ++at;
    }
    const char *digitsEnd = at;
    bool whole = true;
    // Notes a non-zero digit before the exponent, to tell a true zero such as 0.0 from a tiny
    // value that was rounded to zero.
    bool nonZero = false;
    for (const char *d = digits; d < digitsEnd; ++d)
        nonZero |= *d != '0';
    if (at < m_end && *at == '.') {
        whole = false;
        ++at;
        if (at >= m_end || !isDigit(*at))
            return false;
        for (; at < m_end && isDigit(*at); ++at)
            nonZero |= *at != '0';
    }
    if (at < m_end && (*at == 'e' || *at == 'E')) {
        whole = false;
        ++at;
        if (at < m_end && (*at == '+' || *at == '-'))
            ++at;
        if (at >= m_end || !isDigit(*at))
            return false;
        while (at < m_end && isDigit(*at))
            ++at;
    }
    if (at - m_at > longestNumber)
        return false;
    out.begin = m_at;
    out.end = at;

    // Nineteen digits stay below 2^64, so the sum cannot overflow. Whole numbers that are longer
    // or beyond the limit go on to be read as doubles.
    if (whole && digitsEnd - digits <= 19) {
        quint64 magnitude = 0;
        for (const char *d = digits; d < digitsEnd; ++d)
            magnitude = magnitude * 10 + quint64(*d - '0');
        // The negative range reaches one further: -9223372036854775808 fits, while
        // 9223372036854775808 does not.
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        if (magnitude <= limit) {
            out.kind = Value::Integer;
            // Negating while still unsigned avoids signed overflow for the lowest value.
            out.integer = negative ? qint64(0 - magnitude) : qint64(magnitude);
            m_at = at;
            return true;
        }
    }
    // Only values QJsonDocument surely reads alike: finite, neither rounded to
    // zero nor subnormal.
    double number = 0;
    const std::from_chars_result read = std::from_chars(m_at, at, number);
    if (read.ec != std::errc() || read.ptr != at || !std::isfinite(number))
        return false;
    if (std::fabs(number) < DBL_MIN && (number != 0 || nonZero))
        return false;
    out.kind = Value::Number;
    out.number = number;
    m_at = at;
    return true;
}

bool Reader::literal(const char *word, qsizetype size)
{
    if (m_end - m_at < size || std::memcmp(m_at, word, size_t(size)) != 0)
        return false;
    m_at += size;
    return true;
}

bool Reader::value(Value &out)
{
    skipSpace();
    if (m_at >= m_end)
        return false;
    switch (*m_at) {
    case '"':
        return string(out);
    case '{':
    case '[':
        out.kind = *m_at == '{' ? Value::Object : Value::Array;
        out.begin = m_at;
        // The outermost container counts as depth 1; the range kept in `out` includes both
        // brackets.
        if (!skipNested(*m_at, 1))
            return false;
        out.end = m_at;
        return true;
    case 't':
        out.kind = Value::True;
        return literal("true", 4);
    case 'f':
        out.kind = Value::False;
        return literal("false", 5);
    case 'n':
        out.kind = Value::Null;
        return literal("null", 4);
    default:
        return number(out);
    }
}

bool Reader::key(Value &out)
{
    skipSpace();
    // The order matters: string() relies on the quote having been seen, and taking the colon
    // leaves m_at ready for the member's value.
    return m_at < m_end && *m_at == '"' && string(out) && take(':');
}

bool Reader::nestedValue(int depth)
{
    skipSpace();
    // Containers must not go through value(), which would start the depth again at 1 and leave the
    // recursion unlimited.
    if (m_at < m_end && (*m_at == '{' || *m_at == '['))
        return skipNested(*m_at, depth + 1);
    Value scalar;
    return value(scalar);
}

bool Reader::skipNested(char open, int depth)
{
    if (depth > deepest)
        return false;
    const char close = open == '{' ? '}' : ']';
    ++m_at;
    // An empty container ends here, because the loop below demands at least one element.
    if (take(close))
        return true;
    do {
        Value key;
        if (open == '{' && !this->key(key))
            return false;
        // After a comma another element must follow, so [1,] fails here: the closing bracket is no
        // value.
        if (!nestedValue(depth))
            return false;
    } while (take(','));
    return take(close);
}

} // namespace JsonReader
