/*
 * Maps extensions to content types and reduces a file name to an extension fit for storage.
 */
#include "components/media/upload/MediaFileTypes.h"

#include <QFileInfo>
#include <QHash>

QString MediaFileTypes::mimeType(const QString &extension)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},  {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")}, {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")}, {QStringLiteral("heif"), QStringLiteral("image/heic")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")}, {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
    };
    // This covers the "bin" that extensionForFile can return: it is not in the table, so it gives
    // image/jpeg.
    return types.value(extension.toLower(), QStringLiteral("image/jpeg"));
}

QString MediaFileTypes::extensionForFile(const QString &fileName)
{
    // suffix takes what follows the last dot: a.tar.GZ gives gz.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension.isEmpty())
        return QStringLiteral("jpg");
    // Explicit ranges keep this to ASCII, where QChar::isLetterOrNumber would also accept é: a.jpé
    // gives bin.
    const bool plain = std::all_of(extension.begin(), extension.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    return plain ? extension : QStringLiteral("bin");
}
