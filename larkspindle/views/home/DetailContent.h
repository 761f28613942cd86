#pragma once

#include <QSet>
#include <QString>

#include <optional>

struct HomeSection;

// What the detail column shows. The create form wins over a selection and over
// pop-out windows; an item open in a pop-out window shows a notice instead of
// its form; the edit form is identified by its item's id.
struct DetailContent {
    enum class Kind { Nothing, CreateForm, EditForm, PopoutNotice, EmptyState };

    Kind kind = Kind::Nothing;
    std::optional<qint64> itemId;

    static DetailContent decide(const HomeSection *section, bool isCreating, std::optional<qint64> selectedId,
                                const QSet<QString> &openPopoutItems);

    bool operator==(const DetailContent &) const = default;
};
