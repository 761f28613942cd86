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

#include <algorithm>

#include <qcoro/qcorotimer.h>

#include <cstdio>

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
        watchLock(m_lockTicket->manager.get());
    }
    connect(m_saveState, &SaveState::isSavingChanged, this, &FormController::busyChanged);
}

FormController::~FormController()
{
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
    return manager && m_itemId && (manager->isLockedByOtherUser() || manager->isLockUnavailable());
}

qint64 FormController::userId() const
{
    if (!m_environment.authManager)
        return 0;
    const AuthState &state = m_environment.authManager->authState();
    return state.kind() == AuthState::Case::Ready ? state.user().id : 0;
}

bool FormController::isBusy() const
{
    return m_saveState->isSaving() || m_handingOver;
}

bool FormController::canSave() const
{
    return !isWaitingForLoads() && hasLoadedRow() && hasChanges() && isValid() && !isBlockedByLock()
           && m_rowCheck != StoredRowCheck::Due && m_rowCheck != StoredRowCheck::Checking;
}

void FormController::watchLock(DocumentLockManager *manager)
{
    connect(manager, &DocumentLockManager::holdsLockChanged, this, [this](bool holds) {
        if (holds)
            lockHeld();
        else
            lockOutOfHand();
    });
    connect(manager, &DocumentLockManager::isLockedByOtherUserChanged, this, [this](bool locked) {
        if (locked)
            lockOutOfHand();
    });
    connect(manager, &DocumentLockManager::isLockUnavailableChanged, this, [this](bool unavailable) {
        if (unavailable)
            lockOutOfHand();
    });
    connect(manager, &DocumentLockManager::lockOwnerChanged, this, [this, manager] {
        if (!manager->isLockedByOtherUser() || m_rowCheck == StoredRowCheck::None)
            return;
        m_otherHolderSeen = true;
        m_otherHolder = manager->lockOwner();
    });
}

// While the lock is out of the form's hands someone else may save the row, and
// the values on screen no longer show what is stored.
void FormController::lockOutOfHand()
{
    if (!m_isOnScreen || !m_itemId)
        return;
    ++m_rowCheckGeneration;
    setStoredRowCheck(StoredRowCheck::Due);
    const DocumentLockManager *manager = lockManager();
    if (manager && manager->isLockedByOtherUser()) {
        m_otherHolderSeen = true;
        m_otherHolder = manager->lockOwner();
    }
}

void FormController::lockHeld()
{
    if (m_rowCheck == StoredRowCheck::Due && m_isOnScreen && hasLoadedRow() && !m_isLoading)
        checkStoredRow();
}

void FormController::setStoredRowCheck(StoredRowCheck check)
{
    if (check == StoredRowCheck::None) {
        m_changedRow.reset();
        m_otherHolderSeen = false;
        m_otherHolder.reset();
    }
    if (check == m_rowCheck)
        return;
    m_rowCheck = check;
    changed();
}

