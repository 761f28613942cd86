#pragma once

#include <QObject>

#include <optional>

// The selection state of one section of the home window, without the item type:
// the selected item (seen here only by its id), the creating flag and the id of a
// row to re-read. The home window owns one per section; the section's list and
// form read and write it, so it is the two-way binding between them.
class SectionStateBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<qint64> selectedId() const = 0;
    virtual void clearSelection() = 0;

    bool isCreating() const { return m_creating; }
    void setCreating(bool creating);

    std::optional<qint64> refreshId() const { return m_refreshId; }
    void setRefreshId(std::optional<qint64> id);

    // A row just created whose form is on screen already (its create form
    // became it): the selection by its id alone, until the list brings its
    // row and selects it. Set without a signal, before the creating flag falls.
    std::optional<qint64> selectionOnceListed() const { return m_selectionOnceListed; }
    void selectOnceListed(std::optional<qint64> id) { m_selectionOnceListed = id; }

signals:
    // Emitted after every real change of the selected item (another item, a changed
    // copy of the same item, or none); previousId is the id held before.
    void selectionChanged(std::optional<qint64> previousId);
    void creatingChanged(bool creating);
    void refreshIdChanged(std::optional<qint64> id);

private:
    bool m_creating = false;
    std::optional<qint64> m_refreshId;
    std::optional<qint64> m_selectionOnceListed;
};
