#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

// One file chosen for upload: its bytes exactly as read (never re-encoded,
// and what the upload sends), the extension it is stored under, a small
// decoded preview (never the whole picture) and the caption and description
// the editor gives it.
struct SelectedFile
{
    QUuid id = QUuid::createUuid();
    QByteArray data;
    QString fileExtension;
    QImage preview;
    QString caption;
    QString description;
};