QCoro::Task<void> FormController::checkStoredRow()
{
    QPointer<FormController> self(this);
    const quint64 generation = ++m_rowCheckGeneration;
    const bool failedBefore = m_rowCheck == StoredRowCheck::Failed;
    setStoredRowCheck(StoredRowCheck::Checking);
    QJsonArray rows;
    std::optional<QString> failure;
    try {
        rows = (co_await readRow(*m_itemId)).toArray();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // The lock went out of hand again, or the form away: this reading decides nothing.
    if (!self || generation != m_rowCheckGeneration)
        co_return;
    if (failure) {
        printLine(QStringLiteral("Failed to read the %1 again: %2").arg(m_kind.noun, *failure));
        setStoredRowCheck(StoredRowCheck::Failed);
        setErrorMessage(tr("Whether this %1 was changed elsewhere meanwhile could not be checked: %2 Saving checks "
                           "first.")
                            .arg(m_kind.noun, *failure));
        co_return;
    }
    if (failedBefore)
        setErrorMessage(std::nullopt);
    // Gone: the save says so, as it would have anyway.
    if (rows.isEmpty() || rows.first().toObject() == m_storedRow) {
        setStoredRowCheck(StoredRowCheck::None);
        co_return;
    }
    if (!hasChanges()) {
        // Nothing typed to keep: the form shows the stored version.
        setStoredRowCheck(StoredRowCheck::None);
        ++m_loadGeneration;
        co_await loadFormData();
        co_return;
    }
    printLine(QStringLiteral("The %1 was changed elsewhere while the edit lock was out of hand").arg(m_kind.noun));
    m_changedRow = rows.first().toObject();
    setStoredRowCheck(StoredRowCheck::Changed);
    emit storedRowChanged();
}

QString FormController::storedRowChangeText() const
{
    QString text = tr("It was saved after this form last read or saved it (%1), while the form did not hold its "
                      "edit lock.")
                       .arg(DateFormatting::displayDateTime(DateFormatting::isoText(m_storedRowTime)));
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

QCoro::Task<void> FormController::loadStoredVersion()
{
    if (m_rowCheck != StoredRowCheck::Changed || isBusy())
        co_return;
    setStoredRowCheck(StoredRowCheck::None);
    discardChanges();
    ++m_loadGeneration;
    co_await loadFormData();
}

QCoro::Task<void> FormController::saveOverStoredVersion()
{
    if (m_rowCheck != StoredRowCheck::Changed || isBusy())
        co_return;
    setStoredRowCheck(StoredRowCheck::None);
    co_await save();
}

// An edit form's loads fill its values; a create form only loads what it offers (the website's tags).
bool FormController::isWaitingForLoads() const
{
    return m_isLoading && !isCreating();
}

void FormController::changed()
{
    emit stateChanged();
    mirrorChanges(false);
}

// One way only: the form writes its change test into the guard and never reads it back.
void FormController::mirrorChanges(bool force)
{
    if (!m_isOnScreen || !m_guard)
        return;
    const bool hasChanges = this->hasChanges();
    if (!force && hasChanges == m_mirroredChanges)
        return;
    m_mirroredChanges = hasChanges;
    m_guard->setHasUnsavedChanges(hasChanges);
}

void FormController::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void FormController::setSaving(bool saving)
{
    m_saveState->setSaving(saving);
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
    mirrorChanges(true);
    if (m_itemId && m_lockTicket) {
        if (m_lockTicket->acquiring)
            m_lockTicket->releaseWanted = false;
        else
            LockTicket::acquire(m_lockTicket, m_website.id, m_kind.lockDocumentType, *m_itemId, userId());
    }
    ++m_loadGeneration;
    loadFormData();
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
    ++m_loadGeneration;
    if (m_guard)
        m_guard->reset();
    if (m_lockTicket)
        LockTicket::release(m_lockTicket);
}

QCoro::Task<void> FormController::loadFormData()
{
    QPointer<FormController> self(this);
    const quint64 generation = m_loadGeneration;
    m_isLoading = true;
    changed();
    if (m_itemId) {
        std::optional<QString> failure;
        bool found = false;
        try {
            found = co_await loadRow(*m_itemId);
        } catch (const std::exception &error) {
            failure = describe(error);
            printLine(QStringLiteral("Failed to load %1: %2").arg(m_kind.noun, *failure));
        }
        if (!self || !isCurrentLoad(generation))
            co_return;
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
    }
    const QList<std::function<QCoro::Task<>()>> steps = dependentLoads() + m_viewLoads;
    for (const std::function<QCoro::Task<>()> &step : steps) {
        co_await step();
        if (!self || !isCurrentLoad(generation))
            co_return;
    }
    m_isLoading = false;
    changed();
    emit loadFinished();
    if (m_rowCheck == StoredRowCheck::Due && lockManager() && lockManager()->holdsLock() && hasLoadedRow())
        checkStoredRow();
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

QCoro::Task<qint64> FormController::writeRow(BackendClient &backend, const SaveJob &job)
{
    QPointer<FormController> self(this);
    // An edit, or a create form saving again after its insert went through.
    if (const std::optional<qint64> id = mode().savedItemId())
        co_return co_await updateRow(backend, job.updateBody, *id);
    QJsonArray rows;
    if (m_pendingInsert) {
        // An earlier insert's outcome is still unknown: it may land any time,
        // so nothing is inserted again; once it has landed, this save updates it.
        const QJsonValue found = co_await findInserted(backend, *m_pendingInsert);
        rows = found.toArray();
        if (rows.isEmpty())
            throw BackendError(tr("The %1 from your earlier save has not reached the server yet. Nothing was sent "
                                  "again, so it cannot be stored twice; save again in a moment.")
                                   .arg(m_kind.noun));
        if (rows.size() > 1)
            throw BackendError(tr("The %1 may have been created more than once.").arg(m_kind.noun));
        const qint64 id = rows.first().toObject().value(QStringLiteral("id")).toInteger();
        // A form gone meanwhile writes nothing more.
        if (!self)
            co_return id;
        m_pendingInsert.reset();
        mode().rememberCreatedItem(id);
        co_return co_await updateRow(backend, job.updateBody, id);
    }
    Query query = backend.from(m_kind.table);
    query.insert(job.insertBody).returning(QStringLiteral("id"));
    std::optional<QString> lostAnswer;
    try {
        const QJsonValue insertedRows = co_await query.execute();
        rows = insertedRows.toArray();
    } catch (const BackendError &error) {
        if (!error.mayHaveReachedServer())
            throw;
        lostAnswer = error.description();
    }
    if (lostAnswer) {
        // The insert may have been carried out, or may still be: look for the
        // row before anything is sent again, so a retry never stores it twice.
        const QJsonValue found = co_await findInserted(backend, job.insertBody);
        rows = found.toArray();
        if (rows.isEmpty()) {
            // Not there yet is not "not stored": the server may still be at it.
            if (self)
                m_pendingInsert = job.insertBody;
            throw BackendError(tr("It is not known whether the %1 was created: %2 Your changes are kept; saving "
                                  "again looks for it first, so it is never stored twice.")
                                   .arg(m_kind.noun, *lostAnswer));
        }
        if (rows.size() > 1)
            throw BackendError(tr("The %1 may have been created more than once: %2").arg(m_kind.noun, *lostAnswer));
    }
    if (rows.isEmpty() || !rows.first().toObject().value(QStringLiteral("id")).isDouble())
        throw BackendError(tr("The %1 could not be created: the server stored no row.").arg(m_kind.noun));
    const qint64 id = rows.first().toObject().value(QStringLiteral("id")).toInteger();
    // Remembered at once, so a retry after a failed later step updates this row.
    if (self)
        mode().rememberCreatedItem(id);
    co_return id;
}

QCoro::Task<qint64> FormController::updateRow(BackendClient &backend, QJsonObject body, qint64 id)
{
    QPointer<FormController> self(this);
    const QString noun = m_kind.noun;
    Query query = backend.from(m_kind.table);
    // The whole row back: what a later reading compares with.
    query.update(body).eq(QStringLiteral("id"), id).returning();
    const QJsonValue changedRows = co_await query.execute();
    if (self)
        rememberStoredRow(changedRows);
    // No row changed: the row is gone, or the backend does not let this user change it.
    if (changedRows.toArray().isEmpty())
        throw BackendError(tr("The %1 could not be saved: it no longer exists, or you are not allowed to change it.")
                               .arg(noun));
    co_return id;
}

// Rows of the table equal to an insert body in every short value it sent
// (its creation time among them), which tells the row a lost answer was about.
QCoro::Task<QJsonValue> FormController::findInserted(BackendClient &backend, QJsonObject body)
{
    Query query = backend.from(m_kind.table);
    query.select(QStringLiteral("id"));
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
    if (ids.isEmpty())
        co_return {};
    Query query = backend.from(table);
    query.select(column);
    for (const auto &[key, value] : owner)
        query.eq(key, value);
    query.in(column, sortedIds(ids));
    const QJsonValue rows = co_await query.execute();
    QSet<qint64> stored;
    for (const QJsonValue &row : rows.toArray())
        stored.insert(row.toObject().value(column).toInteger());
    co_return stored;
}

QCoro::Task<QSet<qint64>> FormController::removeLinks(BackendClient &backend, QString table,
                                                      QList<std::pair<QString, qint64>> owner, QString column,
                                                      QSet<qint64> ids)
{
    if (ids.isEmpty())
        co_return {};
    Query query = backend.from(table);
    query.remove();
    for (const auto &[key, value] : owner)
        query.eq(key, value);
    query.in(column, sortedIds(ids)).returning(column);
    const QJsonValue rows = co_await query.execute();
    QSet<qint64> removed;
    for (const QJsonValue &row : rows.toArray())
        removed.insert(row.toObject().value(column).toInteger());
    co_return removed;
}

QCoro::Task<void> FormController::save()
{
    // Nothing is written while the loads run, nor over a row that could not be
    // read, nor over another editor's work.
    if (isBusy() || isWaitingForLoads() || (m_loadError && !hasLoadedRow()) || isBlockedByLock()
        || m_rowCheck == StoredRowCheck::Due || m_rowCheck == StoredRowCheck::Checking)
        co_return;
    QPointer<FormController> self(this);
    // The row could not be read again after the lock came back: it is read
    // first, and the save goes ahead only when it was not changed elsewhere.
    if (m_rowCheck == StoredRowCheck::Failed) {
        co_await checkStoredRow();
        if (self && m_rowCheck == StoredRowCheck::None)
            co_await save();
        co_return;
    }
    // Changed elsewhere: the user chooses first.
    if (m_rowCheck == StoredRowCheck::Changed) {
        emit storedRowChanged();
        co_return;
    }
    setSaving(true);
    setErrorMessage(std::nullopt);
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
        const qint64 id = co_await writeRow(backend, job);
        rowWritten = true;
        if (job.afterWrite)
            co_await job.afterWrite(backend, id);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (rowWritten && job.markPartlySaved)
            job.markPartlySaved();
        setErrorMessage(describe(error));
        setSaving(false);
        changed();
        co_return;
    }
    if (!self)
        co_return;

    if (job.markSaved)
        job.markSaved();
    m_saveState->setSaveSucceeded(true);
    changed();
    if (job.afterSaved) {
        co_await job.afterSaved();
        if (!self)
            co_return;
    }
    setSaving(false);
    if (m_kind.onSaveDelay.count() > 0) {
        // After a create the host replaces this form by the new row's own: what
        // was typed meanwhile would go with it, so the form takes no input until then.
        const bool handsOver = isCreating() && m_callbacks.onSave;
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

QCoro::Task<void> FormController::deleteItem()
{
    if (!m_itemId || isBusy())
        co_return;
    QPointer<FormController> self(this);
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
