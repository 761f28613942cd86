#pragma once

#include "components/form/FormValues.h"

#include <QSet>

#include <optional>

// Whether a form creates a row or edits one, and which row its saves write to.
class FormMode
{
public:
    // `itemId` is the row being edited, absent while creating.
    explicit FormMode(std::optional<qint64> itemId) : m_itemId(itemId) {}

    bool isCreating() const { return !m_itemId; }
    std::optional<qint64> itemId() const { return m_itemId; }
    // The row a save writes to: the edited one, or the one this create form's
    // insert stored while the save's later steps (links) have not all gone
    // through. Absent otherwise: a create form's next save inserts another row.
    std::optional<qint64> savedItemId() const { return m_itemId ? m_itemId : m_createdItemId; }
    void rememberCreatedItem(qint64 id) { m_createdItemId = id; }
    // The create form became the form of the row it created: it edits it from now on.
    void becomeFormOf(qint64 id)
    {
        m_itemId = id;
        m_createdItemId.reset();
    }
    // The whole save of the created row went through: the form creates anew.
    void forgetCreatedItem() { m_createdItemId.reset(); }

private:
    std::optional<qint64> m_itemId;
    std::optional<qint64> m_createdItemId;
};

// The values a form edits, the baseline they were loaded or saved with, and
// the mode. Sections derive from it to add their own rules (a slug that
// follows the title, tags offered as chips).
template<class ValuesType>
class FormState : public FormMode
{
public:
    using Values = ValuesType;

    // A fresh form has every value equal to its baseline.
    explicit FormState(std::optional<qint64> itemId, Values initial = {})
        : FormMode(itemId), m_values(initial), m_baseline(std::move(initial))
    {
    }

    const Values &values() const { return m_values; }
    const Values &baseline() const { return m_baseline; }
    Values &editableValues() { return m_values; }

    // A create form always has changes; an edit form when a value differs from its baseline.
    bool hasChanges() const { return isCreating() || FormValues::differ(m_values, m_baseline); }

    // Values read from the backend; fields the user already changed keep the change.
    void applyLoaded(const Values &loaded) { FormValues::mergeLoaded(m_values, m_baseline, loaded); }
    // A set of linked ids read from the backend (a join table): it becomes the
    // baseline, and what the user added and removed before it arrived is laid
    // over it. A whole-set merge would keep the user's few picks as the
    // selection, and the next save would remove every link never shown.
    void applyLoadedIds(QSet<qint64> Values::*ids, const QSet<qint64> &loaded)
    {
        const QSet<qint64> added = m_values.*ids - m_baseline.*ids;
        const QSet<qint64> removed = m_baseline.*ids - m_values.*ids;
        Values read = m_baseline;
        read.*ids = loaded;
        applyLoaded(read);
        m_values.*ids = (loaded | added) - removed;
    }
    // After a successful save: the values that were sent become the baseline.
    void markSaved(const Values &sent) { m_baseline = sent; }
    // Every value back to its baseline: what the user changed is dropped.
    void discardChanges() { m_values = m_baseline; }

private:
    Values m_values;
    Values m_baseline;
};
