#pragma once

// Conversions between QString and ICU's UnicodeString (both UTF-16).

#include <QString>

#include <unicode/unistr.h>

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

} // namespace IcuText
