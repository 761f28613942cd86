#pragma once

#include "components/form/FormValues.h"

#include <optional>

// Whether a form creates a row or edits one, and which row its saves write to.
class FormMode
{
public:
    // `itemId` is the row being edited, absent while creating.
    explicit FormMode(std::optional<qint64> itemId) : m_itemId(itemId) {}

    bool isCreating() const { return !m_itemId; }
    std::optional<qint64> itemId() const { return m_itemId; }
    // The row a save writes to: the edited one, or the one an earlier save of
    // this create form already inserted. Absent until then.
    std::optional<qint64> savedItemId() const { return m_itemId ? m_itemId : m_createdItemId; }
    void rememberCreatedItem(qint64 id) { m_createdItemId = id; }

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
    // After a successful save: the values that were sent become the baseline.
    void markSaved(const Values &sent) { m_baseline = sent; }

private:
    Values m_values;
    Values m_baseline;
};
