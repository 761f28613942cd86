#pragma once

#include "components/media/upload/SelectedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turns chosen or dropped files into upload entries. A file joins only when
// Qt's image readers decode its bytes; the bytes themselves are kept as read,
// and the picture is decoded only at the size of its preview. Reading is
// blocking: call it off the GUI thread for large files.
class MediaFileIntake
{
public:
    // The preview is drawn 80 points square; decoded to fill twice that, it
    // stays sharp on any screen.
    static constexpr int previewSide = 160;

    struct Result
    {
        QList<SelectedFile> files;            // in the order given, images only
        std::optional<QString> errorMessage;  // every file left out and why, one a line
    };

    // Local files. A file that cannot be opened, read or decoded is left out
    // and named in the message with the reason; the others still come in.
    static Result readFiles(const QStringList &paths);

    // Image bytes dropped without a file: stored as PNG whatever their format;
    // none when they do not decode.
    static std::optional<SelectedFile> fromImageData(const QByteArray &bytes);
};
