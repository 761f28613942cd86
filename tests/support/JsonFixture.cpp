/*
 * Turns inline JSON text into Qt values and back, using a one-element array as the wrapper both
 * ways.
 */
#include "support/JsonFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace JsonFixture {

QJsonValue parse(const QByteArray &text)
{
    // Wrapping in an array lets scalars through the document parser.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("Malformed JSON fixture (%s): %s", qPrintable(error.errorString()), text.constData());
    return document.array().at(0);
}

QByteArray text(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Strips the wrapper's brackets: [5] is 3 bytes long, so 1 byte from position 1 remains.
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace JsonFixture
