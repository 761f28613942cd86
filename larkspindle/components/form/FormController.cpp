#include "components/form/FormController.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "backend/Query.h"
#include "components/locks/DocumentLockBanner.h"
#include "models/DateFormatting.h"
#include "components/form/SaveState.h"
#include "services/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"

#include <QJsonArray>
#include <QScopeGuard>

#include <algorithm>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>

namespace {

// Equal as stored: a time the server writes in its own format is the same
// instant, and a number the same number however it was written.
bool sameStoredValue(const QJsonValue &sent, const QJsonValue &stored)
{
    if (sent == stored)
        return true;
    if (sent.isDouble() && stored.isDouble())
        return sent.toDouble() == stored.toDouble() && sent.toInteger(0) == stored.toInteger(0);
    if (!sent.isString() || !stored.isString())
        return false;
    const QDateTime sentTime = QDateTime::fromString(sent.toString(), Qt::ISODateWithMs);
    const QDateTime storedTime = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    return sentTime.isValid() && storedTime.isValid() && sentTime == storedTime;
}

// What a row holds as its insert left it: every value the insert sent, and
// null for each field the form left empty, which the insert leaves out (its
// update writes it as null). A colleague who fills one in has changed the row.
QJsonObject valuesAsInserted(const QJsonObject &insertBody, const QJsonObject &updateBody)
{
    QJsonObject values = insertBody;
    for (auto it = updateBody.constBegin(); it != updateBody.constEnd(); ++it) {
        if (it.value().isNull() && !values.contains(it.key()))
            values.insert(it.key(), QJsonValue::Null);
    }
    return values;
}

// Whether the row holds every value an insert sent: nulls, long texts and
// fractional numbers as much as the short values its lookup filtered on.
bool holdsSentValues(const QJsonObject &row, const QJsonObject &sent)
{
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
        if (!row.contains(it.key()) || !sameStoredValue(it.value(), row.value(it.key())))
            return false;
    }
    return true;
}

} // namespace

// The form's edit lock across appearances. A release asked for while the lock is
// still being taken waits for that to finish, so leaving early never strands a
// freshly inserted lock row.
struct FormController::LockTicket
{
    std::shared_ptr<DocumentLockManager> manager;
    bool acquiring = false;
    bool releaseWanted = false;

    static QCoro::Task<void> acquire(std::shared_ptr<LockTicket> ticket, qint64 websiteId, QString documentType,
                                     qint64 documentId, qint64 userId)
    {
        ticket->acquiring = true;
        co_await ticket->manager->acquireLock(websiteId, documentType, documentId, userId);
        ticket->acquiring = false;
        if (ticket->releaseWanted) {
            ticket->releaseWanted = false;
            co_await ticket->manager->releaseLock();
        }
    }

    static QCoro::Task<void> release(std::shared_ptr<LockTicket> ticket)
    {
        if (ticket->acquiring) {
            ticket->releaseWanted = true;
            co_return;
        }
        co_await ticket->manager->releaseLock();
    }
};

