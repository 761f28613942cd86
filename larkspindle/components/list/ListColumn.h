#pragma once

#include "backend/Query.h"
#include "components/list/ListColumnBase.h"
#include "components/list/ListColumnDelegate.h"
#include "components/list/ListColumnModel.h"
#include "components/list/SectionState.h"
#include "services/UnsavedChangesManager.h"

#include <QListView>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>
#include <iterator>

// What a section configures to get a list column. Only `texts`, `load` and
// `paint` are required.
template<class Item>
struct ListColumnConfig {
    ListColumnTexts texts;
    // All rows of the section, in display order. Throws on failure.
    std::function<QCoro::Task<QList<Item>>()> load;
    // One row re-read by id; none when the row is gone. Throws on failure.
    // Without it a refresh id reloads every row and re-finds the selection by id.
    std::function<QCoro::Task<std::optional<Item>>(qint64 id)> fetchOne;
    // Whether a row matches the lower-cased, non-empty search text.
    std::function<bool(const Item &, const QString &lowerSearch)> matches;
    // Filters of the section's own beside the search (a filter popover); call
    // ListColumn::refilter() when what it reads changes.
    std::function<bool(const Item &)> filter;
    // Extra reads after the rows arrived (thumbnails, counts, locks). A read the
    // rows cannot do without throws: the column then shows the error in their
    // place (the rows are kept, and show again when the next load starts).
    std::function<QCoro::Task<>(QList<Item> rows)> afterLoad;
    // The same for one row re-read after a save (its counts and lock may have changed).
    std::function<QCoro::Task<>(Item row)> afterRefresh;
    // Runs when a row becomes the selection, from any source.
    std::function<void(const Item &)> selected;
    // Paints one row inside option.rect; the selection highlight is already drawn.
    std::function<void(QPainter *, const QStyleOptionViewItem &, const Item &)> paint;
    std::function<QSize(const QStyleOptionViewItem &, const Item &)> sizeHint;
    // Text of a row for accessibility and keyboard search.
    std::function<QString(const Item &)> text;
};

// The first read of a column's rows, sent before the column builds its
// widgets, so that building them overlaps the server's answer. A read that
// cannot even start is left to the column's first reload, which reports it.
template<class Item>
struct ListColumnFirstLoad
{
    explicit ListColumnFirstLoad(const std::function<QCoro::Task<QList<Item>>()> &load)
    {
        try {
            AnswersFor owner(&firstLoadOwner);
            if (load)
                firstLoad.emplace(load());
        } catch (const std::exception &) {
            firstLoad.reset();
        }
    }
    // Stands for the column, which is not an object yet: the read's answer
    // is not read once the column is gone.
    QObject firstLoadOwner;
    std::optional<QCoro::Task<QList<Item>>> firstLoad;
};

