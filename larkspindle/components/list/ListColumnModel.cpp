/*
 * Answers the view by calling the column's callbacks and stores no rows itself, so the column has
 * to put each change in its number of rows between beginRowsReset and endRowsReset.
 */
#include "components/list/ListColumnModel.h"

ListColumnModel::ListColumnModel(Source source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
}

int ListColumnModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source.count();
}

QVariant ListColumnModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_source.count())
        return {};
    switch (role) {
    case IdRole:
        return m_source.id(index.row());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_source.text ? m_source.text(index.row()) : QString();
    default:
        return {};
    }
}

void ListColumnModel::rowChanged(int row)
{
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

void ListColumnModel::allRowsChanged()
{
    // With no rows, index(0) and index(-1) would both be invalid, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}
