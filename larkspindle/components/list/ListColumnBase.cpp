/*
 * Builds the common frame of a list column and derives from its state which single page of the
 * content area is shown. The setters store loading state, error or search text and then call
 * updateContent, which works the page out anew, so no caller switches pages by hand. A row the
 * user picks reaches the derived column through userChoseRow, while a selection made from code
 * goes through showSelectedRow, which mutes that report. setUpRows has to run before rows can be
 * selected or scrolled to.
 */
#include "components/list/ListColumnBase.h"

#include "components/widgets/EmptyStateView.h"
#include "components/widgets/FocusChain.h"
#include "components/widgets/LoadingStateView.h"
#include "components/list/ListColumnModel.h"
#include "components/list/RefreshToolbarButton.h"
#include "components/list/RowListView.h"
#include "components/widgets/SelectionSpring.h"
#include "services/UnsavedChangesManager.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

ListColumnBase::ListColumnBase(const ListColumnTexts &texts, UnsavedChangesManager &unsavedChanges,
                               QWidget *parent)
    : QWidget(parent), m_texts(texts), m_unsavedChanges(&unsavedChanges)
{
    setObjectName(texts.objectName);
    setMinimumWidth(Theme::listColumnMinimumWidth);
    setMaximumWidth(Theme::listColumnMaximumWidth);

    m_titleLabel = new QLabel(texts.title, this);
    m_titleLabel->setObjectName(QStringLiteral("listTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_titleLabel->setFont(titleFont);

    // reload() is pure virtual in this class; the lambda calls it only on a click, when the
    // derived column is fully built.
    auto *refreshButton = new RefreshToolbarButton([this]() -> QCoro::Task<> { return reload(); }, this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));

    m_refreshButton = refreshButton;
    auto *header = new QHBoxLayout;
    m_header = header;
    header->addWidget(m_titleLabel, 1);
    header->addWidget(refreshButton);
    if (!texts.createLabel.isEmpty()) {
        auto *createButton = new QToolButton(this);
        createButton->setObjectName(QStringLiteral("createButton"));
        createButton->setIcon(Symbols::icon(QStringLiteral("plus")));
        createButton->setToolTip(texts.createToolTip);
        createButton->setAccessibleName(texts.createLabel);
        createButton->setAutoRaise(true);
        connect(createButton, &QToolButton::clicked, this, [this] { createRequested(); });
        header->addWidget(createButton);
    }

    if (!texts.searchPrompt.isEmpty()) {
        m_searchField = new QLineEdit(this);
        m_searchField->setObjectName(QStringLiteral("searchField"));
        m_searchField->setPlaceholderText(texts.searchPrompt);
        m_searchField->setClearButtonEnabled(true);
        connect(m_searchField, &QLineEdit::textChanged, this, &ListColumnBase::setSearchText);
    }

    m_loadingPage = new LoadingStateView(texts.loadingText, this);
    m_errorView = new EmptyStateView(tr("Error"), QStringLiteral("exclamationmark.triangle"), {}, this);
    m_errorView->setObjectName(QStringLiteral("errorState"));
    m_listView = new RowListView(this);
    m_listView->setObjectName(QStringLiteral("rowList"));
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows may differ in height, so the view has to ask the delegate for each one; uniform sizes
    // would give every row the height of the first.
    m_listView->setUniformItemSizes(false);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_noResultsView = new EmptyStateView({}, EmptyStateView::searchResultsSymbol(), {}, this);
    m_noResultsView->setObjectName(QStringLiteral("noResultsState"));
    m_emptyView = new EmptyStateView(texts.emptyTitle, texts.emptySymbol, texts.emptyDescription, this);
    m_emptyView->setObjectName(QStringLiteral("emptyState"));
    if (!texts.emptyCreateLabel.isEmpty()) {
        QPushButton *create = m_emptyView->addAction(texts.emptyCreateLabel);
        create->setObjectName(QStringLiteral("emptyCreateButton"));
        connect(create, &QPushButton::clicked, this, [this] { createFromEmptyStateRequested(); });
    }

    // The first page added becomes the current one. That matches m_isLoading starting as true, so
    // the column opens on its loading page without a call to updateContent, which would reach
    // rowCount() and shownCount() while they are still pure virtual.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("listContent"));
    // Page order follows Content.
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_noResultsView);
    m_stack->addWidget(m_emptyView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(header);
    if (m_searchField)
        layout->addWidget(m_searchField);
    layout->addWidget(m_stack, 1);
}

ListColumnBase::Content ListColumnBase::contentFor(bool isLoading, bool hasError, qsizetype rowCount,
                                                   qsizetype shownCount, LoadingShown loadingShown)
{
    // With 20 rows held, a reload under WithoutRows fails this test and goes on to the checks
    // below, while EveryLoad and FirstLoad return Loading here.
    if (isLoading && (rowCount == 0 || loadingShown != LoadingShown::WithoutRows))
        return Content::Loading;
    // A failed load hides the rows of an earlier one; the column keeps them.
    if (hasError)
        return Content::Error;
    // Both counts matter: 20 rows held with 0 shown is NoResults, and Empty is left for a column
    // that holds nothing at all.
    if (rowCount > 0)
        return shownCount > 0 ? Content::Rows : Content::NoResults;
    return Content::Empty;
}

ListColumnBase::Content ListColumnBase::content() const
{
    // contentFor sees only counts and cannot tell a search from a filter, so an empty search text
    // is what turns NoResults into FilteredOut here.
    const Content content =
        contentFor(m_isLoading, m_errorMessage.has_value(), rowCount(), shownCount(), m_loadingShown);
    // A search that finds nothing keeps the search's own view, filters or not.
    if (content == Content::NoResults && m_filteredOutView && m_searchText.isEmpty())
        return Content::FilteredOut;
    return content;
}

void ListColumnBase::setSearchFieldShown(bool shown)
{
    if (!m_searchField)
        return;
    // Cleared before the field is hidden, or the rows would stay narrowed by a text the user can
    // no longer see or delete.
    if (!shown)
        setSearchText({});
    m_searchField->setVisible(shown);
}

void ListColumnBase::setRefreshButtonShown(bool shown)
{
    m_refreshButton->setVisible(shown);
}

void ListColumnBase::addHeaderButton(QToolButton *button)
{
    button->setParent(this);
    // Inserting at the refresh button's own index pushes that button to the right, so adding A and
    // then B gives title, A, B, refresh.
    m_header->insertWidget(m_header->indexOf(m_refreshButton), button);
    // Tab meets it where it shows, with the header's other buttons: before the search and the rows.
    FocusChain::placeBefore(button, m_refreshButton);
}

EmptyStateView *ListColumnBase::useFilteredOutState(const QString &title, const QString &systemImage,
                                                    const QString &description)
{
    // Created on first use, as page 5, the value of Content::FilteredOut. A later call returns the
    // same view.
    if (!m_filteredOutView) {
        m_filteredOutView = new EmptyStateView(title, systemImage, description, this);
        m_filteredOutView->setObjectName(QStringLiteral("filteredOutState"));
        // Page order follows Content.
        m_stack->addWidget(m_filteredOutView);
    }
    updateContent();
    return m_filteredOutView;
}

void ListColumnBase::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // Stored before the field is written: setText() emits textChanged, which enters this method
    // again, and the equality test above ends that inner call. With the old text still stored,
    // searchTextChanged() would run twice.
    m_searchText = text;
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    // The derived column applies the new text first, because updateContent then asks it for
    // shownCount().
    searchTextChanged();
    updateContent();
}

