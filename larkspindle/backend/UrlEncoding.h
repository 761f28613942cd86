#pragma once

#include <QString>
#include <QStringList>

// Percent-encoding for the pieces of backend URLs that come from data, so a
// value can never add a parameter, end the query or change the path.
namespace UrlEncoding {

// Every byte except the unreserved characters (A-Z a-z 0-9 - . _ ~) encoded.
QString component(const QString &text);

// An object path with each '/'-separated segment encoded on its own.
QString objectPath(const QString &path);

}
