/*
 * Holds the media list behind a grid and answers the view's questions about it one row at a time.
 * A new list replaces the old one whole, and lookups by id scan the rows in order.
 */
#include "components/media/library/MediaGridModel.h"

MediaGridModel::MediaGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MediaGridModel::setMedia(QList<Media> media)
{
    // A reset invalidates every index views hold, the current one included, so a caller that wants
    // to keep the current item must note its id first and find its row again with rowOf().
    beginResetModel();
    m_media = std::move(media);
    endResetModel();
}

int MediaGridModel::rowOf(qint64 mediaId) const
{
    for (int row = 0; row < m_media.size(); ++row) {
        if (m_media.at(row).id == mediaId)
            return row;
    }
    return -1;
}

QString MediaGridModel::spokenName(const Media &media)
{
    // A caption of spaces alone counts as absent, so the description gets its turn.
    for (const std::optional<QString> &text : {media.caption, media.description}) {
        if (text && !text->trimmed().isEmpty())
            return text->simplified();
    }
    // The stored name is a timestamp and a random id: nothing a person reads.
    const QString date = media.formattedDate();
    return date.isEmpty() ? tr("Image") : tr("Image uploaded %1").arg(date);
}

int MediaGridModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has to report none or the list would look like a
    // tree.
    return parent.isValid() ? 0 : int(m_media.size());
}

QVariant MediaGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_media.size())
        return {};
    const Media &media = m_media.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return media.filename;
    case Qt::AccessibleTextRole:
        return spokenName(media);
    case MediaIdRole:
        return media.id;
    default:
        return {};
    }
}