FormController::FormController(Kind kind, const Website &website, std::optional<qint64> itemId,
                               const FormCallbacks &callbacks, const ViewEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_kind(std::move(kind))
    , m_website(website)
    , m_itemId(itemId)
    , m_callbacks(callbacks)
    , m_environment(environment)
    , m_guard(environment.unsavedChangesManager)
    , m_saveState(new SaveState(this))
{
    if (!m_kind.lockDocumentType.isEmpty()) {
        m_lockTicket = std::make_shared<LockTicket>();
        m_lockTicket->manager = std::make_shared<DocumentLockManager>(client());
        // A create form takes a lock only for a row it holds, and never comes on
        // screen again to take it anew: while another editor has the row, the
        // lock is tried again on its heartbeat until it is free.
        m_lockTicket->manager->setTriesAgainWhileLocked(!m_itemId);
        watchLock(m_lockTicket->manager.get());
    }
    connect(m_saveState, &SaveState::isSavingChanged, this, &FormController::busyChanged);
}

FormController::~FormController()
{
    // The manager outlives the form while its release runs: what the release
    // changes must not reach a form, or a view, half destroyed.
    if (DocumentLockManager *manager = lockManager())
        manager->disconnect(this);
    if (m_isOnScreen)
        disappear();
}

BackendClient &FormController::client() const
{
    return m_environment.authManager ? m_environment.authManager->client() : backendClient();
}

DocumentLockManager *FormController::lockManager() const
{
    return m_lockTicket ? m_lockTicket->manager.get() : nullptr;
}

bool FormController::isLockedByOtherUser() const
{
    const DocumentLockManager *manager = lockManager();
    return manager && manager->isLockedByOtherUser();
}

bool FormController::isBlockedByLock() const
{
    const DocumentLockManager *manager = lockManager();
    return manager && rowId() && (manager->isLockedByOtherUser() || manager->isLockUnavailable());
}

qint64 FormController::userId() const
{
    if (!m_environment.authManager)
        return 0;
    const AuthState &state = m_environment.authManager->authState();
    return state.kind() == AuthState::Case::Ready ? state.user().id : 0;
}

qint64 FormController::lockHolderId() const
{
    if (!m_environment.authManager)
        return 0;
    // A pop-out window's form is there while the main window asks which website to show.
    const AuthState &state = m_environment.authManager->authState();
    return state.isSignedIn() ? state.user().id : 0;
}

bool FormController::isBusy() const
{
    return m_saveState->isSaving() || m_handingOver || m_rowCheck.blocksInput();
}

bool FormController::canSave() const
{
    return !isWaitingForLoads() && hasLoadedRow() && (hasChanges() || (m_typingPending && m_typingPending()))
           && isValid() && !isBlockedByLock()
           && !(rowId() && m_rowCheck.holdsSaveBack() && !readsLockBeforeRow()) && !m_heldRowElsewhere;
}

bool FormController::readsLockBeforeRow() const
{
    // The row is due to be read once the lock is held again; a save whose
    // heartbeat failed takes the lock first, then reads the row.
    const DocumentLockManager *manager = lockManager();
    return manager && manager->isLockUnconfirmed() && m_rowCheck.state() == StoredRowCheck::State::Due;
}

void FormController::setEditsOnTheirWay(std::function<bool()> pending, std::function<QCoro::Task<>()> take)
{
    m_editsPending = std::move(pending);
    m_takeEdits = std::move(take);
}

void FormController::watchLock(DocumentLockManager *manager)
{
    // What the held row's words say the form waits for follows the lock.
    connect(manager, &DocumentLockManager::holdsLockChanged, this, [this](bool holds) {
        if (holds)
            checkIfDue();
        else
            lockOutOfHand();
        errorShownChanged();
    });
    connect(manager, &DocumentLockManager::isLockedByOtherUserChanged, this, [this](bool locked) {
        if (locked)
            lockOutOfHand();
        errorShownChanged();
    });
    connect(manager, &DocumentLockManager::isLockUnavailableChanged, this, [this](bool unavailable) {
        // Cleared while the lock stayed in hand (a heartbeat kept the row):
        // a check it made due runs now, as when the lock comes back.
        if (unavailable)
            lockOutOfHand();
        else
            checkIfDue();
        errorShownChanged();
    });
    connect(manager, &DocumentLockManager::isLockUncheckedChanged, this, &FormController::errorShownChanged);
    // Whether Save may be pressed to read the lock first follows it.
    connect(manager, &DocumentLockManager::isLockUnconfirmedChanged, this, [this] { changed(); });
    connect(manager, &DocumentLockManager::lockOwnerChanged, this, [this, manager] {
        errorShownChanged();
        if (!manager->isLockedByOtherUser() || m_rowCheck.state() == StoredRowCheck::State::None)
            return;
        m_otherHolderSeen = true;
        m_otherHolder = manager->lockOwner();
    });
}

// While the lock is out of the form's hands someone else may save the row, and
// the values on screen no longer show what is stored.
void FormController::lockOutOfHand()
{
    if (!m_isOnScreen || !rowId())
        return;
    m_rowCheck.lockOutOfHand();
    const DocumentLockManager *manager = lockManager();
    if (manager && manager->isLockedByOtherUser()) {
        m_otherHolderSeen = true;
        m_otherHolder = manager->lockOwner();
    }
    rowCheckMoved();
}

void FormController::checkIfDue()
{
    const DocumentLockManager *manager = lockManager();
    // A save running writes the row: it is read once the save is over, and
    // compared with what the save wrote.
    const bool idle = m_isOnScreen && rowId() && hasLoadedRow() && !m_isLoading && !isBusy();
    // A held row open in another form is read once it is free; a form
    // without a lock (only ever due for a held row) reads it at once.
    const bool holdsLock = (!manager || manager->holdsLock()) && !m_heldRowElsewhere;
    if (const std::optional<quint64> ticket = m_rowCheck.readIfDue(holdsLock, idle))
        checkStoredRow(*ticket);
}

// The check moved on: what shows it (Save, the form's input) follows.
void FormController::rowCheckMoved()
{
    if (m_rowCheck.state() == StoredRowCheck::State::None) {
        m_changedRow.reset();
        m_otherHolderSeen = false;
        m_otherHolder.reset();
    }
    changed();
    emit busyChanged(isBusy());
    // A found row's words say whether it is still to be read.
    errorShownChanged();
}

void FormController::setRowCheckError(const std::optional<QString> &message)
{
    // Only its own text: an error set since by something else stays.
    if (message)
        setErrorMessage(message);
    else if (m_rowCheckError && m_errorMessage == m_rowCheckError)
        setErrorMessage(std::nullopt);
    m_rowCheckError = message;
}

QCoro::Task<void> FormController::checkStoredRow(quint64 ticket)
{
    QPointer<FormController> self(this);
    const std::optional<qint64> id = rowId();
    if (!id)
        co_return;
    rowCheckMoved();
    QJsonArray rows;
    std::optional<QString> failure;
    try {
        rows = (co_await readRow(*id)).toArray();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    using Reading = StoredRowCheck::Reading;
    // A save of this form's whose answer was lost may be what changed the row.
    const bool ownSave = !failure && !rows.isEmpty() && isOwnUnansweredSave(rows.first().toObject());
    // A row found after a lost insert answer is as last seen while it holds what the insert sent.
    const bool asLastSeen = !failure && !rows.isEmpty()
                            && (m_sentValues ? holdsSentValues(rows.first().toObject(), *m_sentValues)
                                             : rows.first().toObject() == m_storedRow);
    const Reading reading = failure                  ? Reading::Unreadable
                            : rows.isEmpty()         ? Reading::Gone
                            : asLastSeen || ownSave ? Reading::AsLastSeen
                                                     : Reading::ChangedElsewhere;
    // Whether the user typed anything includes what is still on its way from a rich editor.
    if (reading == Reading::ChangedElsewhere && m_editsPending && m_takeEdits && m_editsPending()) {
        co_await m_takeEdits();
        if (!self)
            co_return;
    }
    // What a late page may still send counts as typed: the user is asked rather than have it land on
    // the stored version.
    const bool typed = hasChanges() || (m_editsPending && m_editsPending());
    // The lock went out of hand again, or the form away: this reading decides nothing.
    if (!m_rowCheck.read(ticket, reading, typed))
        co_return;
    // The row an earlier Create stored was deleted elsewhere: the form holds
    // it no longer, and is a create form as before it found it.
    if (reading == Reading::Gone && isCreating() && m_heldRowId) {
        letGoOfCreatedRow();
        setErrorMessage(tr("The %1 your earlier Create stored no longer exists: it was deleted elsewhere. Nothing "
                           "of this form was written to it; Create stores it as a new %1.")
                            .arg(m_kind.noun));
        co_return;
    }
    if (ownSave) {
        // Later readings compare with the row as that save left it.
        m_unansweredUpdates.clear();
        rememberStoredRow(rows);
    }
    if (asLastSeen && m_sentValues) {
        // The found row holds what its insert sent: later readings compare with it as read now.
        m_sentValues.reset();
        rememberStoredRow(rows);
    }
    switch (m_rowCheck.state()) {
    case StoredRowCheck::State::Failed:
        printLine(QStringLiteral("Failed to read the %1 again: %2").arg(m_kind.noun, *failure));
        setRowCheckError(tr("Whether this %1 was changed elsewhere meanwhile could not be checked: %2 Saving checks "
                            "first.")
                             .arg(m_kind.noun, *failure));
        rowCheckMoved();
        break;
    case StoredRowCheck::State::Reloading:
        // Nothing typed to keep: the form shows the stored version.
        setRowCheckError(std::nullopt);
        co_await reloadStoredVersion(m_rowCheck.ticket());
        break;
    case StoredRowCheck::State::Changed:
        setRowCheckError(std::nullopt);
        printLine(m_rowCheck.lockWasOutOfHand()
                      ? QStringLiteral("The %1 was changed elsewhere while the edit lock was out of hand").arg(m_kind.noun)
                      : QStringLiteral("The %1 was changed elsewhere since this form last read it").arg(m_kind.noun));
        m_changedRow = rows.first().toObject();
        rowCheckMoved();
        emit storedRowChanged();
        break;
    default:
        setRowCheckError(std::nullopt);
        rowCheckMoved();
        break;
    }
}

QCoro::Task<void> FormController::reloadStoredVersion(quint64 ticket)
{
    QPointer<FormController> self(this);
    rowCheckMoved();
    ++m_loadGeneration;
    const quint64 generation = m_loadGeneration;
    co_await loadFormData();
    if (!self)
        co_return;
    // Cut short (the form left, or another load began): not applied.
    const bool current = isCurrentLoad(generation);
    const std::optional<QString> failure = current ? m_rowReadFailure : std::nullopt;
    const bool applied = m_rowCheck.reloaded(ticket, current && !failure);
    // The form shows the stored version: it is what later readings compare with.
    if (applied && !failure)
        m_sentValues.reset();
    if (applied && failure) {
        // The old values stay on screen: Save reads the row before it writes anything.
        setRowCheckError(tr("The version of this %1 stored elsewhere could not be loaded: %2 The values shown are "
                            "the older ones; saving checks first.")
                             .arg(m_kind.noun, *failure));
    }
    rowCheckMoved();
    checkIfDue();
}

bool FormController::isOwnUnansweredSave(const QJsonObject &row) const
{
    if (!m_storedRow)
        return false;
    return std::any_of(m_unansweredUpdates.cbegin(), m_unansweredUpdates.cend(), [&](const QJsonObject &body) {
        // Every value as the save sent it, and every other one as the form last saw it.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            const bool sent = body.contains(it.key());
            if (!sameStoredValue(sent ? body.value(it.key()) : m_storedRow->value(it.key()), it.value()))
                return false;
        }
        return true;
    });
}

QString FormController::storedRowChangeText() const
{
    // A row found after a lost insert answer was never read or saved by this
    // form before: what is known is that it differs from what that insert stored.
    // Otherwise without a time rather than with an empty one. A change found
    // by a save after the reading of a "Discard" failed may have come while
    // the form held the lock: the lock is named only when it was out of hand.
    const bool lockAway = m_rowCheck.lockWasOutOfHand();
    QString text = m_sentValues
                       ? tr("It no longer holds what your earlier Create stored, whose answer was lost: it was "
                            "changed elsewhere between that Create and this form's reading of it.")
                   : m_storedRowTime.isValid()
                       ? (lockAway ? tr("It was saved after this form last read or saved it (%1), while the form did "
                                        "not hold its edit lock.")
                                   : tr("It was saved after this form last read or saved it (%1)."))
                             .arg(DateFormatting::displayDateTime(DateFormatting::isoText(m_storedRowTime)))
                   : lockAway ? tr("It was saved after this form last read or saved it, while the form did not hold "
                                   "its edit lock.")
                              : tr("It was saved after this form last read or saved it.");
    // Tables that keep the time of the last edit (posts) carry it in `edited_at`.
    const QString editedAt = m_changedRow ? m_changedRow->value(QStringLiteral("edited_at")).toString() : QString();
    if (!editedAt.isEmpty())
        text += QLatin1Char(' ') + tr("It was last saved %1.").arg(DateFormatting::displayDateTime(editedAt));
    // The row names no editor; the lock tells at most who had the document meanwhile.
    if (m_otherHolderSeen)
        text += QLatin1Char(' ')
                + tr("%1 held its edit lock meanwhile.").arg(DocumentLockBanner::holderName(m_otherHolder));
    else
        text += QLatin1Char(' ') + tr("Who saved it is not recorded.");
    return text;
}

void FormController::refuseAnswer(StoredRowCheck::Refusal refusal)
{
    using Refusal = StoredRowCheck::Refusal;
    const QString noun = m_kind.noun;
    switch (refusal) {
    case Refusal::None:
        return;
    case Refusal::SaveRunning:
        setErrorMessage(tr("Nothing was done: a save of this %1 was still running. Once it has finished, Save asks "
                           "again if it is still needed.")
                            .arg(noun));
        return;
    case Refusal::LockOutOfHand:
        setErrorMessage(tr("Nothing was done: this %1's edit lock is out of hand again. Once the form holds it, "
                           "the %1 is read again and you are asked again if it was changed.")
                            .arg(noun));
        return;
    case Refusal::CheckingAgain:
        setErrorMessage(tr("Nothing was done: this %1 is being read again meanwhile, and you are asked again if it "
                           "was changed.")
                            .arg(noun));
        return;
    case Refusal::Settled:
        setErrorMessage(tr("Nothing was done: the question about this %1 no longer stands.").arg(noun));
        return;
    }
}

QCoro::Task<void> FormController::loadStoredVersion()
{
    const StoredRowCheck::Refusal refusal = m_rowCheck.loadStoredVersion(isBusy());
    if (refusal != StoredRowCheck::Refusal::None) {
        refuseAnswer(refusal);
        co_return;
    }
    setErrorMessage(std::nullopt);
    discardChanges();
    emit editsDiscarded();
    co_await reloadStoredVersion(m_rowCheck.ticket());
}

QCoro::Task<void> FormController::saveOverStoredVersion()
{
    if (const StoredRowCheck::Refusal refusal = m_rowCheck.answerable(isBusy());
        refusal != StoredRowCheck::Refusal::None) {
        refuseAnswer(refusal);
        co_return;
    }
    QPointer<FormController> self(this);
    // The links a save writes as a difference are read again first, so that
    // difference is the user's own additions and removals on top of what is
    // stored now. The form takes no input meanwhile.
    setSaving(true);
    setErrorMessage(std::nullopt);
    std::optional<QString> failure;
    try {
        co_await readLinksAgain();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    setSaving(false);
    if (failure) {
        // The question still stands: the next Save asks it again.
        setErrorMessage(tr("Nothing was saved: the links of this %1 could not be read again: %2").arg(m_kind.noun,
                                                                                                    *failure));
        co_return;
    }
    // The lock may have gone again while the links were read.
    if (const StoredRowCheck::Refusal refusal = m_rowCheck.saveMineOverIt(isBusy());
        refusal != StoredRowCheck::Refusal::None) {
        refuseAnswer(refusal);
        co_return;
    }
    // A found row is written over as it was found changed, no longer compared with what its insert sent.
    if (m_sentValues && m_changedRow) {
        m_storedRow = m_changedRow;
        m_sentValues.reset();
    }
    rowCheckMoved();
    co_await save();
}

// An edit form's loads fill its values (so do those of a create form holding
// its row); a create form only loads what it offers (the website's tags).
bool FormController::isWaitingForLoads() const
{
    return m_isLoading && rowId();
}

void FormController::changed()
{
    emit stateChanged();
    // The guard reads the change test when asked; it is told so its observers hear of a change.
    if (m_isOnScreen && m_guard)
        m_guard->formEditsChanged(this);
}

void FormController::dropDiscardedEdits()
{
    // A save running sends these edits already (the form takes no input
    // meanwhile): they go once it is over, or what it stored would come back
    // on screen as edits to the values it replaced.
    if (m_saveState->isSaving()) {
        m_dropEditsAfterSave = true;
        return;
    }
    discardChanges();
    emit editsDiscarded();
    // The row as stored now: the copy chosen again may hold other values than those loaded.
    if (rowId() && m_isOnScreen && !isBusy())
        readAgainAfterDiscard();
}

QCoro::Task<void> FormController::readAgainAfterDiscard()
{
    QPointer<FormController> self(this);
    const quint64 ticket = m_rowCheck.ticket();
    ++m_loadGeneration;
    const quint64 generation = m_loadGeneration;
    ++m_readingsAfterDiscard;
    changed();
    const bool current = co_await loadRowPart(generation);
    if (!self)
        co_return;
    // The row is on screen: the fields take input from here on. The loads
    // after it (an image, links, the lists of what can be linked) may take
    // long, and each keeps what is typed meanwhile.
    --m_readingsAfterDiscard;
    // Cut short (the form left, or another load began): that one decides.
    if (!current) {
        changed();
        co_return;
    }
    const bool found = !m_rowReadFailure;
    // Shown as stored now, or gone: nothing typed from here on is typed over
    // values a question stood about. A reading that failed leaves the values
    // read before on screen: the next save reads the row first.
    if (m_rowCheck.readAfterDiscard(ticket, found || m_rowReadGone) && found)
        m_sentValues.reset();
    if (found)
        setRowCheckError(std::nullopt);
    else if (m_rowReadGone)
        setRowCheckError(m_rowReadFailure);
    else
        setRowCheckError(tr("This %1 could not be read again: %2 The values shown are those read before, and it "
                            "may have been changed since; saving checks first.")
                             .arg(m_kind.noun, asSentence(*m_rowReadFailure)));
    rowCheckMoved();
    co_await loadAfterRow(generation);
}

void FormController::typingSettled(const std::optional<QString> &stillRefused)
{
    // Only its own text: an error set since by something else stays.
    if (m_typingRefusal && m_errorMessage == m_typingRefusal) {
        if (stillRefused) {
            typingRefused(*stillRefused);
            return;
        }
        setErrorMessage(std::nullopt);
    }
    m_typingRefusal.reset();
}

void FormController::typingRefused(const QString &refusal)
{
    setErrorMessage(refusal);
    m_typingRefusal = refusal;
}

void FormController::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message;
    errorShownChanged();
}

std::optional<QString> FormController::errorMessage() const
{
    const std::optional<QString> held = heldRowWords();
    if (!m_errorMessage || !held)
        return m_errorMessage ? m_errorMessage : held;
    return *m_errorMessage + QLatin1Char('\n') + *held;
}

void FormController::errorShownChanged()
{
    const std::optional<QString> shown = errorMessage();
    if (shown == m_shownError)
        return;
    m_shownError = shown;
    emit errorMessageChanged();
}

// Whatever else the error row says, a user who leaves a held row's form must
// know the row is stored, or creating it again stores it twice.
std::optional<QString> FormController::heldRowWords() const
{
    if (!m_heldRowId)
        return std::nullopt;
    const QString noun = m_kind.noun;
    // While the lock keeps Create from being pressed, the words say what the
    // form waits for instead of asking for it (the lock is tried again on its
    // heartbeat, see the constructor).
    const DocumentLockManager *manager = lockManager();
    const bool lockedByOther = !m_heldRowElsewhere && manager && manager->isLockedByOtherUser();
    const bool lockUnavailable = !m_heldRowElsewhere && !lockedByOther && isBlockedByLock();
    // Someone else held it when the lock rows were last read, and they could not be read since.
    const bool lockUnchecked = lockUnavailable && manager->isLockUnchecked();
    const QString holder = lockedByOther ? DocumentLockBanner::holderName(manager->lockOwner()) : QString();
    if (m_heldRowFound) {
        if (m_heldRowElsewhere)
            return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing "
                      "more was written to it: it is open in %2, which saves it. Once it is closed there, Create "
                      "again here to save this form's values to it.")
                .arg(noun, *m_heldRowElsewhere);
        if (lockedByOther)
            return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing "
                      "more was written to it: %2 is editing it. Once they have closed it, this form reads it "
                      "again, and Create can then save this form's values to it.")
                .arg(noun, holder);
        if (lockUnchecked)
            return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing "
                      "more was written to it yet: its edit lock could not be checked and is tried again. Once "
                      "this form holds it and has read the %1 again, Create can save this form's values to it.")
                .arg(noun);
        if (lockUnavailable)
            return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing "
                      "more was written to it yet: its edit lock could not be taken so far and is tried again. "
                      "Once this form holds it and has read the %1 again, Create can save this form's values to "
                      "it.")
                .arg(noun);
        // Not written to before it was read as its insert sent it, or the user chose a version.
        if (m_rowCheck.holdsSaveBack())
            return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing "
                      "more was written to it yet: it is read again first, and Create can then save this form's "
                      "values to it.")
                .arg(noun);
        return tr("The %1 from your earlier Create was stored after all, though its answer was lost. Nothing more "
                  "was written to it yet: Create again to save this form's values to it.")
            .arg(noun);
    }
    if (m_heldRowElsewhere)
        return tr("The %1 was saved, but its %2 were not: %3 It is open in %4, which saves it. Once it is closed "
                  "there, Create again here to retry them.")
            .arg(noun, m_heldRowUnsaved, m_heldRowReason, *m_heldRowElsewhere);
    if (lockedByOther)
        return tr("The %1 was saved, but its %2 were not: %3 %4 is editing it meanwhile. Once they have closed "
                  "it, this form reads it again, and Create can then retry them.")
            .arg(noun, m_heldRowUnsaved, m_heldRowReason, holder);
    if (lockUnchecked)
        return tr("The %1 was saved, but its %2 were not: %3 Its edit lock could not be checked and is tried "
                  "again. Once this form holds it and has read the %1 again, Create can retry them.")
            .arg(noun, m_heldRowUnsaved, m_heldRowReason);
    if (lockUnavailable)
        return tr("The %1 was saved, but its %2 were not: %3 Its edit lock could not be taken so far and is "
                  "tried again. Once this form holds it and has read the %1 again, Create can retry them.")
            .arg(noun, m_heldRowUnsaved, m_heldRowReason);
    return tr("The %1 was saved, but its %2 were not: %3 Create again to retry them.")
        .arg(noun, m_heldRowUnsaved, m_heldRowReason);
}

