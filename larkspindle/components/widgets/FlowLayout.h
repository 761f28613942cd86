#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

// Lays its items side by side at their preferred sizes, starting a new row
// whenever the next item would not fit the width, like words in a paragraph.
// `spacing` is the gap between neighbours in a row and between rows. An item
// wider than the layout gets a row of its own and overflows it.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    struct Arrangement
    {
        QList<QPoint> positions; // top-left corner of each item, in item order
        int height = 0;
    };

    // The placement of items of the given sizes in `width` (0 for no width: one item per row).
    static Arrangement arrange(const QList<QSize> &sizes, int width, int spacing);

    explicit FlowLayout(int spacing = 8, QWidget *parent = nullptr);
    ~FlowLayout() override;

    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> visibleItems() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
