#pragma once

#include <QAbstractListModel>

#include <functional>

// Row model of a list column: it knows only how many rows are shown and asks the
// column for a row's id and accessible text. The delegate paints the rows, so no
// row ever gets a widget of its own.
class ListColumnModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    struct Source {
        std::function<int()> count;
        std::function<qint64(int row)> id;
        std::function<QString(int row)> text;
    };

    ListColumnModel(Source source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Called by the column around any change of the rows it shows.
    void beginRowsReset() { beginResetModel(); }
    void endRowsReset() { endResetModel(); }
    void rowChanged(int row);
    void allRowsChanged();

private:
    Source m_source;
};
