#include "components/form/DiscardChangesDialog.h"
#include "components/widgets/EmptyStateView.h"
#include "components/list/ListColumn.h"
#include "services/UnsavedChangesManager.h"
#include "support/KeyboardRing.h"
#include "support/TestPalettes.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct Row {
    qint64 id = 0;
    QString title;
    bool operator==(const Row &) const = default;
};

// One held read's way to answer.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

// A rich editor's edits, on their way while `onItsWay` holds. Taking them
// waits for the gate; once it opens the form holds them.
struct EditsOnTheirWay {
    QObject form;
    Gate gate;
    bool onItsWay = true;
    int taken = 0;
};

// Stands in for the backend: rows to hand out, failures to raise, and a gate
// that holds a load until the test opens it. Reads held one by one answer
// with the rows as they were when the read was sent, as a server does.
class FakeSource : public QObject
{
    Q_OBJECT
public:
    QList<Row> rows;
    bool failLoad = false;
    bool failFetch = false;
    bool holdLoads = false;
    bool holdEachRead = false;
    int loads = 0;
    int fetches = 0;
    // Reads sent while holdEachRead is on, numbered from 1, loads and fetches alike.
    int heldReads = 0;
    // Held reads that have answered (or failed).
    int answered = 0;

    QCoro::Task<QList<Row>> load()
    {
        ++loads;
        if (holdEachRead) {
            const QList<Row> asSent = rows;
            const bool fails = failLoad;
            co_await heldRead();
            ++answered;
            if (fails)
                throw std::runtime_error("The network connection was lost.");
            co_return QList<Row>(asSent);
        }
        if (holdLoads)
            co_await qCoro(this, &FakeSource::released);
        if (failLoad)
            throw std::runtime_error("The network connection was lost.");
        // A copy: QCoro moves from an lvalue that is co_returned.
        co_return QList<Row>(rows);
    }

    QCoro::Task<std::optional<Row>> fetchOne(qint64 id)
    {
        ++fetches;
        const QList<Row> asSent = rows;
        if (holdEachRead) {
            co_await heldRead();
            ++answered;
        }
        if (failFetch)
            throw std::runtime_error("timed out");
        for (const Row &row : asSent) {
            if (row.id == id)
                co_return Row(row);
        }
        co_return std::nullopt;
    }

    void release() { emit released(); }
    // Lets the held read `number` answer.
    void releaseRead(int number) { emit gates.at(number - 1)->opened(); }

signals:
    void released();

private:
    std::vector<std::unique_ptr<Gate>> gates;

    QCoro::Task<> heldRead()
    {
        gates.push_back(std::make_unique<Gate>());
        ++heldReads;
        co_await qCoro(gates.back().get(), &Gate::opened);
    }
};

using Content = ListColumnBase::Content;
using LoadingShown = ListColumnBase::LoadingShown;

} // namespace

class TestListColumn : public QObject
{
    Q_OBJECT

    FakeSource *source = nullptr;
    UnsavedChangesManager *unsavedChanges = nullptr;
    SectionState<Row> *state = nullptr;
    ListColumn<Row> *column = nullptr;
    // How often each row was measured, and the rows that measure tall.
    QHash<qint64, int> measured;
    QSet<qint64> tall;
    // The view's width at each measuring, when rows are measured for it as real rows are.
    bool rowsFollowWidth = false;
    QList<int> measuredWidths;
    // Off: the column has no read of one row, so a refresh id reloads every row.
    bool readsOneRow = true;
    // The section's own filter: rows whose id is listed here are hidden.
    QSet<qint64> filteredOut;

    ListColumn<Row> *makeColumn()
    {
        ListColumnConfig<Row> config;
        config.texts = {QStringLiteral("rowListView"), QStringLiteral("Rows"), QStringLiteral("Search rows"),
                        QStringLiteral("Loading rows..."), QStringLiteral("No Rows"), QStringLiteral("doc.text"),
                        QStringLiteral("No rows yet"), QStringLiteral("New Row"), QStringLiteral("Create Row"),
                        QStringLiteral("Failed to refresh row: "), {}};
        FakeSource *fake = source;
        config.load = [fake] { return fake->load(); };
        if (readsOneRow)
            config.fetchOne = [fake](qint64 id) { return fake->fetchOne(id); };
        config.filter = [this](const Row &row) { return !filteredOut.contains(row.id); };
        config.matches = [](const Row &row, const QString &search) { return row.title.toLower().contains(search); };
        config.paint = [](QPainter *painter, const QStyleOptionViewItem &option, const Row &row) {
            painter->drawText(option.rect, Qt::AlignVCenter, row.title);
        };
        config.text = [](const Row &row) { return row.title; };
        config.sizeHint = [this](const QStyleOptionViewItem &option, const Row &row) {
            ++measured[row.id];
            int width = 100;
            if (rowsFollowWidth) {
                width = static_cast<const QAbstractItemView *>(option.widget)->viewport()->width() - 16;
                measuredWidths.append(width);
            }
            return QSize(width, tall.contains(row.id) ? 60 : 30);
        };
        column = new ListColumn<Row>(*state, *unsavedChanges, config);
        column->resize(320, 480);
        column->show();
        return column;
    }

    QWidget *page() const { return column->findChild<QStackedWidget *>(QStringLiteral("listContent"))->currentWidget(); }

