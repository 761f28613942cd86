/*
 * Runs a pop-out editor window as two nested hosts, each showing one widget at a time: a loading
 * view, an error or not-found view, or its contents. The outer window follows the session, and
 * once the user administers the window's website it reads that website's row and creates the inner
 * host. The inner host then reads the item and shows its form. Both reads are coroutines that may
 * resume after their host is gone or their answer is out of date, so they check for that before
 * touching any member. A deletion travels the other way, from the form through the inner host to
 * the window, which closes.
 */
#include "views/itemwindow/ItemEditorWindow.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/widgets/EmptyStateView.h"
#include "components/widgets/LoadingStateView.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "components/form/FormController.h"
#include "models/BackendConfig.h"
#include "services/AuthManager.h"
#include "views/itemwindow/ItemEditorKinds.h"

#include <QVBoxLayout>

namespace {

// Reads go through the auth manager's client when there is one, and through the shared client
// otherwise.
BackendClient &clientOf(const ViewEnvironment &environment)
{
    return environment.authManager ? environment.authManager->client() : backendClient();
}

} // namespace

StatefulHost::StatefulHost(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

// Runs before QWidget deletes the remaining children, so the guard and dialog that a window owns
// as children outlive the form. If the shown widget is already destroyed, the QPointer is null and
// the delete does nothing.
StatefulHost::~StatefulHost()
{
    // The shown widget goes first: a form still talks to what its host owns.
    delete m_shown.data();
}

void StatefulHost::showLoading(const QString &text)
{
    auto *view = new LoadingStateView(text, this);
    view->setObjectName(QStringLiteral("loadingState"));
    replace(State::Loading, view);
}

void StatefulHost::showEmptyState(State state, const QString &title, const QString &symbol,
                                  const QString &description)
{
    auto *view = new EmptyStateView(title, symbol, description, this);
    view->setObjectName(state == State::Error ? QStringLiteral("errorState") : QStringLiteral("notFoundState"));
    replace(state, view);
}

void StatefulHost::showContents(QWidget *contents)
{
    replace(State::Contents, contents);
}

// The single place where the shown widget and the state change. Widget and state are both set
// before the signal, so a handler reads the new pair. The signal is also emitted when the state
// stays the same, as when one loading view follows another.
void StatefulHost::replace(State state, QWidget *widget)
{
    if (QWidget *old = m_shown.data()) {
        m_layout->removeWidget(old);
        old->hide();
        // Deferred because the call may come from a signal of the old widget itself; hiding it
        // first keeps it off the screen until the event loop deletes it.
        old->deleteLater();
    }
    m_shown = widget;
    m_layout->addWidget(widget);
    widget->show();
    m_state = state;
    emit stateChanged(state);
}

EditorWindowContents::EditorWindowContents(const Website &website, const ItemWindowData &windowData,
                                           const ViewEnvironment &environment, QWidget *parent)
    : StatefulHost(parent)
    , m_website(website)
    , m_windowData(windowData)
    , m_environment(environment)
    , m_kind(ItemEditorKinds::find(windowData.itemType))
{
    setObjectName(QStringLiteral("editorWindowContents"));
    // Every item type has its entry; a window stored by a newer version may name one this one lacks.
    if (!m_kind) {
        showEmptyState(State::NotFound, tr("Not Found"), QStringLiteral("questionmark.folder"),
                       tr("Could not load the requested item"));
        return;
    }
    showLoading(m_kind->loadingText);
    // A QCoro task starts at once and runs on after the returned task is dropped, so the loading
    // view has to be in place before this call.
    loadItem();
}

QCoro::Task<> EditorWindowContents::loadItem()
{
    // Turns null when this object is destroyed during the read; it is tested before any member is
    // used again.
    QPointer<EditorWindowContents> self(this);
    // The copy keeps the callable alive in this frame whatever happens to the window.
    const auto load = m_kind->load;
    ItemEditorKind::FormMaker makeForm;
    std::optional<QString> failure;
    try {
        makeForm = co_await load(clientOf(m_environment), m_website.id, m_windowData.itemId);
    } catch (const std::exception &error) {
        failure = FormController::describe(error);
    }
    if (!self)
        co_return;
    if (failure) {
        showEmptyState(State::Error, tr("Error"), QStringLiteral("exclamationmark.triangle"), *failure);
        co_return;
    }
    // An empty maker means the read succeeded but found no row with this id in this website, which
    // is told apart from a failed read.
    if (!makeForm) {
        showEmptyState(State::NotFound, tr("Not Found"), m_kind->notFoundSymbol, m_kind->notFoundText);
        co_return;
    }
    // No onSave and no onCancel: after a save the window stays on the form.
    FormCallbacks callbacks;
    callbacks.onDelete = [this] { emit itemDeleted(); };
    showContents(makeForm(m_website, callbacks, m_environment, this));
}

// The environment is a copy, altered for this window before followSession() runs, because that
// call may start the load that hands the environment on to the contents and the form. The guard is
// created before the dialog, which takes it as an argument.
ItemEditorWindow::ItemEditorWindow(const ViewEnvironment &environment, const ItemWindowData &windowData,
                                   QWidget *parent)
    : StatefulHost(parent)
    , m_environment(environment)
    , m_windowData(windowData)
    , m_unsavedChangesManager(new UnsavedChangesManager(this))
    , m_discardDialog(new DiscardChangesDialog(m_unsavedChangesManager, this))
{
    setObjectName(QStringLiteral("itemEditorWindow"));
    m_environment.unsavedChangesManager = m_unsavedChangesManager;
    // Sheets opened in this window count their edits in its guard.
    m_unsavedChangesManager->serve(this);
    m_environment.isInPopoutWindow = true;
    if (m_environment.popoutWindowTracker)
        m_environment.popoutWindowTracker->markOpen(windowData.itemType, windowData.itemId);
    if (m_environment.authManager) {
        connect(m_environment.authManager, &AuthManager::authStateChanged, this, &ItemEditorWindow::followSession);
        connect(m_environment.authManager, &AuthManager::adminWebsitesReread, this, &ItemEditorWindow::followSession);
    }
    followSession();
}

ItemEditorWindow::~ItemEditorWindow()
{
    // Makes a website read still under way out of date, even while the QPointer it holds is not
    // yet cleared.
    ++m_loadGeneration;
    if (m_environment.popoutWindowTracker)
        m_environment.popoutWindowTracker->markClosed(m_windowData.itemType, m_windowData.itemId);
}

// The cast holds because loadWebsite() is the one place here that shows contents in the window,
// and it passes an EditorWindowContents. In the other states the shown widget is of another type,
// so the result is null.
EditorWindowContents *ItemEditorWindow::contents() const
{
    return state() == State::Contents ? static_cast<EditorWindowContents *>(shown()) : nullptr;
}

QMessageBox *ItemEditorWindow::discardDialog() const
{
    return m_discardDialog->shownDialog();
}

void ItemEditorWindow::showNotFound()
{
    showEmptyState(State::NotFound, tr("Not Found"), QStringLiteral("questionmark.folder"),
                   tr("Could not load the requested item"));
}

// Called at construction and on each session signal, and decides between three outcomes: loading
// while the session is unsettled, not found without access, or the website. Example: loaded for
// user 7, a reread of the websites with user 7 still signed in changes nothing, while user 8 with
// access starts a new load.
void ItemEditorWindow::followSession()
{
    const AuthManager *authManager = m_environment.authManager;
    const AuthState *session = authManager ? &authManager->authState() : nullptr;
    if (session && session->kind() == AuthState::Case::Loading) {
        // A read started for the earlier session now carries an old number, so its late answer
        // cannot replace this view.
        ++m_loadGeneration;
        m_loadedForUser.reset();
        m_website.reset();
        showLoading(tr("Loading..."));
        return;
    }
    // Stays false without an auth manager, which ends in "Not Found"; past the next check the
    // session is therefore never null.
    bool administers = false;
    if (session && session->isSignedIn()) {
        for (const WebsiteWithPermission &candidate : authManager->cachedWebsites())
            administers = administers || candidate.website.id == m_windowData.websiteId;
    }
    if (!administers) {
        ++m_loadGeneration;
        m_loadedForUser.reset();
        m_website.reset();
        showNotFound();
        return;
    }
    // The same user choosing another website keeps what is shown, edits
    // included; while the main window still asks which website to show, the
    // window shows its own item all the same.
    if (m_loadedForUser == session->user().id)
        return;
    // Set before the read starts, so another signal during the read returns above instead of
    // starting a second one.
    m_loadedForUser = session->user().id;
    loadWebsite();
}

QCoro::Task<> ItemEditorWindow::loadWebsite()
{
    QPointer<ItemEditorWindow> self(this);
    // Numbers this read. If it is 1 and a later call raises the counter to 2, the first answer
    // finds 1 != 2 and is dropped, whichever answer arrives first.
    const quint64 generation = ++m_loadGeneration;
    showLoading(tr("Loading..."));
    std::optional<QString> failure;
    QList<Website> rows;
    try {
        Query query = clientOf(m_environment).from(QStringLiteral("websites"));
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), m_windowData.websiteId);
        rows = co_await query.fetch<Website>();
    } catch (const std::exception &error) {
        failure = FormController::describe(error);
    }
    // The null test comes first, since the counter belongs to the window and cannot be read once
    // the window is gone.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (failure) {
        showEmptyState(State::Error, tr("Error"), QStringLiteral("exclamationmark.triangle"), *failure);
        co_return;
    }
    if (rows.isEmpty()) {
        m_website.reset();
        showNotFound();
        co_return;
    }
    m_website = rows.first();
    auto *contents = new EditorWindowContents(*m_website, m_windowData, m_environment, this);
    connect(contents, &EditorWindowContents::itemDeleted, this, &ItemEditorWindow::itemDeleted);
    // From here the window's state is Contents, even while the inner host is still in its own
    // Loading state.
    showContents(contents);
}

void ItemEditorWindow::itemDeleted()
{
    // The item is gone: nothing is left to ask about.
    m_unsavedChangesManager->reset();
    if (m_environment.popoutWindowTracker)
        m_environment.popoutWindowTracker->reportDeleted(m_windowData.itemType, m_windowData.itemId);
    // Comes last because closing may destroy this object, depending on the window's attributes;
    // window() is the top-level widget, which can be an ancestor of this one.
    window()->close();
}
