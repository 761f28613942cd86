#pragma once

#include "models/Website.h"

#include <QString>

// Websites for tests, with the section flags given by letters: P(odcast episodes)
// p(osts) T(estimonials) t(ags) R(products) V(ariants) E(vents) M(edia). Flags not
// named are absent, or present and false when `offAsFalse` is set.
namespace TestWebsites {

Website withFlags(const QString &flags, bool offAsFalse = false);
inline const QString everySection = QStringLiteral("PpTtRVEM");

} // namespace TestWebsites
