#pragma once

#include "components/list/ListColumn.h"
#include "models/Tag.h"
#include "models/Website.h"

class BackendClient;
struct TextRow;

// The middle column of the home window while "Tags" is chosen: the website's
// tags in name order, searched by name and internal description.
class TagListView : public ListColumn<Tag>
{
public:
    // Without a client the process-wide one is used.
    TagListView(const Website &website, SectionState<Tag> &state, UnsavedChangesManager &unsavedChanges,
                BackendClient *client = nullptr, QWidget *parent = nullptr);

    static bool matches(const Tag &tag, const QString &lowerSearch);
    static TextRow row(const Tag &tag, bool isSelected);
};
