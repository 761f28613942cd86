#pragma once

// Conversions between QString and ICU's UnicodeString (both UTF-16).

#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <string>

namespace IcuText {

inline QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// A read-only ICU view of the text; the QString must outlive it.
inline icu::UnicodeString view(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

// An ICU formatter for `key`, kept per thread and made again by `make` when
// the default locale changed. Making one loads the locale's patterns and
// symbols, which costs far more than using it, and a list of thousands of rows
// formats a value per row. Null when `make` gave none.
template<class Format, class Key, class Make>
Format *keptFormatter(const Key &key, Make make)
{
    struct Kept {
        std::string locale;
        std::unique_ptr<Format> format;
    };
    thread_local std::map<Key, Kept> kept;
    const icu::Locale &locale = icu::Locale::getDefault();
    Kept &entry = kept[key];
    if (!entry.format || entry.locale != locale.getName())
        entry = {locale.getName(), std::unique_ptr<Format>(make(locale))};
    return entry.format.get();
}

} // namespace IcuText
