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

    // Gives the row `row` its place now when the batches have not come to it
    // yet (laying out every row in one pass): the view cannot scroll to a row
    // without one.
    void placeRow(int row);

    void doItemsLayout() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_onePass = false;
};
