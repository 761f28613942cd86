#pragma once

#include <QString>

// The one slug rule of every content form (posts, events, episodes, products, tags).
// Unicode-aware: letters, digits and case are those of the Unicode character
// database, not ASCII only, and a character is a user-perceived one (a grapheme).
namespace Slug {

// The slug made from a title: lower-cased code point by code point (full mapping,
// no language or context rules), each space U+0020 turned into "-", then only the
// characters kept whose first code point is alphabetic or numeric, or that are "-".
// Runs of "-" stay, nothing is trimmed.
QString fromTitle(const QString &title);

// Empty, or every character lowercase, numeric or exactly "-".
bool isValid(const QString &slug);

// "Slug can only contain lowercase letters, numbers, and hyphens"
QString invalidMessage();

} // namespace Slug
