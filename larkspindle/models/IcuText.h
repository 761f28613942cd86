#pragma once

// Conversions between QString and ICU's UnicodeString (both UTF-16).

#include <QLocale>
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

// The ICU locale of a Qt locale; C is ICU's POSIX English.
inline icu::Locale locale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale(locale.name().toStdString().c_str());
}

// An ICU formatter for `key` in `locale`, kept per thread and made again by
// `make` when the locale changed. Making one loads the locale's patterns and
// symbols, which costs far more than using it, and a list of thousands of rows
// formats a value per row. Null when `make` gave none.
template<class Format, class Key, class Make>
Format *keptFormatter(const Key &key, const icu::Locale &locale, Make make)
{
    struct Kept {
        std::string locale;
        std::unique_ptr<Format> format;
    };
    thread_local std::map<Key, Kept> kept;
    Kept &entry = kept[key];
    if (!entry.format || entry.locale != locale.getName())
        entry = {locale.getName(), std::unique_ptr<Format>(make(locale))};
    return entry.format.get();
}

// The same in ICU's default locale.
template<class Format, class Key, class Make>
Format *keptFormatter(const Key &key, Make make)
{
    return keptFormatter<Format>(key, icu::Locale::getDefault(), make);
}

} // namespace IcuText
