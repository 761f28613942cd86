#pragma once

#include "models/Media.h"

#include <QAbstractListModel>
#include <QList>

// The media rows of a grid, one item per row, in the order given.
class MediaGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { MediaIdRole = Qt::UserRole + 1 };

    explicit MediaGridModel(QObject *parent = nullptr);

    void setMedia(QList<Media> media);
    const QList<Media> &media() const { return m_media; }
    const Media &at(int row) const { return m_media.at(row); }
    // The row of the media id, or -1.
    int rowOf(qint64 mediaId) const;
    // What a screen reader calls the item: its caption, else its description,
    // else the name of its file (never the folders of its storage path).
    static QString spokenName(const Media &media);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Media> m_media;
};
