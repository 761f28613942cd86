/*
 * Joins the tag list and the tag form into one split view by giving SectionSplitView two
 * factories, one for the column and one for the form. Both capture the website by value, and the
 * form gets an environment passed through unguarded().
 */
#include "views/tags/TagsView.h"

#include "views/tags/TagFormView.h"
#include "views/tags/TagListView.h"

TagsView::TagsView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                   QWidget *parent)
    : SectionSplitView<Tag>(
          QStringLiteral("tagsView"),
          [website, client](SectionState<Tag> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<Tag> *&column) -> QWidget * {
              // The column goes out twice: through the reference, typed as a list column, and as
              // the returned widget. The constructor body below relies on column() being set by
              // then.
              column = new TagListView(website, state, guard, client, host);
              return column;
          },
          {QObject::tr("No Tag Selected"), QStringLiteral("tag"),
           QObject::tr("Select a tag from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<Tag> &tag,
                                                            const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
              return new TagFormView(website, tag, callbacks, environment, host);
          },
          parent)
{
    // Unlike the home window's list, the screen offers no search.
    column()->setSearchFieldShown(false);
}
