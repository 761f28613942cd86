/*
 * Makes slugs from titles and checks slugs typed by hand, both on user-perceived characters rather
 * than UTF-16 units. A title is lower-cased, its spaces become hyphens, and the result is split
 * into characters that are kept or dropped whole. The check splits the slug the same way and stops
 * at the first character that is not lowercase, numeric or a hyphen. ICU supplies the case
 * mappings, character properties and break rules.
 */
#include "models/Slug.h"

#include "models/IcuText.h"

#include <QCoreApplication>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

enum class CaseMapping { Lower, Upper };

// Each code point on its own through its full mapping: no final-sigma context, no
// Turkish or Lithuanian rules (the root locale).
QString mapped(const QString &text, CaseMapping mapping)
{
    const icu::UnicodeString source = IcuText::view(text);
    icu::UnicodeString result;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 codePoint = source.char32At(i);
        // Mapping a string of one code point hides its neighbours from ICU, so a capital sigma at
        // a word's end becomes the ordinary small sigma, not the final one.
        icu::UnicodeString single(codePoint);
        if (mapping == CaseMapping::Lower)
            single.toLower(icu::Locale::getRoot());
        else
            single.toUpper(icu::Locale::getRoot());
        result.append(single);
        // Steps by the source's length, 1 or 2 units, since the mapped text may be longer: U+0130
        // lowers to "i" plus U+0307.
        i += U16_LENGTH(codePoint);
    }
    return IcuText::toQString(result);
}

// The text split into user-perceived characters.
QStringList graphemes(const QString &text)
{
    QStringList characters;
    const icu::UnicodeString icuText = IcuText::view(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without break rules every code point stands alone.
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair stays together; a high surrogate at the very end is taken alone.
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            characters.append(text.mid(i, length));
            i += length;
        }
        return characters;
    }
    breaks->setText(icuText);
    int32_t start = breaks->first();
    // The boundaries count UTF-16 units, as QString does, so they can cut text directly. Empty
    // text yields no characters.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        characters.append(text.mid(start, end - start));
    return characters;
}

UChar32 firstCodePoint(const QString &character)
{
    // Expects a non-empty character, which is what graphemes() delivers.
    return IcuText::view(character).char32At(0);
}

bool isSingleCodePoint(const QString &character)
{
    return IcuText::view(character).countChar32() == 1;
}

bool isNumeric(UChar32 codePoint)
{
    // Wider than the decimal digits: "½" and Roman numeral signs have a numeric type too.
    return u_getIntPropertyValue(codePoint, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

const QString hyphen = QStringLiteral("-");

bool isLowercaseCharacter(const QString &character)
{
    // The property also covers letters without an uppercase form, such as "ª", which the mapping
    // test below would miss.
    if (isSingleCodePoint(character) && u_hasBinaryProperty(firstCodePoint(character), UCHAR_LOWERCASE))
        return true;
    // A character of several code points counts as cased when upper-casing changes it: "e" plus
    // U+0301 does and is lowercase, while a lone "1" is not cased.
    const bool isCased = (isSingleCodePoint(character) && u_hasBinaryProperty(firstCodePoint(character), UCHAR_CASED))
        || mapped(character, CaseMapping::Upper) != character;
    return isCased && mapped(character, CaseMapping::Lower) == character;
}

} // namespace

namespace Slug {

QString fromTitle(const QString &title)
{
    QString lowered = mapped(title, CaseMapping::Lower);
    // Must come before the filter, which would drop spaces: "Q&A: Part 2" becomes "q&a:-part-2"
    // and then "qa-part-2".
    lowered.replace(QLatin1Char(' '), QLatin1Char('-'));
    QString slug;
    for (const QString &character : graphemes(lowered)) {
        // Only the first code point decides, so combining marks stay with their letter, while a
        // hyphen carrying a mark is dropped.
        const UChar32 first = firstCodePoint(character);
        if (u_hasBinaryProperty(first, UCHAR_ALPHABETIC) || isNumeric(first) || character == hyphen)
            slug += character;
    }
    return slug;
}

bool isValid(const QString &slug)
{
    // Empty text never enters the loop and so is valid.
    for (const QString &character : graphemes(slug)) {
        if (!isLowercaseCharacter(character) && !isNumeric(firstCodePoint(character)) && character != hyphen)
            return false;
    }
    return true;
}

QString invalidMessage()
{
    return QCoreApplication::translate("Slug", "Slug can only contain lowercase letters, numbers, and hyphens");
}

} // namespace Slug