// A section's list column: the rows of ListColumnConfig::load in a model painted
// by a delegate, bound to the section's SectionState.
// - Choosing a row goes through the unsaved-changes guard: while the open form
//   has unsaved edits the old row stays selected (the view's highlight is written
//   back) and the chosen one waits behind the "Discard Changes?" dialog.
// - A selected row ends create mode; clearing the selection reloads and scrolls
//   back to the row that was open (a column may leave out either).
// - A refresh id re-reads that one row (and its decorations) and replaces it in
//   place; the refresh id is cleared whatever happens, even when the column is gone.
// - Create mode ending reloads every row, so a newly created one is listed.
// - Loads may overlap (a refresh, a save, the end of create mode): the load
//   started last decides the rows, and an older one answering later is dropped.
//   Likewise a row re-read by id is newer than a load sent before it, which
//   does not bring back the row as it was.
// - The empty state's "Create" button turns create mode on and leaves the
//   selection alone; "New" also clears it (a screen of its own: both do),
//   through the guard also while creating.
// - A reload for a refresh id gives the selection the copy of its row held
//   then, also after a failed load; a row no longer held ends the selection
//   through the guard. Listed again by a later reload, the row stays open: a
//   question that let-go raised is dropped, and the let-go does nothing.
template<class Item>
class ListColumn : private ListColumnFirstLoad<Item>, public ListColumnBase
{
public:
    ListColumn(SectionState<Item> &state, UnsavedChangesManager &unsavedChanges,
               ListColumnConfig<Item> config, QWidget *parent = nullptr)
        : ListColumnFirstLoad<Item>(config.load)
        , ListColumnBase(config.texts, unsavedChanges, parent)
        , m_state(&state)
        , m_config(std::move(config))
    {
        m_model = new ListColumnModel(
            {[this] { return int(m_shown.size()); },
             [this](int row) { return m_state->idOf(shownItem(row)); },
             [this](int row) { return m_config.text ? m_config.text(shownItem(row)) : QString(); }},
            this);
        auto *delegate = new ListColumnDelegate(
            [this](QPainter *painter, const QStyleOptionViewItem &option, int row) {
                m_config.paint(painter, option, shownItem(row));
            },
            [this](const QStyleOptionViewItem &option, int row) { return rowSize(option, row); },
            this);
        setUpRows(m_model, delegate);

        QObject::connect(m_state, &SectionStateBase::selectionChanged, this,
                         [this](std::optional<qint64> previousId) { selectionChanged(previousId); });
        QObject::connect(m_state, &SectionStateBase::creatingChanged, this, [this](bool creating) {
            if (!creating && m_reloadsWhenCreateEnds)
                scheduleReload();
        });
        QObject::connect(m_state, &SectionStateBase::refreshIdChanged, this,
                         [this](std::optional<qint64> id) {
                             if (id && m_config.fetchOne)
                                 refreshRow(*id);
                             else if (id)
                                 reloadForRefresh(*id);
                         });
        scheduleReload();
    }

    const QList<Item> &rows() const { return m_rows; }
    // Rows that pass the search, in load order.
    QList<Item> shownRows() const
    {
        QList<Item> shown;
        for (qsizetype index : m_shown)
            shown.append(m_rows.at(index));
        return shown;
    }
    // The row shown at `row` (0 to the number of shown rows).
    const Item &shownRow(int row) const { return shownItem(row); }
    SectionState<Item> &state() const { return *m_state; }

