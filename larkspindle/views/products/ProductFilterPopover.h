#pragma once

#include "models/Tag.h"
#include "views/products/ProductListQueries.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

class FlowLayout;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

// A tag as a capsule button: its name, then a symbol after it (a remove mark
// on a chosen-tag chip, a check mark on a chosen tag's button).
class FilterTagButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Chip, Toggle };
    FilterTagButton(const Tag &tag, Kind kind, QWidget *parent = nullptr);

    qint64 tagId() const { return m_tagId; }
    // A toggle's look: accent colour and check mark while chosen.
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol() const;

    qint64 m_tagId;
    Kind m_kind;
    bool m_chosen = false;
};

// The small panel under a product list's filter button. It edits the list's
// two filters, "In stock only" and a set of chosen tags, and keeps only the
// text that narrows its own tag buttons. Every change goes straight back
// through filtersChanged(); there is no apply step. A fresh panel is made
// for every opening, so its tag search starts empty each time.
class ProductFilterPopover : public QFrame
{
    Q_OBJECT
public:
    using Filters = ProductListQueries::Filters;

    static constexpr int panelWidth = 280;
    static constexpr int panelMaximumHeight = 400;

    ProductFilterPopover(const Filters &filters, const QList<Tag> &availableTags, bool enableStock, bool enableTags,
                         QWidget *parent = nullptr);

    const Filters &filters() const { return m_filters; }
    // The host's filters changed while the panel is open.
    void setFilters(const Filters &filters);

    QString tagSearchText() const;
    void setTagSearchText(const QString &text);

    // The tags the search leaves, in the given order: all of them while the
    // search is empty, else those whose name holds the text, letter case
    // ignored by the user's locale and accents significant.
    static QList<Tag> filteredTags(const QList<Tag> &tags, const QString &search);
    // The chosen tags that are among `tags`, in its order.
    static QList<Tag> selectedTags(const QList<Tag> &tags, const QSet<qint64> &chosen);

    // Opens the panel as a popup under `anchor` (a press on the anchor while
    // it is open only closes it).
    void popUp(QWidget *anchor);

signals:
    void filtersChanged(const ProductListQueries::Filters &filters);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void write(const Filters &filters);
    void showFilters();
    void showSearch();
    void toggle(qint64 tagId);
    // As tall as the content, up to the panel's maximum; the rest scrolls.
    void fitHeight();

    Filters m_filters;
    QList<Tag> m_availableTags;
    QPointer<QWidget> m_anchor;
    QWidget *m_header = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_clearAll = nullptr;
    QCheckBox *m_inStockOnly = nullptr;
    QWidget *m_chips = nullptr;
    QLineEdit *m_tagSearch = nullptr;
    QWidget *m_tagButtons = nullptr;
    QList<FilterTagButton *> m_toggles;
    QList<qint64> m_chipIds;
};
