#pragma once

#include "components/list/SectionStateBase.h"

#include <functional>

// Typed selection state of one section. Item is the row record (Post, Product,
// ...): it is kept whole, and a write notifies only when the value really changes.
template<class Item>
class SectionState : public SectionStateBase
{
public:
    using ItemType = Item;
    using IdOf = std::function<qint64(const Item &)>;

    explicit SectionState(QObject *parent = nullptr)
        : SectionState([](const Item &item) { return qint64(item.id); }, parent) {}
    SectionState(IdOf idOf, QObject *parent = nullptr)
        : SectionStateBase(parent), m_idOf(std::move(idOf)) {}

    const std::optional<Item> &selected() const { return m_selected; }

    void setSelected(std::optional<Item> item)
    {
        if (m_selected == item && !selectionOnceListed())
            return;
        const std::optional<qint64> previous = selectedId();
        selectOnceListed(std::nullopt);
        m_selected = std::move(item);
        emit selectionChanged(previous);
    }

    // The selected row's id, or that of the row selected before its record is listed.
    std::optional<qint64> selectedId() const override
    {
        return m_selected ? std::optional<qint64>(m_idOf(*m_selected)) : selectionOnceListed();
    }

    void clearSelection() override { setSelected(std::nullopt); }

    qint64 idOf(const Item &item) const { return m_idOf(item); }

private:
    IdOf m_idOf;
    std::optional<Item> m_selected;
};
