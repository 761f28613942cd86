#pragma once

// Small JSON fixtures written inline in tests.

#include <QByteArray>
#include <QJsonValue>

namespace JsonFixture {

// Parses a JSON text (object, array or scalar); a malformed fixture stops the test.
QJsonValue parse(const QByteArray &text);

// Compact JSON text of a value.
QByteArray text(const QJsonValue &value);

} // namespace JsonFixture