    QCoro::Task<> reload() override
    {
        QPointer<ListColumnBase> guard(this);
        const quint64 loadNumber = ++m_loadsStarted;
        const quint64 sent = ++m_readsSent;
        // The newest load ends the loading state; this load's start decides
        // whether it shows it.
        if (loadingShown() != LoadingShown::FirstLoad || m_rows.isEmpty())
            setLoading(true);
        setErrorMessage(std::nullopt);
        // The copies keep the callables alive in this frame even if the column goes.
        auto load = m_config.load;
        auto afterLoad = m_config.afterLoad;
        QList<Item> loaded;
        try {
            // The first reload takes the read sent while the column was built.
            if (this->firstLoad) {
                QCoro::Task<QList<Item>> first = std::move(*this->firstLoad);
                this->firstLoad.reset();
                loaded = co_await std::move(first);
            } else {
                QCoro::Task<QList<Item>> next = [&] {
                    AnswersFor owner(this);
                    return load();
                }();
                loaded = co_await std::move(next);
            }
        } catch (const std::exception &error) {
            if (!guard || loadNumber != m_loadsStarted)
                co_return;
            setErrorMessage(QString::fromUtf8(error.what()));
            // The rows held are kept, and the saved row is re-found among them.
            refindSelection();
            m_refinds.clear();
            setLoading(false);
            emit loadFinished();
            co_return;
        }
        // A load started since has the newer answer.
        if (!guard || loadNumber != m_loadsStarted)
            co_return;
        setRows(keepNewerRows(std::move(loaded), sent));
        // A created row whose form is open already is selected as soon as it is listed.
        if (const std::optional<qint64> wanted = m_state->selectionOnceListed()) {
            if (const std::optional<Item> row = heldRow(*wanted))
                m_state->setSelected(row);
        }
        if (afterLoad) {
            // The rows are painted before the reads after them are sent.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!guard || loadNumber != m_loadsStarted)
                co_return;
            std::optional<QString> failure;
            try {
                co_await afterLoad(m_rows);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            if (!guard || loadNumber != m_loadsStarted)
                co_return;
            if (failure)
                setErrorMessage(failure);
        }
        refindSelection();
        m_refinds.clear();
        setLoading(false);
        emit loadFinished();
    }

    // Re-reads one row; replaces it in place (and in the selection), then clears
    // the section's refresh id whatever happened.
    QCoro::Task<> refreshRow(qint64 id)
    {
        QPointer<ListColumnBase> guard(this);
        // The state belongs to the home window and may outlive the column.
        QPointer<SectionState<Item>> state(m_state);
        auto fetchOne = m_config.fetchOne;
        auto afterRefresh = m_config.afterRefresh;
        const QString failurePrefix = m_texts.refreshFailurePrefix;
        const quint64 sent = ++m_readsSent;
        try {
            std::optional<Item> fresh = co_await fetchOne(id);
            if (guard && fresh && sent < newestReadOf(id)) {
                // A read sent after this one gave the row as it is now.
                const std::optional<Item> held = heldRow(id);
                if (held && m_state->selectedId() == id)
                    m_state->setSelected(held);
            } else if (guard && fresh) {
                m_rowReads.insert(id, sent);
                replaceRow(id, *fresh);
                if (afterRefresh)
                    co_await afterRefresh(*fresh);
            }
        } catch (const std::exception &error) {
            QTextStream(stdout) << failurePrefix << QString::fromUtf8(error.what()) << Qt::endl;
        }
        if (state && state->refreshId() == id)
            state->setRefreshId(std::nullopt);
    }

    // Reloads every row for a refresh id; when the row of `id` is still the
    // selection, gives the selection its fresh copy, or clears it when the row
    // is gone (another row chosen meanwhile keeps its copy and its form). When
    // a load started meanwhile decides the rows, that load does it. Then clears
    // the refresh id whatever happened.
    QCoro::Task<> reloadForRefresh(qint64 id)
    {
        QPointer<SectionState<Item>> state(m_state);
        m_refinds.insert(id);
        co_await reload();
        if (state && state->refreshId() == id)
            state->setRefreshId(std::nullopt);
    }

    // The section's own filter changed, or what its rows show beyond their
    // records (their heights are measured again at the next layout).
    void refilter()
    {
        forgetSizes();
        searchTextChanged();
        updateContent();
    }

    // A screen whose form stays open when the list's highlight is cleared
    // (a click on empty space) rather than closing it.
    void setKeepsSelectionWhenCleared(bool keeps) { m_keepsSelectionWhenCleared = keeps; }
    // A screen whose "Close" only closes the form: clearing the selection
    // reloads nothing (the screen reloads where it needs to).
    void setReloadsWhenCleared(bool reloads) { m_reloadsWhenCleared = reloads; }
    // Whether clearing the selection brings the row that was open back into
    // view (after the reload, when there is one); a screen of its own does not.
    void setScrollsBackWhenCleared(bool scrolls) { m_scrollsBackWhenCleared = scrolls; }
    // Highlights the row equal to the selection in every field rather than the
    // row with its id: a row read again with other values than the open record
    // shows as not selected, while the open form keeps the copy it holds.
    void setHighlightsEqualRow(bool equal)
    {
        m_highlightsEqualRow = equal;
        showSelection();
    }
    // A section's screen of its own: what its form reports decides what is
    // read again, so neither a choice of row (the section's reads after one
    // included), nor a cleared selection, nor the end of create mode reloads
    // anything, and a closed form leaves the list where it was; only a load
    // that starts with no rows shows the indicator.
    void presentAsScreen()
    {
        m_emptyCreateKeepsSelection = false;
        m_reloadsWhenCleared = false;
        m_scrollsBackWhenCleared = false;
        m_reloadsWhenCreateEnds = false;
        m_config.selected = nullptr;
        m_highlightsEqualRow = false;
        setLoadingShown(LoadingShown::FirstLoad);
    }

    // Starts a reload from the event loop, so that nothing resets the rows while
    // the view is still handling the click or key that led here.
    void scheduleReload()
    {
        QTimer::singleShot(0, this, [this] { reload(); });
    }

    // Repaints every row, after a section changed what its painter reads; their
    // heights are measured again at the next layout.
    void rowsDecorationChanged()
    {
        forgetSizes();
        m_model->allRowsChanged();
    }

    // Repaints the rows after what they show beyond their records changed; the
    // rows of `resizedIds` may have gained or lost a line (a badge, a lock) and
    // are measured again, the others keep their heights.
    void rowHeightsChanged(const QList<qint64> &resizedIds)
    {
        if (!resizedIds.isEmpty()) {
            const QSet<qint64> resized(resizedIds.cbegin(), resizedIds.cend());
            bool forgotten = false;
            for (qsizetype index = 0; index < m_rows.size() && index < m_sizes.size(); ++index) {
                if (m_sizes.at(index).isValid() && resized.contains(m_state->idOf(m_rows.at(index)))) {
                    m_sizes[index] = QSize();
                    forgotten = true;
                }
            }
            // Only the forgotten rows are measured; the layout reads the others as they were.
            if (forgotten)
                relayoutRows();
        }
        m_model->allRowsChanged();
    }

    // The user's choice of the shown row `row`, as a click would make it.
    void chooseRow(int row) { userChoseRow(row); }

protected:
    qsizetype rowCount() const override { return m_rows.size(); }
    qsizetype shownCount() const override { return m_shown.size(); }

    void searchTextChanged() override
    {
        m_model->beginRowsReset();
        filter();
        m_model->endRowsReset();
        showSelection();
    }

    void userChoseRow(int row) override
    {
        std::optional<Item> chosen;
        if (row >= 0 && row < m_shown.size())
            chosen = shownItem(row);
        if (chosen == m_state->selected())
            return;
        if (row < 0 && (!m_state->selected() || m_keepsSelectionWhenCleared)) {
            showSelection();
            return;
        }
        // The view already shows the new row: put the highlight back on the
        // selection until the navigation really happens.
        showSelection();
        QPointer<ListColumnBase> guard(this);
        SectionState<Item> *state = m_state;
        requestNavigation([guard, state, chosen] {
            if (!guard)
                return;
            state->setSelected(chosen);
            state->setCreating(false);
        });
    }

    void createRequested() override
    {
        QPointer<ListColumnBase> guard(this);
        SectionState<Item> *state = m_state;
        // Already creating: no selection and create mode are what "New" asks
        // for, and the open create form stays with what was typed into it. A
        // row still selected (the empty state's "Create" leaves it) is let go
        // of through the guard like any change of the selection: the create
        // form's edits are asked about, and "Discard" gives up the form too.
        // While Create runs, "New" waits for it like any way out: the words
        // typed meanwhile are asked about once its form holds them.
        if (m_state->isCreating() && !unsavedChanges().isWriting()) {
            if (!m_state->selected())
                return;
            if (!mayHaveUnsavedChanges()) {
                m_state->setSelected(std::nullopt);
                return;
            }
            requestNavigation([guard, state] {
                if (!guard)
                    return;
                state->setSelected(std::nullopt);
                state->setCreating(false);
            });
            return;
        }
        requestNavigation([guard, state] {
            if (!guard)
                return;
            state->setSelected(std::nullopt);
            state->setCreating(true);
        });
    }

    void createFromEmptyStateRequested() override
    {
        if (!m_emptyCreateKeepsSelection) {
            createRequested();
            return;
        }
        // Already creating: the open create form stays, as in createRequested.
        if (m_state->isCreating())
            return;
        QPointer<ListColumnBase> guard(this);
        SectionState<Item> *state = m_state;
        requestNavigation([guard, state] {
            if (guard)
                state->setCreating(true);
        });
    }

private:
    const Item &shownItem(int row) const { return m_rows.at(m_shown.at(row)); }

    void setRows(QList<Item> rows)
    {
        m_model->beginRowsReset();
        m_rows = std::move(rows);
        forgetSizes();
        filter();
        m_model->endRowsReset();
        showSelection();
        updateContent();
        dropLetGoOfRowBack();
    }

    // The let-go of a row a reload no longer listed: it ends the selection
    // only while the rows held still leave that row out.
    struct LetGo
    {
        QPointer<ListColumnBase> column;
        SectionState<Item> *state;
        qint64 gone;
        bool wanted() const
        {
            const auto *list = static_cast<const ListColumn<Item> *>(column.data());
            return list && state->selectedId() == gone && !list->heldRow(gone);
        }
        void operator()() const
        {
            if (wanted())
                state->setSelected(std::nullopt);
        }
    };

    // A "Discard Changes?" raised by a let-go alone asks about nothing once
    // its row is listed again.
    void dropLetGoOfRowBack()
    {
        UnsavedChangesManager &changes = unsavedChanges();
        if (!changes.showingDiscardConfirmation())
            return;
        const UnsavedChangesManager::NavigationAction pending = changes.pendingNavigationAction();
        const LetGo *letGo = pending.template target<LetGo>();
        if (letGo && letGo->column == this && heldRow(letGo->gone))
            changes.cancelNavigation();
    }

    // The rows of a load sent as read number `sent`, with the rows re-read by
    // id since then kept as they were re-read.
    QList<Item> keepNewerRows(QList<Item> loaded, quint64 sent)
    {
        for (auto read = m_rowReads.cbegin(); read != m_rowReads.cend(); ++read) {
            if (read.value() < sent)
                continue;
            const std::optional<Item> newer = heldRow(read.key());
            for (Item &row : loaded) {
                if (newer && m_state->idOf(row) == read.key())
                    row = *newer;
            }
        }
        m_rowsRead = sent;
        for (auto read = m_rowReads.begin(); read != m_rowReads.end();)
            read = read.value() < sent ? m_rowReads.erase(read) : std::next(read);
        return loaded;
    }

    // The read number of the newest copy held of row `id`.
    quint64 newestReadOf(qint64 id) const { return std::max(m_rowsRead, m_rowReads.value(id)); }

    std::optional<Item> heldRow(qint64 id) const
    {
        for (const Item &row : m_rows) {
            if (m_state->idOf(row) == id)
                return row;
        }
        return std::nullopt;
    }

    // If a refresh asked for the selection's row: gives the selection the copy
    // of that row held now, found by id (its form stays). A row no longer held
    // ends the selection and its form, through the guard like any other change
    // of the selection: unsaved edits are asked about first.
    void refindSelection()
    {
        const std::optional<qint64> id = m_state->selectedId();
        // A created row not listed yet is no row gone: its form stays.
        if (!id || !m_refinds.contains(*id) || !m_state->selected())
            return;
        if (const std::optional<Item> held = heldRow(*id)) {
            m_state->setSelected(held);
            return;
        }
        const LetGo letGo{this, m_state, *id};
        requestNavigationAfterAnyAsked(letGo, [letGo] { return letGo.wanted(); });
    }

    void filter()
    {
        m_shown.clear();
        const QString search = searchText().toLower();
        for (qsizetype index = 0; index < m_rows.size(); ++index) {
            const Item &row = m_rows.at(index);
            if (m_config.filter && !m_config.filter(row))
                continue;
            if (search.isEmpty() || !m_config.matches || m_config.matches(row, search))
                m_shown.append(index);
        }
    }

    void replaceRow(qint64 id, const Item &fresh)
    {
        for (qsizetype index = 0; index < m_rows.size(); ++index) {
            if (m_state->idOf(m_rows.at(index)) != id)
                continue;
            m_rows[index] = fresh;
            if (index < m_sizes.size())
                m_sizes[index] = QSize();
            // The fresh row may no longer match the search or the filters (or match them now).
            searchTextChanged();
            updateContent();
            break;
        }
        if (m_state->selectedId() == id)
            m_state->setSelected(fresh);
    }

    int shownRowOf(std::optional<qint64> id) const
    {
        if (!id)
            return -1;
        for (qsizetype row = 0; row < m_shown.size(); ++row) {
            if (m_state->idOf(shownItem(int(row))) == *id)
                return int(row);
        }
        return -1;
    }

    // A row's size, measured once for the width of the rows: a list asks for
    // every row's size at each layout, and the rows' texts decide them.
    QSize rowSize(const QStyleOptionViewItem &option, int row) const
    {
        const int width = rowsWidth();
        // The view's font follows the application's; compared as the view's,
        // shared with the option, it costs no copy and no lock per row.
        if (width != m_sizesWidth || m_sizesFont != option.font || m_sizes.size() != m_rows.size()) {
            forgetSizes();
            m_sizesWidth = width;
            m_sizesFont = option.font;
        }
        QSize &size = m_sizes[m_shown.at(row)];
        if (!size.isValid()) {
            size = m_config.sizeHint ? m_config.sizeHint(option, shownItem(row))
                                     : QSize(option.rect.width(), option.fontMetrics.height() * 2);
        }
        return size;
    }

    void forgetSizes() const { m_sizes = QList<QSize>(m_rows.size()); }

    // The open record's row is where the keys move on from, also when the
    // row read again shows as not selected.
    void showSelection() { showSelectedRow(highlightedRow(), shownRowOf(m_state->selectedId())); }

    // The shown row that stands for the selection (-1: none).
    int highlightedRow() const
    {
        if (!m_highlightsEqualRow)
            return shownRowOf(m_state->selectedId());
        const std::optional<Item> &selected = m_state->selected();
        if (!selected)
            return -1;
        for (qsizetype row = 0; row < m_shown.size(); ++row) {
            if (shownItem(int(row)) == *selected)
                return int(row);
        }
        return -1;
    }

    void selectionChanged(std::optional<qint64> previousId)
    {
        showSelection();
        if (const std::optional<Item> &item = m_state->selected()) {
            m_state->setCreating(false);
            if (m_config.selected)
                m_config.selected(*item);
        } else if (previousId && m_reloadsWhenCleared) {
            reloadAndScrollTo(*previousId);
        } else if (previousId && m_scrollsBackWhenCleared) {
            scrollBackTo(*previousId);
        }
    }

    QCoro::Task<> reloadAndScrollTo(qint64 id)
    {
        QPointer<ListColumnBase> guard(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!guard)
            co_return;
        co_await reload();
        if (!guard)
            co_return;
        if (m_scrollsBackWhenCleared)
            scrollBackTo(id);
    }

    // Centres the row of `id` a moment later, once the view has laid out its
    // rows; a row that is gone (or hidden by the search) moves nothing.
    void scrollBackTo(qint64 id)
    {
        QTimer::singleShot(100, this, [this, id] { scrollToRow(shownRowOf(id)); });
    }

    SectionState<Item> *m_state;
    ListColumnConfig<Item> m_config;
    ListColumnModel *m_model = nullptr;
    QList<Item> m_rows;
    QList<qsizetype> m_shown;
    // Measured sizes by place in m_rows (invalid: not measured yet), for the
    // rows' width and the view's font they were measured at.
    mutable QList<QSize> m_sizes;
    mutable int m_sizesWidth = -1;
    mutable QFont m_sizesFont;
    // Loads started, and reads sent (loads and rows re-read by id), counted
    // so that an older answer never replaces a newer one.
    quint64 m_loadsStarted = 0;
    quint64 m_readsSent = 0;
    // The read the held rows come from, and the later reads of single rows.
    quint64 m_rowsRead = 0;
    QHash<qint64, quint64> m_rowReads;
    // Rows saved since the last load, to be re-found in the selection after the next one.
    QSet<qint64> m_refinds;
    bool m_emptyCreateKeepsSelection = true;
    bool m_keepsSelectionWhenCleared = false;
    bool m_reloadsWhenCleared = true;
    bool m_reloadsWhenCreateEnds = true;
    bool m_scrollsBackWhenCleared = true;
    bool m_highlightsEqualRow = false;
};
