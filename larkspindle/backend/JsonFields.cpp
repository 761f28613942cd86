/*
 * Turns the spot where decoding stopped into a readable message and throws it as a DecodingError.
 * The decoders pass fail() the innermost node of a chain of Path nodes, and describe() walks that
 * chain to name the record, the row and the key. jsonTypeName() supplies the word they use for
 * what was found in place of the wanted type.
 */
#include "backend/JsonFields.h"

#include <QStringList>

#include <vector>

namespace JsonFields {

// "Post (row 3): key \"author_id\"" or "DocumentLock: key \"locked_by_user.profile_picture.filename\"".
static QString describe(const Path &path)
{
    // Nodes know only their parent, so they are gathered innermost first and read backwards below,
    // starting at the root.
    std::vector<const Path *> chain;
    for (const Path *p = &path; p; p = p->parent)
        chain.push_back(p);

    QString record = QStringLiteral("record");
    QString row;
    QString key;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path *p = *it;
        if (p->record)
            record = QString::fromLatin1(p->record);
        if (p->key) {
            if (!key.isEmpty())
                key += QLatin1Char('.');
            key += QString::fromLatin1(p->key);
        } else if (p->index >= 0) {
            // An index met before any key is the row; a later one belongs to a list field, so
            // element 2 under the key tags gives tags[2].
            if (key.isEmpty() && row.isEmpty() && !p->record)
                row = QStringLiteral("row %1").arg(p->index);
            else
                key += QStringLiteral("[%1]").arg(p->index);
        }
    }
    QString text = record;
    if (!row.isEmpty())
        text += QStringLiteral(" (%1)").arg(row);
    text += key.isEmpty() ? QStringLiteral(": value") : QStringLiteral(": key \"%1\"").arg(key);
    return text;
}

// For example: Cannot decode Post (row 3): key "author_id" is null
void fail(const Path &path, const QString &problem)
{
    const QString message = QStringLiteral("Cannot decode %1 %2").arg(describe(path), problem);
    throw DecodingError(message.toStdString());
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

} // namespace JsonFields
