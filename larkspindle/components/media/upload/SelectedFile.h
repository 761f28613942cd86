#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

// One file chosen for upload: its bytes exactly as read (never re-encoded),
// the extension it is stored under, its decoded preview and the caption and
// description the editor gives it.
struct SelectedFile
{
    QUuid id = QUuid::createUuid();
    QByteArray data;
    QString fileExtension;
    QImage image;
    QString caption;
    QString description;
};
