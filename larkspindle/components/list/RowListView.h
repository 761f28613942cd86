#pragma once

#include <QListView>

// The view of a list column's rows. Rows of their own heights are measured a
// batch at a time: the first batch before the first paint, the rest between
// events, so a list of thousands shows its first screen without measuring
// them all first.
class RowListView : public QListView
{
    Q_OBJECT
public:
    // How many rows are measured before the first paint; the rest follow a
    // batch of this size at a time. More than fit on any screen.
    static constexpr int firstBatch = 200;

    explicit RowListView(QWidget *parent = nullptr);

    // Lays out every row now, in one pass: a row past the first batch may not
    // have its place yet, and the view cannot scroll to it.
    void placeAllRows();

    void doItemsLayout() override;

private:
    bool m_onePass = false;
};
