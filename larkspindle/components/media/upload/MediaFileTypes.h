#pragma once

#include <QString>

// File extensions of uploads and the content types they are stored under.
class MediaFileTypes
{
public:
    // The content type for an extension (any case); unknown ones, the empty
    // one included, are sent as JPEG.
    static QString mimeType(const QString &extension);

    // The extension a local file is stored under: its own, lower-cased;
    // "jpg" when it has none; "bin" when it holds anything but ASCII letters
    // and digits, so it can never change the object path's shape.
    static QString extensionForFile(const QString &fileName);

    // Image data dropped without a file is always stored as PNG.
    static QString droppedImageExtension() { return QStringLiteral("png"); }
};
