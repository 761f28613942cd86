#pragma once

#include <QSet>
#include <QString>

#include <optional>

struct HomeSection;

// What the detail column shows. The create form wins over a selection and over
// the other windows; an item open in a pop-out window or in another main window
// shows a notice instead of its form; the edit form is identified by its item's id.
struct DetailContent {
    enum class Kind { Nothing, CreateForm, EditForm, PopoutNotice, OtherWindowNotice, EmptyState };

    Kind kind = Kind::Nothing;
    std::optional<qint64> itemId;

    // `openPopoutItems`: the keys of the items open in pop-out windows;
    // `otherWindowItems`: those whose form another main window shows.
    static DetailContent decide(const HomeSection *section, bool isCreating, std::optional<qint64> selectedId,
                                const QSet<QString> &openPopoutItems, const QSet<QString> &otherWindowItems = {});

    bool operator==(const DetailContent &) const = default;
};