    void clickRow(int row)
    {
        QListView *view = column->listView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    int highlightedRow() const
    {
        const QModelIndexList selected = column->listView()->selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    }

    // With `handedOverAtOnce` the page hands its text over as the take
    // starts (nothing is on its way any more) and only the form's taking it
    // in waits for the gate.
    void watch(EditsOnTheirWay &edits, bool handedOverAtOnce)
    {
        unsavedChanges->watchEditsOnTheirWay(
            &edits.form, [&edits] { return edits.onItsWay; },
            [this, &edits, handedOverAtOnce]() -> QCoro::Task<void> {
                if (handedOverAtOnce)
                    edits.onItsWay = false;
                co_await qCoro(&edits.gate, &Gate::opened);
                edits.onItsWay = false;
                unsavedChanges->setHasUnsavedChanges(true);
                ++edits.taken;
            });
    }

    void loadThreeRows()
    {
        source->rows = {{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta")}, {3, QStringLiteral("Gamma")}};
        makeColumn();
        QTRY_COMPARE(column->content(), Content::Rows);
        QVERIFY(!column->isLoading());
    }

private slots:
    void init()
    {
        source = new FakeSource;
        measured.clear();
        tall.clear();
        rowsFollowWidth = false;
        measuredWidths.clear();
        readsOneRow = true;
        filteredOut.clear();
        unsavedChanges = new UnsavedChangesManager;
        state = new SectionState<Row>;
    }

    void cleanup()
    {
        delete column;
        column = nullptr;
        delete state;
        delete unsavedChanges;
        delete source;
    }

    void contentIsOneFunctionOfTheData_data()
    {
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("shown");
        QTest::addColumn<LoadingShown>("loadingShown");
        QTest::addColumn<Content>("expected");
        const LoadingShown keeps = LoadingShown::WithoutRows;
        QTest::newRow("first load") << true << false << 0 << 0 << keeps << Content::Loading;
        QTest::newRow("reload keeps rows") << true << false << 3 << 3 << keeps << Content::Rows;
        QTest::newRow("reload with search miss") << true << false << 3 << 0 << keeps << Content::NoResults;
        QTest::newRow("error without rows") << false << true << 0 << 0 << keeps << Content::Error;
        QTest::newRow("error over earlier rows") << false << true << 3 << 3 << keeps << Content::Error;
        QTest::newRow("error over a search miss") << false << true << 3 << 0 << keeps << Content::Error;
        QTest::newRow("rows") << false << false << 3 << 2 << keeps << Content::Rows;
        QTest::newRow("no search results") << false << false << 3 << 0 << keeps << Content::NoResults;
        QTest::newRow("nothing yet") << false << false << 0 << 0 << keeps << Content::Empty;
        // Columns whose indicator shows while loading, rows or not.
        for (LoadingShown shownWhile : {LoadingShown::EveryLoad, LoadingShown::FirstLoad}) {
            const QByteArray kind = shownWhile == LoadingShown::EveryLoad ? "every load" : "first load";
            QTest::newRow(kind + ": loading over rows") << true << false << 3 << 3 << shownWhile << Content::Loading;
            QTest::newRow(kind + ": loading over a search miss")
                << true << false << 3 << 0 << shownWhile << Content::Loading;
            QTest::newRow(kind + ": loading, no rows") << true << false << 0 << 0 << shownWhile << Content::Loading;
            QTest::newRow(kind + ": error over earlier rows")
                << false << true << 3 << 3 << shownWhile << Content::Error;
            QTest::newRow(kind + ": rows") << false << false << 3 << 3 << shownWhile << Content::Rows;
        }
    }

    void contentIsOneFunctionOfTheData()
    {
        QFETCH(bool, isLoading);
        QFETCH(bool, hasError);
        QFETCH(int, rows);
        QFETCH(int, shown);
        QFETCH(LoadingShown, loadingShown);
        QFETCH(Content, expected);
        QCOMPARE(ListColumnBase::contentFor(isLoading, hasError, rows, shown, loadingShown), expected);
    }

    void showsLoadingThenRowsAndWhileReloading_data()
    {
        QTest::addColumn<LoadingShown>("loadingShown");
        QTest::addColumn<bool>("reloadLoads");
        QTest::addColumn<Content>("whileReloading");
        QTest::newRow("rows kept") << LoadingShown::WithoutRows << true << Content::Rows;
        QTest::newRow("every load") << LoadingShown::EveryLoad << true << Content::Loading;
        QTest::newRow("first load only") << LoadingShown::FirstLoad << false << Content::Rows;
    }

    void showsLoadingThenRowsAndWhileReloading()
    {
        QFETCH(LoadingShown, loadingShown);
        QFETCH(bool, reloadLoads);
        QFETCH(Content, whileReloading);
        source->rows = {{1, QStringLiteral("Alpha")}};
        source->holdLoads = true;
        makeColumn();
        column->setLoadingShown(loadingShown);
        QTRY_COMPARE(source->loads, 1);
        QCOMPARE(column->content(), Content::Loading);
        QCOMPARE(page()->objectName(), QStringLiteral("loadingState"));
        QCOMPARE(page()->findChild<QLabel *>(QStringLiteral("loadingLabel"))->text(), QStringLiteral("Loading rows..."));
        source->release();
        QTRY_COMPARE(column->content(), Content::Rows);
        QVERIFY(!column->isLoading());

        column->reload();
        QCOMPARE(column->isLoading(), reloadLoads);
        QCOMPARE(column->content(), whileReloading);
        source->release();
        QTRY_VERIFY(!column->isLoading());
        QCOMPARE(column->content(), Content::Rows);
    }

    void theListWithTheKeyboardShowsItsRow_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("chosen");
        for (const auto &[name, palette] : TestPalettes::all()) {
            QTest::addRow("%s, the chosen row", qPrintable(name)) << palette << true;
            QTest::addRow("%s, a row the keys moved to", qPrintable(name)) << palette << false;
        }
    }

    // While the list has the keyboard, the row its arrow keys move from
    // shows it plainly, chosen or not; no other row does, and nothing does
    // once another control has the keyboard.
    void theListWithTheKeyboardShowsItsRow()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, chosen);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        loadThreeRows();
        column->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(column));
        clickRow(0);
        QListView *view = column->listView();
        if (!chosen)
            view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        auto *search = column->findChild<QLineEdit *>(QStringLiteral("searchField"));
        const qreal ring = keyboardRingContrast(view, view->currentIndex(), search);
        QVERIFY2(ring >= 3, qPrintable(QString::number(ring)));
        QCOMPARE(keyboardRingContrast(view, view->model()->index(2, 0), search), 1.0);
    }

    void failedLoadShowsErrorScreenOnlyWithoutRows()
    {
        source->failLoad = true;
        makeColumn();
        QTRY_COMPARE(column->content(), Content::Error);
        auto *error = qobject_cast<EmptyStateView *>(page());
        QVERIFY(error);
        QCOMPARE(error->title(), QStringLiteral("Error"));
        QCOMPARE(error->description(), QStringLiteral("The network connection was lost."));
        source->failLoad = false;
        column->reload();
        QTRY_COMPARE(column->content(), Content::Empty);
        QVERIFY(!column->errorMessage());
    }

    void failedReloadShowsTheErrorInPlaceOfTheRows_data()
    {
        QTest::addColumn<LoadingShown>("loadingShown");
        QTest::addColumn<Content>("whileReloading");
        QTest::newRow("rows kept") << LoadingShown::WithoutRows << Content::Rows;
        QTest::newRow("every load") << LoadingShown::EveryLoad << Content::Loading;
        QTest::newRow("first load only") << LoadingShown::FirstLoad << Content::Rows;
    }

    // A reload that fails hides the rows behind the error, whatever the column
    // shows while loading; the rows and the selection are kept, and the next
    // load shows them again as soon as it starts.
    void failedReloadShowsTheErrorInPlaceOfTheRows()
    {
        QFETCH(LoadingShown, loadingShown);
        QFETCH(Content, whileReloading);
        loadThreeRows();
        column->setLoadingShown(loadingShown);
        clickRow(1);
        source->failLoad = true;
        source->rows.removeAt(1);
        column->reload();
        QTRY_VERIFY(column->errorMessage());
        QVERIFY(!column->isLoading());
        QCOMPARE(column->content(), Content::Error);
        auto *error = qobject_cast<EmptyStateView *>(page());
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->title(), QStringLiteral("Error"));
        QCOMPARE(error->description(), QStringLiteral("The network connection was lost."));
        QVERIFY(!column->listView()->isVisible());
        QCOMPARE(column->rows().size(), 3);
        QCOMPARE(state->selectedId(), std::optional<qint64>(2));

        source->failLoad = false;
        source->holdLoads = true;
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QVERIFY(!column->errorMessage());
        QCOMPARE(column->content(), whileReloading);
        if (whileReloading == Content::Rows) {
            QCOMPARE(page(), static_cast<QWidget *>(column->listView()));
            QCOMPARE(highlightedRow(), 1);
        }
        source->release();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!column->isLoading());
        QCOMPARE(column->content(), Content::Rows);
        QCOMPARE(column->rows().size(), 2);
        // The open row is gone from the list but stays selected.
        QCOMPARE(state->selectedId(), std::optional<qint64>(2));
    }

    void emptyStateOffersCreate_data()
    {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<bool>("edits");
        QTest::newRow("list column") << false << false;
        QTest::newRow("list column, unsaved edits") << false << true;
        QTest::newRow("screen of its own") << true << false;
    }

    // An empty list shows its title, its description and "Create Row" in the
    // rows' place. "Create Row" turns create mode on and, in the home window's
    // column, leaves the selection as it is (an open row the list no longer
    // holds); a screen of its own leaves the row for the create form. With
    // unsaved edits it first asks "Discard Changes?", and only "Discard" goes on.
    void emptyStateOffersCreate()
    {
        QFETCH(bool, screen);
        QFETCH(bool, edits);
        makeColumn();
        DiscardChangesDialog discard(unsavedChanges, column);
        if (screen)
            column->presentAsScreen();
        QTRY_COMPARE(column->content(), Content::Empty);
        state->setSelected(Row{7, QStringLiteral("Deleted elsewhere")});
        unsavedChanges->setHasUnsavedChanges(edits);
        auto *empty = qobject_cast<EmptyStateView *>(page());
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!column->listView()->isVisible());
        QStringList texts;
        for (QLabel *label : empty->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        QCOMPARE(texts, (QStringList{QStringLiteral("No Rows"), QStringLiteral("No rows yet")}));
        auto *create = empty->findChild<QPushButton *>(QStringLiteral("emptyCreateButton"));
        QVERIFY(create->isVisible() && create->isEnabled());
        QCOMPARE(create->text(), QStringLiteral("Create Row"));
        QTest::mouseClick(create, Qt::LeftButton);
        if (edits) {
            QMessageBox *asked = discard.shownDialog();
            QVERIFY(asked);
            QCOMPARE(asked->windowTitle(), QStringLiteral("Discard Changes?"));
            QVERIFY(!state->isCreating());
            QTest::mouseClick(asked->findChild<QPushButton *>(QStringLiteral("discardButton")), Qt::LeftButton);
            QVERIFY(!discard.shownDialog());
        } else {
            QVERIFY(!discard.shownDialog());
        }
        QVERIFY(state->isCreating());
        QCOMPARE(state->selectedId(), screen ? std::nullopt : std::optional<qint64>(7));
        // The list itself still offers the same, and highlights nothing.
        QCOMPARE(page(), static_cast<QWidget *>(empty));
        QVERIFY(create->isVisible());
        QCOMPARE(highlightedRow(), -1);
    }

    void searchFiltersAndShowsNoResults()
    {
        loadThreeRows();
        auto *search = column->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Search rows"));
        QTest::keyClicks(search, QStringLiteral("MM"));
        QCOMPARE(column->shownRows(), (QList<Row>{{3, QStringLiteral("Gamma")}}));
        QCOMPARE(column->listView()->model()->rowCount(), 1);

        search->setText(QStringLiteral("zzz"));
        QCOMPARE(column->content(), Content::NoResults);
        auto *noResults = qobject_cast<EmptyStateView *>(page());
        QCOMPARE(noResults->title(), QStringLiteral("No Results for “zzz”"));
        QCOMPARE(noResults->description(), QStringLiteral("Check the spelling or try a new search."));

        search->clear();
        QCOMPARE(column->shownRows().size(), 3);
    }

    void choosingARowWithoutEditsSelectsItAndEndsCreateMode()
    {
        loadThreeRows();
        state->setCreating(true);
        QTRY_VERIFY(!column->isLoading());
        clickRow(1);
        QCOMPARE(state->selectedId(), std::optional<qint64>(2));
        QVERIFY(!state->isCreating());
        QCOMPARE(highlightedRow(), 1);
    }

    void choosingARowWithEditsAsksFirst_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("discard") << true;
        QTest::newRow("cancel") << false;
    }

    void choosingARowWithEditsAsksFirst()
    {
        QFETCH(bool, discard);
        loadThreeRows();
        clickRow(0);
        unsavedChanges->setHasUnsavedChanges(true);

        clickRow(2);
        // The old row stays selected, in the state and on screen, while the dialog is up.
        QVERIFY(unsavedChanges->showingDiscardConfirmation());
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        QCOMPARE(highlightedRow(), 0);

        if (discard) {
            unsavedChanges->confirmDiscard();
            QCOMPARE(state->selectedId(), std::optional<qint64>(3));
            QCOMPARE(highlightedRow(), 2);
        } else {
            unsavedChanges->cancelNavigation();
            QCOMPARE(state->selectedId(), std::optional<qint64>(1));
            QCOMPARE(highlightedRow(), 0);
            QVERIFY(unsavedChanges->hasUnsavedChanges());
        }
    }

    void createCommandIsGuardedLikeAnyNavigation()
    {
        loadThreeRows();
        clickRow(0);
        unsavedChanges->setHasUnsavedChanges(true);
        auto *create = column->findChild<QToolButton *>(QStringLiteral("createButton"));
        // The symbol alone: no tooltip, but a name for assistive tools.
        QVERIFY(create->toolTip().isEmpty());
        QCOMPARE(create->accessibleName(), QStringLiteral("New Row"));
        create->click();
        QVERIFY(unsavedChanges->showingDiscardConfirmation());
        QVERIFY(!state->isCreating());
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));

        unsavedChanges->confirmDiscard();
        QVERIFY(state->isCreating());
        QVERIFY(!state->selectedId());
    }

    void createWhileCreatingDoesNothing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("rowSelected");
        const QString plus = QStringLiteral("createButton");
        const QString emptyCreate = QStringLiteral("emptyCreateButton");
        QTest::newRow("New twice") << plus << plus << false;
        QTest::newRow("empty state's Create twice") << emptyCreate << emptyCreate << false;
        QTest::newRow("empty state's Create twice, a row still selected") << emptyCreate << emptyCreate << true;
        QTest::newRow("New after the empty state's Create") << emptyCreate << plus << false;
    }

    // "New" or the empty state's "Create" while a create form is open, whose
    // edits always count as unsaved: create mode is on already, so nothing is
    // asked and the host keeps its form with what was typed.
    void createWhileCreatingDoesNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(bool, rowSelected);
        makeColumn();
        QTRY_COMPARE(column->content(), Content::Empty);
        if (rowSelected)
            state->setSelected(Row{7, QStringLiteral("Deleted elsewhere")});
        column->findChild<QAbstractButton *>(first)->click();
        QVERIFY(state->isCreating());
        QSignalSpy creatingChanges(state, &SectionStateBase::creatingChanged);
        unsavedChanges->setHasUnsavedChanges(true);

        column->findChild<QAbstractButton *>(again)->click();
        QVERIFY(!unsavedChanges->showingDiscardConfirmation());
        QVERIFY(!unsavedChanges->pendingNavigationAction());
        QVERIFY(unsavedChanges->hasUnsavedChanges());
        QVERIFY(state->isCreating());
        QVERIFY(creatingChanges.isEmpty());
        QCOMPARE(state->selectedId(), rowSelected ? std::optional<qint64>(7) : std::nullopt);
    }

    void newWhileCreatingLetsGoOfARowStillSelectedThroughTheGuard_data()
    {
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("discard");
        QTest::newRow("Discard") << true << true;
        QTest::newRow("Cancel") << true << false;
        QTest::newRow("nothing unsaved") << false << false;
    }

    // The empty state's "Create" left a row selected; "New" then clears the
    // selection, which meets the guard like any change of it: the create
    // form's edits are asked about. "Discard" ends with no selection and no
    // create mode, "Cancel" keeps both; with nothing unsaved the selection
    // is let go of and create mode stays.
    void newWhileCreatingLetsGoOfARowStillSelectedThroughTheGuard()
    {
        QFETCH(bool, edits);
        QFETCH(bool, discard);
        makeColumn();
        DiscardChangesDialog dialog(unsavedChanges, column);
        QTRY_COMPARE(column->content(), Content::Empty);
        state->setSelected(Row{7, QStringLiteral("Deleted elsewhere")});
        QTest::mouseClick(column->findChild<QPushButton *>(QStringLiteral("emptyCreateButton")), Qt::LeftButton);
        QVERIFY(state->isCreating());
        QCOMPARE(state->selectedId(), std::optional<qint64>(7));
        unsavedChanges->setHasUnsavedChanges(edits);

        QTest::mouseClick(column->findChild<QToolButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        if (!edits) {
            QVERIFY(!dialog.shownDialog());
            QVERIFY(!state->selectedId());
            QVERIFY(state->isCreating());
            return;
        }
        QMessageBox *asked = dialog.shownDialog();
        QVERIFY(asked);
        QCOMPARE(asked->windowTitle(), QStringLiteral("Discard Changes?"));
        // Nothing changes while the question is up.
        QCOMPARE(state->selectedId(), std::optional<qint64>(7));
        QVERIFY(state->isCreating());
        const QString answer = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        QTest::mouseClick(asked->findChild<QPushButton *>(answer), Qt::LeftButton);
        QVERIFY(!dialog.shownDialog());
        if (discard) {
            QVERIFY(!state->selectedId());
            QVERIFY(!state->isCreating());
            QVERIFY(!unsavedChanges->hasUnsavedChanges());
        } else {
            QCOMPARE(state->selectedId(), std::optional<qint64>(7));
            QVERIFY(state->isCreating());
            QVERIFY(unsavedChanges->hasUnsavedChanges());
        }
    }

    void refreshIdReplacesOneRowInPlace()
    {
        loadThreeRows();
        clickRow(1);
        const int loadsBefore = source->loads;
        source->rows[1].title = QStringLiteral("Beta, edited");
        source->rows.append({4, QStringLiteral("Delta")});

        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().at(1).title, QStringLiteral("Beta, edited"));
        QCOMPARE(column->rows().size(), 3); // refreshing one row adds none
        QCOMPARE(state->selected()->title, QStringLiteral("Beta, edited"));
        QCOMPARE(highlightedRow(), 1);
        QCOMPARE(source->loads, loadsBefore);
    }

    // A list asks for every row's size at each layout: rows are measured once,
    // again only when the width changes or their own height may have.
    void rowsAreMeasuredAgainOnlyWhenTheirHeightMayChange()
    {
        loadThreeRows();
        QListView *view = column->listView();
        const auto height = [view](int row) { return view->visualRect(view->model()->index(row, 0)).height(); };
        QTRY_COMPARE(measured.value(3), 1);
        QCOMPARE(measured.value(1), 1);
        QCOMPARE(height(1), 30 + 8);

        // A lock on row 2 gives it another line; rows 1 and 3 keep their sizes.
        tall.insert(2);
        column->rowHeightsChanged({2});
        QCOMPARE(height(1), 60 + 8);
        QCOMPARE(measured.value(2), 2);
        QCOMPARE(measured.value(1), 1);
        QCOMPARE(measured.value(3), 1);
        // Row 3 lies below the taller row 2.
        QCOMPARE(view->visualRect(view->model()->index(2, 0)).top(),
                 view->visualRect(view->model()->index(1, 0)).bottom() + 1);

        // A repaint that moves no row measures nothing.
        column->rowHeightsChanged({});
        view->doItemsLayout();
        QCOMPARE(measured.value(1), 1);
        QCOMPARE(measured.value(2), 2);

        // A row re-read after a save is measured again, alone.
        tall.remove(2);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        view->doItemsLayout();
        QCOMPARE(measured.value(2), 3);
        QCOMPARE(height(1), 30 + 8);
        QCOMPARE(measured.value(1), 1);

        // Another width measures every row again (a list whose rows follow its width).
        view->setResizeMode(QListView::Adjust);
        column->resize(column->width() + 40, column->height());
        QTRY_COMPARE(measured.value(3), 2);
        QCOMPARE(measured.value(1), 2);

        // A section that changed what every row reads has them measured at the next layout.
        column->rowsDecorationChanged();
        view->doItemsLayout();
        QCOMPARE(measured.value(1), 3);
        QCOMPARE(measured.value(3), 3);

        // Another application font measures every row again.
        const QFont applicationFont = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(applicationFont); });
        QFont larger = applicationFont;
        larger.setPointSize(applicationFont.pointSize() + 6);
        QApplication::setFont(larger);
        QTRY_COMPARE(measured.value(1), 4);
        QCOMPARE(measured.value(3), 4);
    }

    // A list longer than its column gains a vertical scroll bar with its first
    // layout, which narrows the rows: they are shown measured for the narrower
    // width, never wider than the list, and the list never scrolls sideways.
    void longListRowsFitTheWidthLeftByTheScrollBar()
    {
        rowsFollowWidth = true;
        for (qint64 id = 1; id <= 200; ++id)
            source->rows.append({id, QStringLiteral("Row %1").arg(id)});
        makeColumn();
        QListView *view = column->listView();
        // What the first paint of rows shows.
        struct FirstPaint : QObject
        {
            QListView *view = nullptr;
            std::optional<std::pair<bool, int>> sideways; // horizontal bar shown, row width less the list's
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !sideways && view->model() && view->model()->rowCount() > 0)
                    sideways = {view->horizontalScrollBar()->isVisible(),
                                view->visualRect(view->model()->index(0, 0)).width() - view->viewport()->width()};
                return false;
            }
        } firstPaint;
        firstPaint.view = view;
        view->viewport()->installEventFilter(&firstPaint);
        QTRY_COMPARE(column->content(), Content::Rows);
        QTRY_VERIFY(firstPaint.sideways.has_value());
        QCOMPARE(*firstPaint.sideways, std::make_pair(false, 0));
        QVERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        const int width = view->viewport()->width();
        QCOMPARE(measuredWidths.last(), width - 16);
        QCOMPARE(view->visualRect(view->model()->index(0, 0)).width(), width);
        QCOMPARE(view->visualRect(view->model()->index(0, 0)).height(), 30 + 8);

        // A wider column measures the rows for its width.
        column->resize(column->width() + 60, column->height());
        QTRY_COMPARE(measuredWidths.last(), view->viewport()->width() - 16);
        QCOMPARE(view->visualRect(view->model()->index(0, 0)).width(), view->viewport()->width());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }

    // A long list paints its first screen having measured only its first rows;
    // the rest are measured after. Scrolled down, it keeps its place through
    // new layouts, and a chosen row far down is still scrolled to.
    void longListsPaintBeforeMeasuringEveryRowAndKeepTheirPlace()
    {
        constexpr int count = 2000;
        for (qint64 id = 1; id <= count; ++id)
            source->rows.append({id, QStringLiteral("Row %1").arg(id)});
        makeColumn();
        QListView *view = column->listView();
        const auto rect = [view](int row) { return view->visualRect(view->model()->index(row, 0)); };
        struct FirstPaint : QObject
        {
            QListView *view = nullptr;
            const QHash<qint64, int> *measured = nullptr;
            std::optional<qsizetype> rowsMeasured;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !rowsMeasured && view->model() && view->model()->rowCount() > 0)
                    rowsMeasured = measured->size();
                return false;
            }
        } firstPaint;
        firstPaint.view = view;
        firstPaint.measured = &measured;
        view->viewport()->installEventFilter(&firstPaint);
        QTRY_COMPARE(column->content(), Content::Rows);
        QTRY_VERIFY(firstPaint.rowsMeasured.has_value());
        QVERIFY2(*firstPaint.rowsMeasured < count / 4, qPrintable(QString::number(*firstPaint.rowsMeasured)));
        QTRY_COMPARE(measured.size(), count);
        // Then the scroll bar spans every row.
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), count * (30 + 8) - view->viewport()->height());

        // Scrolled down, a new layout (a decoration every row reads, a row
        // of another height) leaves the same rows on screen.
        view->scrollTo(view->model()->index(1500, 0), QAbstractItemView::PositionAtTop);
        const int top = view->verticalScrollBar()->value();
        QVERIFY(top > 0);
        column->rowsDecorationChanged();
        view->doItemsLayout();
        QCOMPARE(measured.value(count), 2);
        QCOMPARE(view->verticalScrollBar()->value(), top);
        QCOMPARE(rect(1500).top(), 0);
        tall.insert(1601); // row 1600
        column->rowHeightsChanged({1601});
        QCOMPARE(rect(1600).height(), 60 + 8);
        QCOMPARE(view->verticalScrollBar()->value(), top);
        QCOMPARE(rect(1500).top(), 0);

        // The open row far down stays highlighted when the list reloads at its
        // top, and the list stays at its top.
        clickRow(1500);
        QCOMPARE(state->selectedId(), std::optional<qint64>(1501));
        view->scrollToTop();
        column->reload();
        QTRY_VERIFY(!column->isLoading());
        QCOMPARE(highlightedRow(), 1500);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QVERIFY(!view->viewport()->rect().intersects(rect(1500)));
    }

    // The rows read or shown again (a reload, the open row re-read after a
    // save, the end of create mode, the section's own filter) keep the open
    // row highlighted and the list where the user scrolled it, with the open
    // row out of view.
    void rowsShownAgainKeepTheListWhereTheUserLeftIt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("reload") << QStringLiteral("reload");
        QTest::newRow("open row re-read") << QStringLiteral("refresh");
        QTest::newRow("open row re-read with every row") << QStringLiteral("refresh, no one-row read");
        QTest::newRow("end of create mode") << QStringLiteral("create ends");
        QTest::newRow("filter changed") << QStringLiteral("refilter");
        QTest::newRow("search typed") << QStringLiteral("search");
    }

    void rowsShownAgainKeepTheListWhereTheUserLeftIt()
    {
        QFETCH(QString, path);
        readsOneRow = !path.contains(u"no one-row read");
        for (qint64 id = 1; id <= 200; ++id)
            source->rows.append({id, QStringLiteral("Row %1").arg(id)});
        makeColumn();
        QTRY_COMPARE(column->content(), Content::Rows);
        QListView *view = column->listView();
        const auto rect = [view](int row) { return view->visualRect(view->model()->index(row, 0)); };
        view->scrollTo(view->model()->index(150, 0));
        clickRow(150);
        QCOMPARE(state->selectedId(), std::optional<qint64>(151));
        // Scrolled up, away from the open row, though not to the top.
        view->scrollTo(view->model()->index(20, 0), QAbstractItemView::PositionAtTop);
        const int scrolled = view->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QVERIFY(!view->viewport()->rect().intersects(rect(150)));
        const int loadsBefore = source->loads;

        source->rows[150].title = QStringLiteral("Row 151, saved");
        if (path == u"reload") {
            column->reload();
        } else if (path.startsWith(u"refresh")) {
            state->setRefreshId(151);
            QTRY_VERIFY(!state->refreshId());
            QCOMPARE(state->selected()->title, QStringLiteral("Row 151, saved"));
        } else if (path == u"create ends") {
            state->setCreating(true);
            state->setCreating(false);
            QTRY_COMPARE(source->loads, loadsBefore + 1);
        } else if (path == u"refilter") {
            filteredOut.insert(200);
            column->refilter();
            QCOMPARE(column->shownRows().size(), 199);
        } else {
            column->setSearchText(QStringLiteral("row"));
        }
        QTRY_VERIFY(!column->isLoading());
        QCOMPARE(highlightedRow(), 150);
        // The scroll a new current row would bring came at once.
        QCoreApplication::processEvents();
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QVERIFY(!view->viewport()->rect().intersects(rect(150)));
    }

    // The home window's tags, testimonials, users and orders highlight the row
    // equal to the selection in every field; the others, and every screen of
    // its own, the row with the selection's id. Read again with other values,
    // the open row shows as not selected until the selection takes the fresh copy.
    void highlightFollowsTheRecordWhereTheColumnSaysSo_data()
    {
        QTest::addColumn<bool>("equalRow");
        QTest::addColumn<bool>("screen");
        QTest::addColumn<int>("afterChange");
        QTest::newRow("by id") << false << false << 1;
        QTest::newRow("by the whole record") << true << false << -1;
        QTest::newRow("screen of its own") << true << true << 1;
    }

    void highlightFollowsTheRecordWhereTheColumnSaysSo()
    {
        QFETCH(bool, equalRow);
        QFETCH(bool, screen);
        QFETCH(int, afterChange);
        loadThreeRows();
        column->setHighlightsEqualRow(equalRow);
        if (screen)
            column->presentAsScreen();
        clickRow(1);
        const Row chosen = *state->selected();
        QCOMPARE(highlightedRow(), 1);

        source->rows[1].title = QStringLiteral("Beta, changed elsewhere");
        QCoro::waitFor(column->reload());
        QCOMPARE(state->selected(), std::optional<Row>(chosen));
        QCOMPARE(highlightedRow(), afterChange);
        QCOMPARE(column->listView()->selectionModel()->isSelected(column->listView()->model()->index(1, 0)),
                 afterChange == 1);

        // The row re-read for the selection: the selection takes it, and it is highlighted.
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(state->selected()->title, QStringLiteral("Beta, changed elsewhere"));
        QCOMPARE(highlightedRow(), 1);
    }

    void keysMoveOnFromTheOpenRowWhileItIsNotHighlighted_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("reached");
        QTest::newRow("Down") << int(Qt::Key_Down) << qint64(4);
        QTest::newRow("Up") << int(Qt::Key_Up) << qint64(2);
    }

    // Read again with other values, the open row shows as not selected; the
    // keys still move on from it, to the row after or before it, not from the
    // top of the list.
    void keysMoveOnFromTheOpenRowWhileItIsNotHighlighted()
    {
        QFETCH(int, key);
        QFETCH(qint64, reached);
        source->rows = {{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta")}, {3, QStringLiteral("Gamma")},
                        {4, QStringLiteral("Delta")}};
        makeColumn();
        QTRY_COMPARE(column->content(), Content::Rows);
        column->setHighlightsEqualRow(true);
        QListView *view = column->listView();
        clickRow(2);
        QCOMPARE(state->selectedId(), std::optional<qint64>(3));
        source->rows[2].title = QStringLiteral("Gamma, changed elsewhere");
        QCoro::waitFor(column->reload());
        QCOMPARE(highlightedRow(), -1);
        QCOMPARE(state->selected()->title, QStringLiteral("Gamma"));

        view->setFocus();
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(state->selectedId(), std::optional<qint64>(reached));
        QCOMPARE(highlightedRow(), int(reached - 1));
    }

    void returnOpensTheRowTheKeysMovedTo_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        // The keypad's own key, which comes marked as the keypad's: the mark is no modifier held.
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        // With a modifier held either key is left to whatever takes it.
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("Ctrl+Enter on the keypad")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << false;
    }

    // The row the keys moved to without opening it opens with Space, and
    // with Return or the keypad's Enter as well.
    void returnOpensTheRowTheKeysMovedTo()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        loadThreeRows();
        column->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(column));
        clickRow(0);
        QCOMPARE(state->selectedId(), std::optional<qint64>(1));
        QListView *view = column->listView();
        view->setFocus();
        view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(highlightedRow(), 0);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(state->selectedId(), std::optional<qint64>(opens ? 2 : 1));
        QCOMPARE(highlightedRow(), opens ? 1 : 0);
        QVERIFY(view->hasFocus());
    }

    // Without a read of one row, a refresh id reloads every row and gives the
    // selection its fresh copy only when the refreshed row is the one open:
    // another row chosen since keeps the copy it holds, also when the reload
    // no longer lists it.
    void reloadForARefreshReFindsOnlyTheSavedRow_data()
    {
        QTest::addColumn<qint64>("refreshed");
        QTest::addColumn<bool>("openRowGone");
        QTest::addColumn<QString>("openTitle"); // empty: nothing selected
        QTest::newRow("the open row") << qint64(2) << false << QStringLiteral("Beta, saved");
        QTest::newRow("the open row, gone") << qint64(2) << true << QString();
        QTest::newRow("another row") << qint64(1) << false << QStringLiteral("Beta");
        QTest::newRow("another row, open one gone") << qint64(1) << true << QStringLiteral("Beta");
    }

    void reloadForARefreshReFindsOnlyTheSavedRow()
    {
        QFETCH(qint64, refreshed);
        QFETCH(bool, openRowGone);
        QFETCH(QString, openTitle);
        readsOneRow = false;
        loadThreeRows();
        clickRow(1);
        source->rows[0].title = QStringLiteral("Alpha, saved");
        source->rows[1].title = QStringLiteral("Beta, saved");
        if (openRowGone)
            source->rows.removeAt(1);
        const int loadsBefore = source->loads;
        state->setRefreshId(refreshed);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(source->loads, loadsBefore + 1);
        QCOMPARE(column->rows().first().title, QStringLiteral("Alpha, saved"));
        QCOMPARE(state->selected() ? state->selected()->title : QString(), openTitle);
    }

    void savedRowGoneFromTheReloadIsLetGoOfThroughTheGuard_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("Discard") << true;
        QTest::newRow("Cancel") << false;
    }

    // The open row was saved, then typed into again while the reload for it
    // ran; the reload no longer lists it. Its form closes only once the
    // edits were asked about: "Cancel" keeps the row open with its copy.
    void savedRowGoneFromTheReloadIsLetGoOfThroughTheGuard()
    {
        QFETCH(bool, discard);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        source->rows.removeAt(1);
        unsavedChanges->setHasUnsavedChanges(true);
        state->setRefreshId(2);
        QTRY_VERIFY(dialog.shownDialog());
        QCOMPARE(column->rows().size(), 2);
        QCOMPARE(state->selected(), std::optional<Row>(open));
        QVERIFY(!state->refreshId());
        const QString answer = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(answer), Qt::LeftButton);
        QCOMPARE(state->selected(), discard ? std::nullopt : std::optional<Row>(open));
        QCOMPARE(unsavedChanges->hasUnsavedChanges(), !discard);
    }

    void aRowListedAgainIsNotLetGoOf_data()
    {
        QTest::addColumn<bool>("afterAWayOut");
        QTest::newRow("its own question") << false;
        QTest::newRow("after a way out asked about") << true;
    }

    // A reload no longer lists the open row while its form holds edits, and
    // a later one lists it again: the question its let-go raised is dropped
    // and the row stays open with its edits; a let-go that followed a way
    // out being asked about leaves the row open when that one is answered
    // "Discard".
    void aRowListedAgainIsNotLetGoOf()
    {
        QFETCH(bool, afterAWayOut);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        unsavedChanges->setHasUnsavedChanges(true);
        int wentOut = 0;
        if (afterAWayOut) {
            unsavedChanges->requestNavigation([&wentOut] { ++wentOut; });
            QTRY_VERIFY(dialog.shownDialog());
        }
        const Row gone = source->rows.takeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);
        QTRY_VERIFY(dialog.shownDialog());

        source->rows.insert(1, gone);
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(column->rows().size(), 3);
        if (afterAWayOut) {
            QVERIFY(dialog.shownDialog());
            QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                              Qt::LeftButton);
            QCOMPARE(wentOut, 1);
        } else {
            QVERIFY(!dialog.shownDialog());
            QVERIFY(unsavedChanges->hasUnsavedChanges());
        }
        QCOMPARE(state->selected(), std::optional<Row>(open));
    }

    // A reload no longer lists the open row while a rich editor's edits are
    // on their way, so its let-go waits for them before it asks; a later
    // reload lists the row again meanwhile. Once the edits are in, nothing is
    // asked and the row stays open with them.
    void aRowListedAgainWhileTheEditsAreTakenIsNotAskedAbout()
    {
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        EditsOnTheirWay edits;
        watch(edits, true);
        const Row gone = source->rows.takeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);

        source->rows.insert(1, gone);
        QSignalSpy finished(column, &ListColumnBase::loadFinished);
        column->reload();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(column->rows().size(), 3);
        emit edits.gate.opened();
        QTRY_VERIFY(unsavedChanges->hasUnsavedChanges());
        // The question would come in the same turn as the edits.
        QCoreApplication::processEvents();
        QVERIFY(!dialog.shownDialog());
        QVERIFY(!unsavedChanges->showingDiscardConfirmation());
        QCOMPARE(state->selected(), std::optional<Row>(open));
    }

    // The user clicked another row and is being asked about the open row's
    // edits when a reload no longer lists the open row: the question's answer
    // still does what the click asked for. So it does when the reload comes
    // while the edits on their way from a rich editor are being taken, before
    // the question shows.
    void aQuestionOpenWhenTheReloadLetsGoKeepsTheClick_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("takeOnItsWay");
        QTest::newRow("Discard") << true << false;
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("Discard, edits being taken") << true << true;
        QTest::newRow("Cancel, edits being taken") << false << true;
    }

    void aQuestionOpenWhenTheReloadLetsGoKeepsTheClick()
    {
        QFETCH(bool, discard);
        QFETCH(bool, takeOnItsWay);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        // A rich editor's text on its way, handed over once the gate opens.
        EditsOnTheirWay edits;
        edits.onItsWay = takeOnItsWay;
        watch(edits, false);
        if (!takeOnItsWay)
            unsavedChanges->setHasUnsavedChanges(true);
        clickRow(0);
        if (!takeOnItsWay)
            QTRY_VERIFY(dialog.shownDialog());
        const Row clicked = column->rows().at(0);
        source->rows.removeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);
        QCOMPARE(state->selected(), std::optional<Row>(open));
        if (takeOnItsWay) {
            QVERIFY(!dialog.shownDialog());
            emit edits.gate.opened();
            QTRY_VERIFY(dialog.shownDialog());
        }
        const QString answer = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(answer), Qt::LeftButton);
        QCOMPARE(state->selected(), std::optional<Row>(discard ? clicked : open));
        QCOMPARE(unsavedChanges->hasUnsavedChanges(), !discard);
    }

    void aReloadWhileTheClickWaitsForTheEditorsEditsFollowsIt_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("Discard") << true;
        QTest::newRow("Cancel") << false;
    }

    // The user clicked another row, and the click waits for the rich
    // editor's edits: the page has handed its text over (nothing is on its
    // way any more), but the form has not taken it in when a reload no
    // longer lists the open row. The form holds no change yet, and may
    // hold one a moment later: the reload's let-go waits with the click and
    // follows its question rather than closing the form unasked.
    void aReloadWhileTheClickWaitsForTheEditorsEditsFollowsIt()
    {
        QFETCH(bool, discard);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        EditsOnTheirWay edits;
        watch(edits, true);
        clickRow(0);
        const Row clicked = column->rows().at(0);
        source->rows.removeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);
        QCOMPARE(state->selected(), std::optional<Row>(open));
        QVERIFY(!dialog.shownDialog());
        emit edits.gate.opened();
        QTRY_VERIFY(dialog.shownDialog());
        const QString answer = discard ? QStringLiteral("discardButton") : QStringLiteral("cancelButton");
        QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(answer), Qt::LeftButton);
        QCOMPARE(state->selected(), std::optional<Row>(discard ? clicked : open));
        QCOMPARE(unsavedChanges->hasUnsavedChanges(), !discard);
        QVERIFY(!dialog.shownDialog());
    }

    // Quitting or signing out asks every window with edits in turn, and
    // nothing is given up before all agreed (a session's end keeps them
    // marked even then: the logout may still be cancelled elsewhere). A
    // reload that no longer lists the open row while this window is being
    // asked must not take the row and its edits away with this window's
    // "Discard" while the round leaves them guarded.
    void aReloadLetsGoDuringAQuitQuestionOnlyOnceTheEditsAreGivenUp_data()
    {
        QTest::addColumn<bool>("otherWindowCancels");
        QTest::addColumn<bool>("stayMarked");
        QTest::addColumn<bool>("letGo");
        QTest::newRow("another window's Cancel") << true << false << false;
        QTest::newRow("a session's end, kept marked") << false << true << false;
        QTest::newRow("a quit agreed") << false << false << true;
    }

    void aReloadLetsGoDuringAQuitQuestionOnlyOnceTheEditsAreGivenUp()
    {
        QFETCH(bool, otherWindowCancels);
        QFETCH(bool, stayMarked);
        QFETCH(bool, letGo);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        const Row open = *state->selected();
        unsavedChanges->setHasUnsavedChanges(true);
        UnsavedChangesManager other;
        other.setHasUnsavedChanges(otherWindowCancels);
        int proceeded = 0;
        int cancelled = 0;
        UnsavedChangesManager::settleAll({unsavedChanges, &other}, {}, [&proceeded] { ++proceeded; },
                                         [&cancelled] { ++cancelled; },
                                         stayMarked ? UnsavedChangesManager::Agreed::StayMarked
                                                    : UnsavedChangesManager::Agreed::GiveUp);
        QTRY_VERIFY(dialog.shownDialog());
        source->rows.removeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);
        QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                          Qt::LeftButton);
        if (otherWindowCancels) {
            QVERIFY(other.showingDiscardConfirmation());
            other.cancelNavigation();
        }
        QCOMPARE(cancelled, otherWindowCancels ? 1 : 0);
        QCOMPARE(proceeded, otherWindowCancels ? 0 : 1);
        // Kept: the row stays open and guarded, as after "Cancel".
        QCOMPARE(unsavedChanges->hasUnsavedChanges(), !letGo);
        QCOMPARE(state->selected(), letGo ? std::nullopt : std::optional<Row>(open));
    }

    // A way out that takes the edits on their way itself before it asks
    // (quitting, which asks every window in turn; a change of section) may
    // be asked about before the reload's own take of them is over: the
    // reload then follows that question instead of replacing it.
    void aReloadWhileAWayOutTakesTheEditsFollowsItsQuestion_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("a quit") << true;
        QTest::newRow("a change of section") << false;
    }

    void aReloadWhileAWayOutTakesTheEditsFollowsItsQuestion()
    {
        QFETCH(bool, quit);
        readsOneRow = false;
        loadThreeRows();
        DiscardChangesDialog dialog(unsavedChanges, column);
        clickRow(1);
        // A rich editor's text on its way, handed over once the gate opens.
        EditsOnTheirWay edits;
        watch(edits, false);
        UnsavedChangesManager other;
        int proceeded = 0;
        int cancelled = 0;
        const auto proceed = [&proceeded] { ++proceeded; };
        if (quit) {
            UnsavedChangesManager::settleAll({unsavedChanges, &other}, {}, proceed, [&cancelled] { ++cancelled; });
        } else {
            // As the sidebar does: the edits taken, then the change decided on.
            [](UnsavedChangesManager *guard, std::function<void()> change) -> QCoro::Task<void> {
                co_await guard->takeEditsOnTheirWay();
                guard->decideNavigation(std::move(change));
            }(unsavedChanges, proceed);
            connect(unsavedChanges, &UnsavedChangesManager::navigationCancelled, this, [&cancelled] { ++cancelled; });
        }
        source->rows.removeAt(1);
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->rows().size(), 2);
        QVERIFY(!dialog.shownDialog());
        emit edits.gate.opened();
        // The way out's take and the reload's are over, and each decided.
        QTRY_COMPARE(edits.taken, 2);
        QVERIFY(dialog.shownDialog());
        QTest::mouseClick(dialog.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                          Qt::LeftButton);
        QCOMPARE(cancelled, 0);
        QCOMPARE(proceeded, 1);
        QCOMPARE(state->selected(), std::nullopt);
        QVERIFY(!dialog.shownDialog());
    }

    void failedReloadForARefreshReFindsTheRowAmongThoseHeld_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("a changed copy held") << true;
        QTest::newRow("the row no longer held") << false;
    }

    // The reload after a save fails: the rows held stay under the error, and
    // the saved row is looked up among them. The copy held (read by a reload
    // since the row was chosen) becomes the selection; a row no longer held
    // ends it, nothing being unsaved.
    void failedReloadForARefreshReFindsTheRowAmongThoseHeld()
    {
        QFETCH(bool, held);
        readsOneRow = false;
        loadThreeRows();
        column->setHighlightsEqualRow(true);
        clickRow(1);
        if (held)
            source->rows[1].title = QStringLiteral("Beta, changed elsewhere");
        else
            source->rows.removeAt(1);
        QCoro::waitFor(column->reload());
        QCOMPARE(state->selected()->title, QStringLiteral("Beta"));
        QCOMPARE(highlightedRow(), -1);
        const QList<Row> before = column->rows();

        source->failLoad = true;
        state->setRefreshId(2);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(column->content(), Content::Error);
        QCOMPARE(column->rows(), before);
        if (held) {
            QCOMPARE(state->selected()->title, QStringLiteral("Beta, changed elsewhere"));
            // The next load shows the row again, highlighted.
            source->failLoad = false;
            QCoro::waitFor(column->reload());
            QCOMPARE(highlightedRow(), 1);
        } else {
            QVERIFY(!state->selected());
        }
    }

    void failedOrEmptyRefreshChangesNothingButClearsTheId_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<qint64>("id");
        QTest::newRow("fetch fails") << true << qint64(2);
        QTest::newRow("row is gone") << false << qint64(99);
    }

    void failedOrEmptyRefreshChangesNothingButClearsTheId()
    {
        QFETCH(bool, fail);
        QFETCH(qint64, id);
        loadThreeRows();
        const QList<Row> before = column->rows();
        source->failFetch = fail;
        source->rows[1].title = QStringLiteral("changed");
        state->setRefreshId(id);
        QTRY_VERIFY(!state->refreshId());
        QCOMPARE(source->fetches, 1);
        QCOMPARE(column->rows(), before);
    }

    void endOfCreateModeReloadsEveryRow()
    {
        loadThreeRows();
        state->setCreating(true);
        const int loadsBefore = source->loads;
        source->rows.append({4, QStringLiteral("Delta")});
        state->setCreating(false);
        QTRY_COMPARE(column->rows().size(), 4);
        QCOMPARE(source->loads, loadsBefore + 1);
        QVERIFY(!state->selectedId()); // the new row is listed, not selected
    }

    void newestLoadDecidesTheRows_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::addColumn<bool>("olderFails");
        QTest::addColumn<bool>("newerFails");
        QTest::newRow("older answers last") << false << false << false;
        QTest::newRow("older fails last") << false << true << false;
        QTest::newRow("older answers first") << true << false << false;
        QTest::newRow("newer fails, older answers last") << false << false << true;
    }

    // A reload sent before a row was created (a refresh, a cleared selection)
    // and answering after the reload at the end of create mode neither takes
    // the created row away again nor shows its failure; while the newer load
    // runs, the older one's answer does not end the loading.
    void newestLoadDecidesTheRows()
    {
        QFETCH(bool, olderFirst);
        QFETCH(bool, olderFails);
        QFETCH(bool, newerFails);
        loadThreeRows();
        column->setLoadingShown(LoadingShown::EveryLoad);
        state->setCreating(true);
        QTRY_VERIFY(!column->isLoading());
        source->holdEachRead = true;
        source->failLoad = olderFails;
        source->rows[0].title = QStringLiteral("Alpha, as the older load read it");
        column->reload();
        QCOMPARE(source->heldReads, 1);
        // The create form stores its row and create mode ends.
        source->rows[0].title = QStringLiteral("Alpha");
        source->rows.append({4, QStringLiteral("Delta")});
        source->failLoad = newerFails;
        state->setCreating(false);
        QTRY_COMPARE(source->heldReads, 2);

        if (olderFirst) {
            source->releaseRead(1);
            QTRY_COMPARE(source->answered, 1);
            QVERIFY(column->isLoading());
            QCOMPARE(column->content(), Content::Loading);
            QCOMPARE(column->rows().first().title, QStringLiteral("Alpha"));
            source->releaseRead(2);
            QTRY_COMPARE(source->answered, 2);
        } else {
            source->releaseRead(2);
            QTRY_COMPARE(source->answered, 1);
            QTRY_VERIFY(!column->isLoading());
            source->releaseRead(1);
            QTRY_COMPARE(source->answered, 2);
        }
        QVERIFY(!column->isLoading());
        QCOMPARE(column->rows().first().title, QStringLiteral("Alpha"));
        if (newerFails) {
            QCOMPARE(column->content(), Content::Error);
            QCOMPARE(column->rows().size(), 3);
        } else {
            QVERIFY(!column->errorMessage());
            QCOMPARE(column->content(), Content::Rows);
            QCOMPARE(column->rows().size(), 4);
            QCOMPARE(column->rows().last().title, QStringLiteral("Delta"));
        }
    }

    void rowReadAfterALoadIsNotUndoneByIt_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("load sent before the save answers last") << true;
        QTest::newRow("row read before a load answers last") << false;
    }

    // A save re-reads its row by id: a reload sent before that read does not
    // bring back the row as it was before the save, and a row read older than
    // a reload does not replace what the reload brought (the selection gets
    // the newer copy).
    void rowReadAfterALoadIsNotUndoneByIt()
    {
        QFETCH(bool, loadFirst);
        loadThreeRows();
        clickRow(1);
        source->holdEachRead = true;
        const QString saved = QStringLiteral("Beta, saved");
        const QString savedAgain = QStringLiteral("Beta, saved again");
        if (loadFirst) {
            source->rows[0].title = QStringLiteral("Alpha, renamed");
            column->reload();
            source->rows[1].title = saved;
            state->setRefreshId(2);
            QCOMPARE(source->heldReads, 2);
            source->releaseRead(2);
            QTRY_VERIFY(!state->refreshId());
            QCOMPARE(column->rows().at(1).title, saved);
            source->releaseRead(1);
            QTRY_COMPARE(source->answered, 2);
            QTRY_VERIFY(!column->isLoading());
            // The reload's other rows are taken.
            QCOMPARE(column->rows().at(0).title, QStringLiteral("Alpha, renamed"));
            QCOMPARE(column->rows().at(1).title, saved);
            QCOMPARE(state->selected()->title, saved);
        } else {
            source->rows[1].title = saved;
            state->setRefreshId(2);
            source->rows[1].title = savedAgain;
            column->reload();
            QCOMPARE(source->heldReads, 2);
            source->releaseRead(2);
            QTRY_VERIFY(!column->isLoading());
            QCOMPARE(column->rows().at(1).title, savedAgain);
            source->releaseRead(1);
            QTRY_VERIFY(!state->refreshId());
            QCOMPARE(column->rows().at(1).title, savedAgain);
            QCOMPARE(state->selected()->title, savedAgain);
        }
        QCOMPARE(highlightedRow(), 1);
    }

    void clearingTheSelectionReloads()
    {
        loadThreeRows();
        clickRow(2);
        const int loadsBefore = source->loads;
        state->clearSelection();
        QTRY_COMPARE(source->loads, loadsBefore + 1);
        QTRY_VERIFY(!column->isLoading());
        QCOMPARE(highlightedRow(), -1);
    }

    // Clearing the selection reloads and brings the row that was open back
    // into view a moment later, unless the column leaves either out.
    void clearingTheSelectionScrollsBackToTheRowThatWasOpen_data()
    {
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("reload, then scroll back") << true << true;
        QTest::newRow("scroll back only") << false << true;
        QTest::newRow("reload only") << true << false;
        QTest::newRow("neither") << false << false;
    }

    void clearingTheSelectionScrollsBackToTheRowThatWasOpen()
    {
        QFETCH(bool, reloads);
        QFETCH(bool, scrolls);
        for (qint64 id = 1; id <= 200; ++id)
            source->rows.append({id, QStringLiteral("Row %1").arg(id)});
        makeColumn();
        column->setReloadsWhenCleared(reloads);
        column->setScrollsBackWhenCleared(scrolls);
        QTRY_COMPARE(column->content(), Content::Rows);
        QListView *view = column->listView();
        view->scrollTo(view->model()->index(150, 0));
        clickRow(150);
        QCOMPARE(state->selectedId(), std::optional<qint64>(151));
        view->scrollToTop();
        const auto rowInView = [view] {
            return view->viewport()->rect().contains(view->visualRect(view->model()->index(150, 0)).center());
        };
        QVERIFY(!view->viewport()->rect().intersects(view->visualRect(view->model()->index(150, 0))));
        const int loadsBefore = source->loads;

        state->clearSelection();
        if (reloads) {
            QTRY_COMPARE(source->loads, loadsBefore + 1);
            QTRY_VERIFY(!column->isLoading());
        }
        if (scrolls) {
            QTRY_VERIFY(rowInView());
        } else {
            // A scroll back would be on its way by now, due 0.1 s after the
            // clearing or the reload: a timer of that length started after it
            // runs out after it.
            QSignalSpy passed(this, &QObject::objectNameChanged);
            QTimer::singleShot(100, this, [this] { setObjectName(QStringLiteral("passed")); });
            QVERIFY(passed.wait());
            setObjectName({});
            QVERIFY(!rowInView());
        }
        // A reload would have started at once; the row's scroll (or the timer) came after it.
        QCOMPARE(source->loads, loadsBefore + (reloads ? 1 : 0));
    }

    void reloadKeepsTheSelection()
    {
        loadThreeRows();
        clickRow(2);
        source->rows.removeAt(2);
        column->reload();
        QTRY_COMPARE(column->rows().size(), 2);
        // The open item stays selected even though no row shows it any more.
        QCOMPARE(state->selectedId(), std::optional<qint64>(3));
        QCOMPARE(highlightedRow(), -1);
    }

    void refreshShortcutReloads()
    {
        loadThreeRows();
        column->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(column));
        const int loadsBefore = source->loads;
        QTest::keyClick(column, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(source->loads, loadsBefore + 1);
        column->findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
        QTRY_COMPARE(source->loads, loadsBefore + 2);
    }
};

QTEST_MAIN(TestListColumn)
#include "tst_listcolumn.moc"
