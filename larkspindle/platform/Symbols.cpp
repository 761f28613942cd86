/*
 * Turns a symbol name into a QIcon backed by a SymbolIconEngine. Both icon() overloads go through
 * drawingFor(), which takes the named SVG if isKnown() accepts it and the fallback drawing
 * otherwise.
 */
#include "platform/Symbols.h"

#include "platform/SymbolIconEngine.h"

#include <QFile>
#include <QRegularExpression>

namespace Symbols {
namespace {

QString resourcePath(const QString &systemName)
{
    return QStringLiteral(":/images/symbol-%1.svg").arg(systemName);
}

QString drawingFor(const QString &systemName)
{
    if (isKnown(systemName))
        return resourcePath(systemName);
    return resourcePath(QStringLiteral("fallback"));
}

} // namespace

bool isKnown(const QString &systemName)
{
    // Names are dotted words only, so a name can never reach outside the symbol files.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    // The pattern is tested first, so a name with a slash or a capital letter is never looked up
    // as a file.
    return valid.match(systemName).hasMatch() && QFile::exists(resourcePath(systemName));
}

QIcon icon(const QString &systemName)
{
    return QIcon(new SymbolIconEngine(drawingFor(systemName), QColor()));
}

QIcon icon(const QString &systemName, const QColor &color)
{
    return QIcon(new SymbolIconEngine(drawingFor(systemName), color.isValid() ? color : QColor()));
}

} // namespace Symbols