void FormController::setSaving(bool saving)
{
    m_saveState->setSaving(saving);
    if (!saving && std::exchange(m_dropEditsAfterSave, false))
        dropDiscardedEdits();
    // The lock may have come back while the save ran.
    if (!saving)
        checkIfDue();
}

QString FormController::describe(const std::exception &error)
{
    if (const auto *backend = dynamic_cast<const BackendError *>(&error))
        return backend->description();
    return QString::fromUtf8(error.what());
}

void FormController::printLine(const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void FormController::appear()
{
    if (m_isOnScreen)
        return;
    m_isOnScreen = true;
    // The window's guard asks this form about its edits for as long as it is
    // on screen, and a way out waits for its save's outcome.
    if (m_guard) {
        m_guard->watchFormEdits(this, [this] { return hasChanges(); }, [this] { dropDiscardedEdits(); });
        m_guard->watchWrites(this, [this] { return isSaveRunning(); }, [this] { return saveOutcome(); });
    }
    // The form that has the held row open may save it meanwhile: it is read
    // again once free (otherFormsChanged).
    if (m_heldRowId && m_openElsewhere) {
        m_heldRowElsewhere = m_openElsewhere(*m_heldRowId);
        errorShownChanged();
    }
    // A found row not yet read as its insert sent it is read before it is written.
    if (m_heldRowId && m_sentValues) {
        m_rowCheck.lockOutOfHand();
        rowCheckMoved();
    }
    if (const std::optional<qint64> id = rowId(); id && !m_heldRowElsewhere)
        takeLock(*id);
    ++m_loadGeneration;
    loadFormData();
}

void FormController::takeLock(qint64 id)
{
    if (!m_lockTicket)
        return;
    if (m_lockTicket->acquiring)
        m_lockTicket->releaseWanted = false;
    else
        LockTicket::acquire(m_lockTicket, m_website.id, m_kind.lockDocumentType, id, lockHolderId());
}

void FormController::holdCreatedRow()
{
    const std::optional<qint64> id = savedItemId();
    if (!isCreating() || !id || m_heldRowId == id)
        return;
    m_heldRowId = id;
    m_heldRowElsewhere = m_openElsewhere ? m_openElsewhere(*id) : std::nullopt;
    // From the insert until the lock is in hand someone else may have saved
    // the row: it is read again once the lock is held (a form without a lock
    // reads it once idle). The form open elsewhere holds the lock meanwhile,
    // and the row is read once it is free. A form off screen does so once it
    // comes on screen.
    if (m_isOnScreen) {
        m_rowCheck.lockOutOfHand();
        if (!m_heldRowElsewhere)
            takeLock(*id);
    }
    rowCheckMoved();
    errorShownChanged();
    emit heldRowChanged();
    checkIfDue();
}

void FormController::otherFormsChanged()
{
    if (!m_heldRowId || !m_openElsewhere)
        return;
    const std::optional<QString> where = m_openElsewhere(*m_heldRowId);
    if (where == m_heldRowElsewhere)
        return;
    const bool free = !where;
    m_heldRowElsewhere = where;
    // While the row is open elsewhere that form alone writes it, and nothing
    // here does (see canSave and save). It may have saved the row meanwhile:
    // once free, the row is read again before this form writes it.
    if (free && m_isOnScreen) {
        m_rowCheck.lockOutOfHand();
        takeLock(*m_heldRowId);
    }
    errorShownChanged();
    rowCheckMoved();
    checkIfDue();
}

void FormController::letGoOfCreatedRow()
{
    if (!isCreating())
        return;
    mode().forgetCreatedItem();
    if (!m_heldRowId)
        return;
    m_heldRowId.reset();
    m_heldRowFound = false;
    m_sentValues.reset();
    const bool lockTaken = !m_heldRowElsewhere;
    m_heldRowElsewhere.reset();
    if (m_lockTicket && m_isOnScreen && lockTaken)
        LockTicket::release(m_lockTicket);
    rowCheckMoved();
    errorShownChanged();
    emit heldRowChanged();
}

UnsavedChangesManager *FormController::guard() const
{
    return m_guard;
}

void FormController::requestLeave(std::function<void()> leave)
{
    if (m_guard && m_isOnScreen)
        m_guard->requestNavigation(std::move(leave));
    else if (leave)
        leave();
}

void FormController::disappear()
{
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    m_dropEditsAfterSave = false;
    ++m_loadGeneration;
    // Only this form's edits go with it: a sheet open over the window keeps its own.
    if (m_guard) {
        m_guard->watchFormEdits(this, {});
        m_guard->watchWrites(this, {}, {});
        m_guard->formLeft(parent());
    }
    m_rowCheck.formLeft();
    // The lock of a held row open elsewhere is that form's.
    if (m_lockTicket && !m_heldRowElsewhere)
        LockTicket::release(m_lockTicket);
}

QCoro::Task<void> FormController::loadFormData()
{
    const quint64 generation = m_loadGeneration;
    if (co_await loadRowPart(generation))
        co_await loadAfterRow(generation);
}

QCoro::Task<bool> FormController::loadRowPart(quint64 generation)
{
    QPointer<FormController> self(this);
    m_isLoading = true;
    changed();
    const std::optional<qint64> id = rowId();
    if (!id)
        co_return true;
    // Read now: a failure is told even when the form went while it waited.
    const QString noun = m_kind.noun;
    std::optional<QString> failure;
    bool found = false;
    try {
        found = co_await loadRow(*id);
    } catch (const std::exception &error) {
        failure = describe(error);
        printLine(QStringLiteral("Failed to load %1: %2").arg(noun, *failure));
    }
    if (!self || !isCurrentLoad(generation))
        co_return false;
    m_rowReadFailure = found ? std::nullopt
                             : std::optional<QString>(failure ? *failure
                                                              : tr("This %1 no longer exists.").arg(m_kind.noun));
    m_rowReadGone = !found && !failure;
    if (found) {
        m_rowLoaded = true;
        m_loadError.reset();
    } else if (!m_rowLoaded) {
        // A row read once stays editable when a later reload fails; a row
        // never read leaves nothing that could be saved safely.
        m_loadError = failure ? tr("The %1 could not be loaded: %2").arg(m_kind.noun, *failure)
                              : tr("This %1 no longer exists.").arg(m_kind.noun);
    }
    changed();
    co_return true;
}

QCoro::Task<void> FormController::loadAfterRow(quint64 generation)
{
    QPointer<FormController> self(this);
    const QList<std::function<QCoro::Task<>()>> steps = dependentLoads() + m_viewLoads;
    for (const std::function<QCoro::Task<>()> &step : steps) {
        co_await step();
        if (!self || !isCurrentLoad(generation))
            co_return;
    }
    m_isLoading = false;
    changed();
    emit loadFinished();
    checkIfDue();
}

std::function<bool()> FormController::loadStillCurrent() const
{
    return [self = QPointer<FormController>(const_cast<FormController *>(this)), generation = m_loadGeneration] {
        return self && self->isCurrentLoad(generation);
    };
}

QCoro::Task<QJsonValue> FormController::readRow(qint64 id)
{
    Query query = client().from(m_kind.table);
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), id);
    co_return co_await query.execute();
}

