#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class EmptyStateView;
class QAbstractItemDelegate;
class QHBoxLayout;
class ListColumnModel;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class RowListView;
class SelectionSprings;
class QToolButton;
class UnsavedChangesManager;

// Where a section's list stands: the home window's middle column, or the list
// of the section's screen of its own, whose rows may show less.
enum class ListPresentation { HomeColumn, Screen };

// The fixed texts of one section's list column.
struct ListColumnTexts {
    QString objectName;            // e.g. "postListView"
    QString title;                 // "Posts"
    QString searchPrompt;          // "Search posts"; empty: the list has no search field
    QString loadingText;           // "Loading posts..."
    QString emptyTitle;            // "No Posts"
    QString emptySymbol;           // "doc.text"
    QString emptyDescription;      // "No posts yet"
    QString createLabel;           // "New Post"; empty: the section has no create command
    QString emptyCreateLabel;      // "Create Post"
    QString refreshFailurePrefix;  // "Failed to refresh post: "
    // Only where the create button is a labelled command ("New Post"): its
    // label as the button's tooltip. Empty: the symbol alone, without one.
    QString createToolTip;
};

// The untyped half of a section's list column: its layout (title, refresh and
// create buttons, search field, and one content area) and the choice of what
// that area shows, which is a function of the data only. ListColumn<Item> adds
// the rows, the load chain, the selection guard and the refresh by id.
class ListColumnBase : public QWidget
{
    Q_OBJECT
public:
    // FilteredOut: rows are held, the section's own filters hide them all and
    // the search field is empty (only for columns with such filters).
    enum class Content { Loading, Error, Rows, NoResults, Empty, FilteredOut };
    Q_ENUM(Content)

    // When a load shows the progress indicator.
    enum class LoadingShown {
        // Every load is loading, but the indicator shows only while no rows are
        // held: a reload keeps its rows on screen.
        WithoutRows,
        // Every load is loading, and the indicator takes the rows' place until
        // the load (with the reads after the rows) has ended.
        EveryLoad,
        // Only a load that starts with no rows is loading, and the indicator
        // shows until it has ended, also once its rows have arrived.
        FirstLoad,
    };
    Q_ENUM(LoadingShown)

    // Loading wins while nothing is held, and with rows held too unless the
    // column keeps its rows while loading; then an error takes the rows' place,
    // also when rows from an earlier load are held (they show again as soon
    // as the next load starts and clears the error).
    static Content contentFor(bool isLoading, bool hasError, qsizetype rowCount, qsizetype shownCount,
                              LoadingShown loadingShown = LoadingShown::WithoutRows);

    Content content() const;
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    QListView *listView() const;
    void setLoadingShown(LoadingShown shown) { m_loadingShown = shown; updateContent(); }
    LoadingShown loadingShown() const { return m_loadingShown; }

    // What a screen of its own leaves out of the header: the search field (which
    // then searches nothing) and the refresh button. Both are shown by default.
    void setSearchFieldShown(bool shown);
    void setRefreshButtonShown(bool shown);
    // A screen of its own sets no width for its list (nor for the widget that
    // holds it): the list takes the width its window or splitter gives it.
    static void unsetColumnWidth(QWidget *column);

    // A button of the section's own in the header, before the refresh button.
    void addHeaderButton(QToolButton *button);
    // For columns with filters of their own: the state shown when the filters
    // leave no row while the search field is empty. The caller adds its action.
    EmptyStateView *useFilteredOutState(const QString &title, const QString &systemImage,
                                        const QString &description);

    // Reloads every row (refresh button, Ctrl+R, end of create mode).
    virtual QCoro::Task<> reload() = 0;

signals:
    void contentChanged(ListColumnBase::Content content);
    void loadFinished();

protected:
    ListColumnBase(const ListColumnTexts &texts, UnsavedChangesManager &unsavedChanges,
                   QWidget *parent);

    // Builds the row view once the derived column can answer the model's questions.
    void setUpRows(ListColumnModel *model, QAbstractItemDelegate *delegate);

    virtual qsizetype rowCount() const = 0;
    virtual qsizetype shownCount() const = 0;
    virtual void searchTextChanged() = 0;
    // The user picked the shown row `row` (or clicked away: -1).
    virtual void userChoseRow(int row) = 0;
    virtual void createRequested() = 0;
    // The empty state's "Create" button.
    virtual void createFromEmptyStateRequested() = 0;

    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void updateContent();

    // Marks the shown row `row` (-1: none) as selected in the view without
    // reporting it as the user's choice, and without scrolling to it. With no
    // row marked, the keys move on from the shown row `current` (-1: none):
    // the open record's row, also while it shows as not selected.
    void showSelectedRow(int row, int current = -1);
    void scrollToRow(int row);
    // The width the rows are laid out in, and laying them out again now.
    int rowsWidth() const;
    void relayoutRows();

    // Runs `action` now, or parks it behind the "Discard Changes?" dialog while
    // the open form holds unsaved edits.
    void requestNavigation(std::function<void()> action);
    // The same for a change the list makes itself (a row a reload no longer
    // lists): it follows a way out the user took that is being asked or
    // decided about (see UnsavedChangesManager).
    void requestNavigationAfterAnyAsked(std::function<void()> action, std::function<bool()> stillWanted = {});
    // Whether a way out now would ask about unsaved edits (or edits on their way).
    bool mayHaveUnsavedChanges() const;
    UnsavedChangesManager &unsavedChanges() const { return *m_unsavedChanges; }

    const ListColumnTexts m_texts;

private:
    UnsavedChangesManager *m_unsavedChanges;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    LoadingShown m_loadingShown = LoadingShown::WithoutRows;
    QString m_searchText;
    bool m_showingSelection = false;

    QLabel *m_titleLabel = nullptr;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_refreshButton = nullptr;
    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    EmptyStateView *m_errorView = nullptr;
    RowListView *m_listView = nullptr;
    SelectionSprings *m_badgeSprings = nullptr;
    EmptyStateView *m_noResultsView = nullptr;
    EmptyStateView *m_emptyView = nullptr;
    EmptyStateView *m_filteredOutView = nullptr;
};
