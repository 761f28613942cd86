#include "models/Graphemes.h"

#include "models/IcuText.h"

#include <unicode/brkiter.h>

#include <memory>

namespace Graphemes {

namespace {

// The thread's character break iterator, set to `text`. Making one loads the
// break rules, which costs far more than walking a list preview with it.
icu::BreakIterator *characterBreaks(const icu::UnicodeString &text)
{
    icu::BreakIterator *breaks = IcuText::keptFormatter<icu::BreakIterator>(0, [](const icu::Locale &) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : made.release();
    });
    if (breaks)
        breaks->setText(text);
    return breaks;
}

} // namespace

qsizetype count(const QString &text)
{
    const icu::UnicodeString icuText = IcuText::view(text);
    icu::BreakIterator *breaks = characterBreaks(icuText);
    if (!breaks)
        return text.size();
    qsizetype clusters = 0;
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next())
        ++clusters;
    return clusters;
}

// Characters that always stand alone as a cluster: printable Latin up to the
// spacing modifiers, and the line feed (a carriage return may join one).
static bool standsAlone(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x300) || c == u'\n';
}

QString prefix(const QString &text, qsizetype length)
{
    if (length <= 0)
        return {};
    if (text.size() <= length)
        return text;
    // Previews are mostly such text: the first `length` characters and the
    // one after them standing alone, each is a cluster of its own.
    bool simple = true;
    for (qsizetype index = 0; index <= length && simple; ++index)
        simple = standsAlone(text.at(index).unicode());
    if (simple)
        return text.left(length);
    const icu::UnicodeString icuText = IcuText::view(text);
    icu::BreakIterator *breaks = characterBreaks(icuText);
    if (!breaks)
        return text.left(length);
    int32_t end = breaks->first();
    for (qsizetype taken = 0; taken < length; ++taken) {
        const int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace Graphemes