void ListColumnBase::setUpRows(ListColumnModel *model, QAbstractItemDelegate *delegate)
{
    m_listView->setModel(model);
    m_listView->setItemDelegate(delegate);
    // The rows' badges move to and from their selected look over a spring.
    m_badgeSprings = SelectionSprings::ofView(m_listView);
    // Connected after setModel(), because that call gives the view a new selection model.
    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showingSelection)
            return;
        const QModelIndexList chosen = m_listView->selectionModel()->selectedRows();
        userChoseRow(chosen.isEmpty() ? -1 : chosen.first().row());
    });
    updateContent();
}

void ListColumnBase::setLoading(bool loading)
{
    m_isLoading = loading;
    updateContent();
}

void ListColumnBase::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    // Clearing the error leaves the old text in the view, on a page that contentFor no longer
    // picks.
    if (m_errorMessage)
        m_errorView->setContent(tr("Error"), QStringLiteral("exclamationmark.triangle"), *m_errorMessage);
    updateContent();
}

void ListColumnBase::updateContent()
{
    const Content shown = content();
    // Done even when the page stays the same: going from "ab" to "abc" with no match for either
    // must still update the text shown.
    if (shown == Content::NoResults)
        m_noResultsView->showSearchResults(m_searchText);
    const int page = static_cast<int>(shown);
    if (m_stack->currentIndex() != page) {
        m_stack->setCurrentIndex(page);
        emit contentChanged(shown);
    }
}