QCoro::Task<QJsonValue> FormController::fetchRow(qint64 id)
{
    QPointer<FormController> self(this);
    const QJsonValue rows = co_await readRow(id);
    if (self)
        rememberStoredRow(rows);
    co_return rows;
}

void FormController::rememberStoredRow(const QJsonValue &rows)
{
    const QJsonArray found = rows.toArray();
    if (found.isEmpty())
        return;
    m_storedRow = found.first().toObject();
    m_storedRowTime = QDateTime::currentDateTimeUtc();
}

QCoro::Task<std::optional<Media>> FormController::loadMedia(qint64 mediaId, QString failurePrefix)
{
    BackendClient &backend = client();
    try {
        Query query = backend.from(QStringLiteral("media"));
        query.select(QStringLiteral("*")).eq(QStringLiteral("id"), mediaId);
        const QList<Media> rows = co_await query.fetch<Media>();
        co_return rows.isEmpty() ? std::nullopt : std::optional<Media>(rows.first());
    } catch (const std::exception &error) {
        printLine(failurePrefix + describe(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> FormController::writeRow(BackendClient &backend, const SaveJob &job)
{
    QPointer<FormController> self(this);
    // Copies: after an await the form may be gone, and nothing of it is read then.
    const QString table = m_kind.table;
    const QString noun = m_kind.noun;
    // An edit form's row.
    if (!isCreating())
        co_return co_await updateRow(backend, job.updateBody, *m_itemId);
    // A create form saving again after its insert went through.
    if (const std::optional<qint64> id = mode().savedItemId())
        co_return co_await updateHeldRow(backend, job.updateBody, *id);
    QJsonArray rows;
    // A create form saves the same values again: the rows it stored before
    // are equal to this insert, and are no answer to it.
    const QSet<qint64> earlier = m_insertedIds;
    if (m_pendingInsert) {
        // An earlier insert's outcome is still unknown: it may land any time,
        // so nothing is inserted again; once it has landed, this save holds it.
        // Past the time the server could still carry it out, a row not found
        // was never stored, or was deleted or changed elsewhere since: there
        // is nothing of this form's to update, and the save inserts anew.
        const bool settled = m_pendingInsert->settled.hasExpired();
        const QJsonValue found = co_await lookForInsert(backend, table, noun, m_pendingInsert->body, QString());
        rows = withoutIds(found.toArray(), earlier);
        if (rows.isEmpty() && !settled)
            throw BackendError(tr("The %1 from your earlier save was not found on the server. It may still be on "
                                  "its way: nothing was sent again, so that it is not stored twice. Create again in a "
                                  "moment to look for it again.")
                                   .arg(noun));
        if (rows.size() > 1)
            throw BackendError(tr("The %1 may have been created more than once.").arg(noun));
        // A form gone meanwhile writes nothing more.
        if (!self)
            throw BackendError(tr("Nothing was saved."));
        const QJsonObject sent = m_pendingInsert->asInserted;
        m_pendingInsert.reset();
        if (!rows.isEmpty()) {
            takeFoundRow(rows, sent);
            co_return std::nullopt;
        }
    }
    Query query = backend.from(table);
    // The whole row back: what a later reading compares with, should the form come to hold it.
    query.insert(job.insertBody).returning();
    std::optional<QString> lostAnswer;
    try {
        const QJsonValue insertedRows = co_await query.execute();
        rows = insertedRows.toArray();
    } catch (const BackendError &error) {
        // Stopped by the server's time limit: rolled back, so nothing of it is stored.
        if (error.code() == QLatin1String("57014"))
            throw BackendError(tr("The %1 was not created: the server stopped its insert at its time limit (%2). "
                                  "Nothing was stored; your changes are kept, and Create stores it.")
                                   .arg(noun, error.description().trimmed()),
                               error.httpStatus(), error.code());
        if (!error.mayHaveReachedServer())
            throw;
        lostAnswer = error.description();
    }
    if (lostAnswer) {
        // The insert may have been carried out, or may still be: the row is
        // looked for before anything is sent again, so a retry never stores it
        // twice. Until it is found (a lookup that fails found nothing either)
        // the insert stays pending.
        if (self)
            m_pendingInsert = PendingInsert{job.insertBody, valuesAsInserted(job.insertBody, job.updateBody),
                                            QDeadlineTimer(backend.requestLifetime())};
        const QJsonValue found = co_await lookForInsert(backend, table, noun, job.insertBody, *lostAnswer);
        rows = withoutIds(found.toArray(), earlier);
        if (rows.isEmpty()) {
            // Not there yet is not "not stored": the server may still be at it.
            throw BackendError(notKnownWhetherCreated(noun, *lostAnswer));
        }
        if (self)
            m_pendingInsert.reset();
        if (rows.size() > 1)
            throw BackendError(tr("The %1 may have been created more than once: %2").arg(noun, *lostAnswer));
        if (!self)
            throw BackendError(tr("Nothing was saved."));
        // Landed before it was looked for, and as open to others as any row since.
        takeFoundRow(rows, valuesAsInserted(job.insertBody, job.updateBody));
        co_return std::nullopt;
    }
    if (rows.isEmpty() || !rows.first().toObject().value(QStringLiteral("id")).isDouble())
        throw BackendError(tr("The %1 could not be created: the server stored no row.").arg(noun));
    const qint64 id = rows.first().toObject().value(QStringLiteral("id")).toInteger();
    // Remembered at once, so a retry after a failed later step updates this row.
    if (self) {
        m_insertedIds.insert(id);
        mode().rememberCreatedItem(id);
        rememberStoredRow(rows);
    }
    co_return id;
}

void FormController::takeFoundRow(const QJsonArray &rows, const QJsonObject &asInserted)
{
    const qint64 id = rows.first().toObject().value(QStringLiteral("id")).toInteger();
    m_insertedIds.insert(id);
    mode().rememberCreatedItem(id);
    // Someone may have saved it since it landed: nothing read of it counts as
    // seen, only what the insert left in it, until a reading finds that stored.
    m_sentValues = asInserted;
    m_storedRow.reset();
    m_unansweredUpdates.clear();
    m_storedRowTime = QDateTime::currentDateTimeUtc();
}

QString FormController::notKnownWhetherCreated(const QString &noun, const QString &reason)
{
    return tr("It is not known whether the %1 was created: %2 Your changes are kept; saving again looks for it "
              "first and sends nothing again while the server may still be storing it.")
        .arg(noun, asSentence(reason));
}

// A reason from the backend, ended as a sentence where more text follows it.
QString FormController::asSentence(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || QStringLiteral(".!?").contains(trimmed.back()))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

QCoro::Task<QJsonValue> FormController::lookForInsert(BackendClient &backend, QString table, QString noun,
                                                      QJsonObject body, QString lostAnswer)
{
    std::optional<QString> failure;
    try {
        co_return co_await findInserted(backend, table, body);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // The lookup itself failed (the connection is still down, which is when answers get lost).
    throw BackendError(notKnownWhetherCreated(
        noun, lostAnswer.isEmpty() ? *failure : asSentence(lostAnswer) + QLatin1Char(' ') + *failure));
}

QCoro::Task<qint64> FormController::updateHeldRow(BackendClient &backend, QJsonObject body, qint64 id)
{
    QPointer<FormController> self(this);
    const QString noun = m_kind.noun;
    std::optional<BackendError> refused;
    try {
        co_return co_await updateRow(backend, body, id);
    } catch (const BackendError &error) {
        // An update that may have been carried out tells nothing about the row.
        if (error.mayHaveReachedServer())
            throw;
        refused = error;
    }
    // Deleted elsewhere, or hidden from this user as good as: the form stops holding it.
    if (!(co_await readRow(id)).toArray().isEmpty())
        throw *refused;
    if (self)
        letGoOfCreatedRow();
    throw BackendError(tr("Nothing was saved: the %1 your earlier Create stored no longer exists; it was deleted "
                          "elsewhere. Create again to store it as a new %1.")
                           .arg(noun));
}

QCoro::Task<qint64> FormController::updateRow(BackendClient &backend, QJsonObject body, qint64 id)
{
    QPointer<FormController> self(this);
    const QString noun = m_kind.noun;
    Query query = backend.from(m_kind.table);
    // The whole row back: what a later reading compares with.
    query.update(body).eq(QStringLiteral("id"), id).returning();
    QJsonValue changedRows;
    try {
        changedRows = co_await query.execute();
    } catch (const BackendError &error) {
        // The update may have been carried out: a later reading that finds it finds this form's own save.
        if (self && error.mayHaveReachedServer())
            m_unansweredUpdates.append(body);
        throw;
    }
    if (self) {
        m_unansweredUpdates.clear();
        // What later readings compare with is what this update wrote.
        if (!changedRows.toArray().isEmpty())
            m_sentValues.reset();
        rememberStoredRow(changedRows);
    }
    // No row changed: the row is gone, or the backend does not let this user change it.
    if (changedRows.toArray().isEmpty())
        throw BackendError(tr("The %1 could not be saved: it no longer exists, or you are not allowed to change it.")
                               .arg(noun));
    co_return id;
}

QJsonArray FormController::withoutIds(const QJsonArray &rows, const QSet<qint64> &ids)
{
    QJsonArray kept;
    for (const QJsonValue &row : rows) {
        if (!ids.contains(row.toObject().value(QStringLiteral("id")).toInteger()))
            kept.append(row);
    }
    return kept;
}

// Rows of the table equal to an insert body in every short value it sent
// (its creation time among them), which tells the row a lost answer was about.
QCoro::Task<QJsonValue> FormController::findInserted(BackendClient &backend, QString table, QJsonObject body)
{
    Query query = backend.from(table);
    query.select(QStringLiteral("*"));
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString() && value.toString().size() <= 200)
            query.eq(it.key(), value.toString());
        else if (value.isBool())
            query.eq(it.key(), value.toBool());
        else if (value.isDouble() && value.toDouble() == double(value.toInteger()))
            query.eq(it.key(), value.toInteger());
    }
    const QJsonValue rows = co_await query.execute();
    co_return rows;
}

QList<qint64> FormController::sortedIds(const QSet<qint64> &ids)
{
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QCoro::Task<QSet<qint64>> FormController::storedLinks(BackendClient &backend, QString table,
                                                      QList<std::pair<QString, qint64>> owner, QString column,
                                                      QSet<qint64> ids)
{
    co_return co_await linkRows(backend, std::move(table), std::move(owner), std::move(column), std::move(ids), false);
}

QCoro::Task<QSet<qint64>> FormController::removeLinks(BackendClient &backend, QString table,
                                                      QList<std::pair<QString, qint64>> owner, QString column,
                                                      QSet<qint64> ids)
{
    const QSet<qint64> deleted = co_await linkRows(backend, table, owner, column, ids, true);
    const QSet<qint64> missed = ids - deleted;
    if (missed.isEmpty())
        co_return ids;
    const QSet<qint64> stillStored = co_await linkRows(backend, table, owner, column, missed, false);
    co_return ids - stillStored;
}

QCoro::Task<QSet<qint64>> FormController::linkRows(BackendClient &backend, QString table,
                                                   QList<std::pair<QString, qint64>> owner, QString column,
                                                   QSet<qint64> ids, bool remove)
{
    if (ids.isEmpty())
        co_return {};
    Query query = backend.from(table);
    if (remove)
        query.remove();
    else
        query.select(column);
    for (const auto &[key, value] : owner)
        query.eq(key, value);
    query.in(column, sortedIds(ids));
    if (remove)
        query.returning(column);
    const QJsonValue rows = co_await query.execute();
    QSet<qint64> found;
    for (const QJsonValue &row : rows.toArray())
        found.insert(row.toObject().value(column).toInteger());
    co_return found;
}

QCoro::Task<void> FormController::readLinksAgainOrLeaveThem()
{
    try {
        co_await readLinksAgain();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Failed to read links again: ") + describe(error));
    }
}

QCoro::Task<bool> FormController::saveOutcome()
{
    // Held here: the run outlives the form, and its end is told whatever becomes of it.
    const std::shared_ptr<SaveRun> run = m_saveRun;
    if (!run || run->isOver())
        co_return !run || run->stored();
    // A save sends its requests one after another, each within the backend's
    // bound; past it, nothing is known of this one, and unknown is not stored.
    const std::chrono::milliseconds bound = client().requestTimeout() + m_kind.onSaveDelay;
    co_await qCoro(run.get(), &SaveRun::ended, bound);
    co_return run->isOver() && run->stored();
}

bool FormController::becomeFormOfCreatedRow(FormCallbacks callbacks)
{
    if (!isCreating() || !m_createdRowId || m_heldRowId || m_pendingInsert)
        return false;
    const qint64 id = *m_createdRowId;
    // Opened meanwhile in another window, whose form writes it now: this one
    // stays a create form that holds the row and keeps the words, as after a
    // save whose later steps failed, until that form lets go of it.
    if (m_openElsewhere && m_openElsewhere(id)) {
        mode().rememberCreatedItem(id);
        m_heldRowFound = false;
        m_heldRowUnsaved = tr("changes typed while Create ran");
        m_heldRowReason = tr("Another window opened it first.");
        holdCreatedRow();
        return false;
    }
    m_itemId = id;
    mode().becomeFormOf(id);
    m_callbacks = std::move(callbacks);
    m_rowLoaded = true;
    m_insertedIds.clear();
    // Another editor may open the row as soon as it is listed: it is read
    // once the lock is in hand (at once, for a form without a lock), and
    // compared with the row Create stored, before Save is offered.
    if (DocumentLockManager *manager = lockManager())
        manager->setTriesAgainWhileLocked(true);
    if (m_isOnScreen) {
        m_rowCheck.lockOutOfHand();
        takeLock(id);
    }
    rowCheckMoved();
    checkIfDue();
    return true;
}

QCoro::Task<void> FormController::save()
{
    // Nothing is written while the loads run, nor over a row that could not be
    // read, nor over another editor's work.
    if (isBusy() || isWaitingForLoads() || (m_loadError && !hasLoadedRow()) || isBlockedByLock())
        co_return;
    // A way out taken from here on waits for this save's end; a save run again
    // from within this one (after the row was read) is part of it.
    std::shared_ptr<SaveRun> run = m_saveRun;
    const bool outermost = !isSaveRunning();
    if (outermost) {
        run = std::make_shared<SaveRun>();
        m_saveRun = run;
    }
    const auto ended = qScopeGuard([run, outermost] {
        if (outermost)
            run->finish();
    });
    // Told in the window when the failure comes after the form went.
    const auto reportGone = m_reportGoneFailure;
    const QString noun = m_kind.noun;
    // What is still being typed is read first: a value that cannot be read is never stored as another one.
    if (m_typingPending && m_typingPending()) {
        if (const std::optional<QString> refusal = m_readTyping()) {
            typingRefused(*refusal);
            co_return;
        }
        // Read back as the value the form held: nothing to save.
        if (!hasChanges())
            co_return;
    }
    QPointer<FormController> self(this);
    // A rich editor's page that was late may still send what was typed: a
    // save now would leave it out and still say it saved.
    if (m_editsPending && m_editsPending()) {
        co_await m_takeEdits();
        if (!self || isBusy())
            co_return;
        if (m_editsPending && m_editsPending()) {
            setErrorMessage(tr("Nothing was saved: the editor has not yet handed over what was typed last. Save "
                               "again in a moment."));
            co_return;
        }
    }
    // The row is another form's to write: the held row's words say where it is open.
    if (m_heldRowElsewhere) {
        setErrorMessage(std::nullopt);
        co_return;
    }
    if (rowId() && !co_await lockConfirmedForSave())
        co_return;
    // A create form minds no stored row, unless it holds the one it inserted.
    switch (rowId() ? m_rowCheck.save() : StoredRowCheck::SaveStep::Write) {
    case StoredRowCheck::SaveStep::Write:
        break;
    case StoredRowCheck::SaveStep::Wait:
        co_return;
    case StoredRowCheck::SaveStep::ReadFirst:
        // The row could not be read again after the lock came back: it is read
        // first, and the save goes ahead only when it was not changed elsewhere.
        co_await checkStoredRow(m_rowCheck.ticket());
        // A held row found gone is let go of: Create stores anew only when pressed again.
        if (self && rowId() && m_rowCheck.state() == StoredRowCheck::State::None)
            co_await save();
        co_return;
    case StoredRowCheck::SaveStep::Ask:
        // Changed elsewhere: the user chooses first.
        emit storedRowChanged();
        co_return;
    }
    setSaving(true);
    setErrorMessage(std::nullopt);
    // The links of a row the form holds are read only when it comes on
    // screen: ones that could not be read then are read now, so that a retry
    // writes them. Still unreadable, they are left as they are, as before.
    if (isCreating() && m_heldRowId && hasUnreadLinks()) {
        co_await readLinksAgainOrLeaveThem();
        if (!self)
            co_return;
    }
    if (const std::optional<QString> blocker = saveBlocker()) {
        setErrorMessage(blocker);
        setSaving(false);
        co_return;
    }

    // What is sent becomes the baseline, whatever happens to the fields meanwhile.
    const SaveJob job = prepareSave(QDateTime::currentDateTimeUtc());
    BackendClient &backend = client();
    bool rowWritten = false;
    try {
        const std::optional<qint64> id = co_await writeRow(backend, job);
        if (!id) {
            // The row of an earlier insert, found: held, and read again before anything is written to it.
            if (!self)
                co_return;
            m_heldRowFound = true;
            forgetStoredLinks();
            holdCreatedRow();
            // Its links, which someone may have given it since it landed: what a save writes is the difference.
            co_await readLinksAgainOrLeaveThem();
            if (!self)
                co_return;
            setSaving(false);
            changed();
            co_return;
        }
        rowWritten = true;
        if (job.afterWrite)
            co_await job.afterWrite(backend, *id);
    } catch (const std::exception &error) {
        if (!self) {
            if (reportGone)
                reportGone(noun, describe(error));
            co_return;
        }
        if (rowWritten && job.markPartlySaved)
            job.markPartlySaved();
        // The row is stored without all of its links: the form holds it, and
        // its retry updates it. The held row's words say so.
        m_heldRowFound = false;
        m_heldRowUnsaved = rowWritten && !m_kind.links.isEmpty() ? m_kind.links : tr("changes");
        m_heldRowReason = asSentence(describe(error));
        holdCreatedRow();
        setErrorMessage(m_heldRowId ? std::nullopt : std::optional<QString>(describe(error)));
        setSaving(false);
        changed();
        co_return;
    }
    if (!self)
        co_return;

    if (job.markSaved)
        job.markSaved();
    run->markStored();
    if (isCreating())
        m_createdRowId = savedItemId();
    // Still a create form: its next save inserts another row.
    letGoOfCreatedRow();
    m_saveState->setSaveSucceeded(true);
    changed();
    if (job.afterSaved) {
        co_await job.afterSaved();
        if (!self)
            co_return;
    }
    setSaving(false);
    if (m_kind.onSaveDelay.count() > 0) {
        // After a create the host ends create mode and takes this form away:
        // what was typed meanwhile would go with it, so the form takes no input until then.
        const bool handsOver = isCreating() && m_callbacks.onSave && !m_callbacks.onSaveKeepsCreateForm;
        if (handsOver) {
            m_handingOver = true;
            emit busyChanged(isBusy());
        }
        co_await QCoro::sleepFor(m_kind.onSaveDelay);
        if (!self)
            co_return;
        // The success showed for its while; it is over before the host reacts.
        m_saveState->setSaveSucceeded(false);
        if (handsOver) {
            m_handingOver = false;
            emit busyChanged(isBusy());
        }
    }
    // A copy: the host may take the form away from inside the callback.
    if (const std::function<void()> onSave = m_callbacks.onSave)
        onSave();
}

// The form shows busy, its error cleared, while its lock manager learns who
// holds the lock; it stays busy for the caller to end. The form may be gone
// when this returns.
QCoro::Task<void> FormController::confirmLockShowingBusy()
{
    // The manager lives as long as the ticket, whatever happens to the form.
    const std::shared_ptr<LockTicket> ticket = m_lockTicket;
    setSaving(true);
    setErrorMessage(std::nullopt);
    co_await ticket->manager->confirmLock();
}

// Until the form knows who holds its lock (the first reading still out, or
// a heartbeat failed since the lock was held), a save learns it first and
// follows it: another editor's lock leaves the banner and writes nothing; a
// lock held (taken again when free) has the row read first when it was out
// of hand. True when the save may go on.
QCoro::Task<bool> FormController::lockConfirmedForSave()
{
    DocumentLockManager *manager = lockManager();
    // A form off screen takes no lock, so there is nothing to learn.
    if (!manager || !m_isOnScreen || manager->isLockKnown())
        co_return true;
    QPointer<FormController> self(this);
    co_await confirmLockShowingBusy();
    if (!self)
        co_return false;
    if (manager->holdsLock()) {
        if (const std::optional<quint64> reading = m_rowCheck.readIfDue(true, true))
            co_await checkStoredRow(*reading);
        if (!self)
            co_return false;
    }
    setSaving(false);
    if (!manager->holdsLock()) {
        // Another editor's lock: the banner names them. Otherwise nothing is known.
        if (!isBlockedByLock())
            setErrorMessage(tr("Nothing was saved: whether another editor holds this %1's edit lock could not be "
                               "confirmed. Nothing is written until it is; save again in a moment.")
                                .arg(m_kind.noun));
        co_return false;
    }
    // The row's reading speaks for itself: the question, or why it could not be read.
    co_return m_rowCheck.state() == StoredRowCheck::State::None;
}

// Another editor's lock keeps Delete from being pressed; until the form knows
// who holds the lock (the first reading still out, or a heartbeat failed
// since), a delete learns it first and goes ahead only where the form holds it.
QCoro::Task<bool> FormController::lockHeldForDelete()
{
    DocumentLockManager *manager = lockManager();
    // A form off screen takes no lock, so there is nothing to learn.
    if (!manager || !m_isOnScreen)
        co_return true;
    // Also when the lock went to another editor while Delete's question was open.
    if (manager->isLockKnown())
        co_return !isBlockedByLock();
    QPointer<FormController> self(this);
    co_await confirmLockShowingBusy();
    if (!self)
        co_return false;
    setSaving(false);
    if (manager->holdsLock())
        co_return true;
    // Another editor's lock: the banner names them. Otherwise nothing is known.
    if (!isBlockedByLock())
        setErrorMessage(tr("Nothing was deleted: whether another editor holds this %1's edit lock could not be "
                           "confirmed. Delete again in a moment.")
                            .arg(m_kind.noun));
    co_return false;
}

QCoro::Task<void> FormController::deleteItem()
{
    if (!m_itemId || isBusy())
        co_return;
    QPointer<FormController> self(this);
    if (!co_await lockHeldForDelete())
        co_return;
    setSaving(true);
    setErrorMessage(std::nullopt);
    try {
        co_await removeRow(client(), m_kind.table, m_kind.noun, *m_itemId);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setErrorMessage(describe(error));
        setSaving(false);
        co_return;
    }
    if (!self)
        co_return;
    // A copy: the host may take the form away from inside the callback.
    const FormCallbacks callbacks = m_callbacks;
    if (callbacks.onDelete)
        callbacks.onDelete();
    else
        emit dismissRequested();
    if (self)
        setSaving(false);
}

// Deletes the row and asks for it back, as updates do: row security refuses a
// delete without an error, by deleting nothing, and may hide the row as well,
// so a delete that removed no row is a failure whatever a later read shows.
QCoro::Task<void> FormController::removeRow(BackendClient &backend, QString table, QString noun, qint64 id)
{
    Query removal = backend.from(table);
    removal.remove().eq(QStringLiteral("id"), id).returning(QStringLiteral("id"));
    const QJsonValue deletedRows = co_await removal.execute();
    if (deletedRows.toArray().isEmpty())
        throw BackendError(
            tr("The %1 was not deleted: it no longer exists, or you are not allowed to delete it.").arg(noun));
}