void ListColumnBase::showSelectedRow(int row, int current)
{
    QItemSelectionModel *selection = m_listView->selectionModel();
    if (!selection)
        return;
    // selectionChanged fires inside the calls below, and this flag makes the handler in setUpRows
    // ignore it.
    m_showingSelection = true;
    // The view would scroll to a new current row: the list stays where the
    // user left it, also when the rows were read again.
    const bool autoScroll = m_listView->hasAutoScroll();
    m_listView->setAutoScroll(false);
    if (row >= 0) {
        selection->setCurrentIndex(m_listView->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    } else {
        // NoUpdate moves the current index without selecting anything: with row -1 and current 4
        // no row is selected, yet the Down key goes to row 5.
        selection->clearSelection();
        if (current >= 0)
            selection->setCurrentIndex(m_listView->model()->index(current, 0), QItemSelectionModel::NoUpdate);
        else
            selection->clearCurrentIndex();
    }
    m_listView->setAutoScroll(autoScroll);
    m_showingSelection = false;
    // From now on: the rows whose selected look this changed, also those the
    // view does not repaint for it (a look that follows the selected id).
    m_badgeSprings->selectionMoved();
}

QListView *ListColumnBase::listView() const
{
    return m_listView;
}

void ListColumnBase::unsetColumnWidth(QWidget *column)
{
    // Lifts the limits set in the constructor; QWIDGETSIZE_MAX is Qt's own default maximum.
    column->setMinimumWidth(0);
    column->setMaximumWidth(QWIDGETSIZE_MAX);
}

void ListColumnBase::scrollToRow(int row)
{
    // A negative row, or a call before setUpRows, does nothing.
    if (row < 0 || !m_listView->model())
        return;
    m_listView->placeRow(row);
    m_listView->scrollTo(m_listView->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

int ListColumnBase::rowsWidth() const
{
    // The viewport leaves out the frame and a vertical scroll bar that takes up room, so this can
    // be less than the width of the list.
    return m_listView->viewport()->width();
}

void ListColumnBase::relayoutRows()
{
    m_listView->doItemsLayout();
}

void ListColumnBase::requestNavigation(std::function<void()> action)
{
    m_unsavedChanges->requestNavigation(std::move(action));
}

void ListColumnBase::requestNavigationAfterAnyAsked(std::function<void()> action, std::function<bool()> stillWanted)
{
    m_unsavedChanges->requestNavigationAfterAnyAsked(std::move(action), std::move(stillWanted));
}

bool ListColumnBase::mayHaveUnsavedChanges() const
{
    return m_unsavedChanges->mayHaveUnsavedChanges();
}
