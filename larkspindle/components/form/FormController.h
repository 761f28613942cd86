#pragma once

#include "components/ViewEnvironment.h"
#include "backend/BackendError.h"
#include "backend/JsonFields.h"
#include "components/form/FormState.h"
#include "models/Media.h"
#include "models/Website.h"
#include "components/form/FormCallbacks.h"
#include "components/form/StoredRowCheck.h"
#include "models/DocumentLock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BackendClient;
class DocumentLockManager;

// One save of a form, from its start to its end (the host told of a create
// included): what a way out taken meanwhile waits for. Outlives the form, so
// that a wait on it always ends.
class SaveRun : public QObject
{
    Q_OBJECT
public:
    bool isOver() const { return m_over; }
    // What was sent is stored: the row, and the later steps of the save.
    bool stored() const { return m_stored; }
    void markStored() { m_stored = true; }
    void finish()
    {
        if (std::exchange(m_over, true))
            return;
        emit ended();
    }

signals:
    void ended();

private:
    bool m_over = false;
    bool m_stored = false;
};

class SaveState;
class UnsavedChangesManager;

// What every content form does with the backend and its window, whatever it
// edits: loading the row and the reads that depend on it, the change test
// read by the window's unsaved-changes guard, saving (insert or update,
// then the section's own later steps), deleting, and the optional edit lock.
// A section derives from it (usually through ContentFormController) and adds
// its values, its bodies and its extra reads.
//
// Rules that hold for every form:
// - Nothing can be saved while the form's loads still run, and in edit mode
//   not before the row itself has arrived: a form whose row never came must
//   not write blanks over it.
// - A loaded value never overwrites a field the user already changed.
// - An update that changes no row is an error and keeps the edits; so is a
//   delete that removes no row.
// - A create form stays one after a successful save: it keeps its values, and
//   its next save inserts another row. When the insert's answer is lost, the
//   row is looked for before anything is sent again; while it has not turned
//   up, the insert stays pending and every later save looks for it first
//   instead of inserting another. A row found is held, as below, and nothing
//   is written to it by the save that found it: someone may have opened,
//   locked or saved it since it landed. Its reading compares every value the
//   insert sent.
// - A create form whose insert went through but whose later steps (links) did
//   not holds the new row until a retry completes it: the retry updates that
//   row, and meanwhile the form is the row's form in full, taking its edit
//   lock and reading it again once the lock is in hand (at once, for a form
//   without a lock), as an edit form does; unless another window has a form
//   open on it, which then writes it alone until it lets go, and the row is
//   read again once it is free. A held row deleted elsewhere is let go of.
//   What the error row says of the held row comes from the held row, under
//   whatever else it says meanwhile.
// - A form whose edit lock was out of its hands for a while (lost, held by
//   someone else, or not to be had) reads its row again once it holds the
//   lock, before Save is offered, and not while a save runs (then against
//   the row that save wrote): when the row was changed meanwhile and the
//   user has edits, nothing is written until the user chose between the
//   stored version and their own; with nothing typed, the stored version is
//   loaded while the form takes no input. StoredRowCheck holds the rule.
//   A "Discard" that leaves the form on screen reads the row again: once it
//   is read, a question that stood is over; a reading that fails says so,
//   and the next save reads the row before it writes anything.
class FormController : public QObject
{
    Q_OBJECT
public:
    // What tells one section's form from another's beyond its values.
    struct Kind {
        QString table;            // "posts"
        QString noun;             // "post": printed lines and messages
        QString lockDocumentType; // "post"; empty: the form takes no edit lock
        // Time between a successful save and onSave, for a form that lets its
        // success show before the host takes it away.
        std::chrono::milliseconds onSaveDelay{0};
        // What the save's later steps store, in the plural ("tags"); empty: none.
        QString links{};
    };

    // One save, prepared from a snapshot of the values when it starts.
    struct SaveJob {
        QJsonObject insertBody;
        QJsonObject updateBody;
        // Steps after the row was written (join tables), given the row's id. Throws on failure.
        std::function<QCoro::Task<>(BackendClient &, qint64 id)> afterWrite;
        // The snapshot becomes the baseline.
        std::function<void()> markSaved;
        // The row was written but a later step failed: what did get stored
        // becomes the baseline, so the form shows only the rest as unsaved.
        std::function<void()> markPartlySaved;
        // Reads after a successful save while the form is still disabled (the chosen image's row).
        std::function<QCoro::Task<>()> afterSaved;
    };

    FormController(Kind kind, const Website &website, std::optional<qint64> itemId, const FormCallbacks &callbacks,
                   const ViewEnvironment &environment, QObject *parent = nullptr);
    ~FormController() override;

    const Kind &kind() const { return m_kind; }
    const Website &website() const { return m_website; }
    const FormCallbacks &callbacks() const { return m_callbacks; }
    bool isCreating() const { return !m_itemId; }
    std::optional<qint64> itemId() const { return m_itemId; }
    // The row the next save updates: the edited one, or the one this create
    // form's insert stored before a later step failed. Absent otherwise.
    std::optional<qint64> savedItemId() const { return mode().savedItemId(); }
    // The stored row a create form holds after a later step of its save
    // failed, until a retry went through; absent for an edit form.
    std::optional<qint64> heldRowId() const { return m_heldRowId; }
    // The row this create form's last Create stored; absent before one went through.
    std::optional<qint64> createdRowId() const { return m_createdRowId; }
    // The host's word on where a form for a row is open already (in another
    // window, which saves it), or none. A create form holding a row open
    // elsewhere neither writes it nor takes its edit lock; once it is free
    // (told by otherFormsChanged) the form takes the lock and reads the row
    // again before it saves.
    void setOpenElsewhere(std::function<std::optional<QString>(qint64 id)> where)
    {
        m_openElsewhere = std::move(where);
    }
    void otherFormsChanged();
    // Where the held row is open already, if it is.
    std::optional<QString> heldRowOpenElsewhere() const { return m_heldRowElsewhere; }

    SaveState *saveState() const { return m_saveState; }
    // Null for a form without an edit lock.
    DocumentLockManager *lockManager() const;
    bool isLockedByOtherUser() const;
    // Another editor has the document, or the lock could not be taken or
    // confirmed: the form shows its values but saves nothing.
    bool isBlockedByLock() const;

    // What the error row says: the last error, then what is to be known of a held row.
    std::optional<QString> errorMessage() const;
    // Why the edited row could not be read; Save stays disabled meanwhile.
    std::optional<QString> loadError() const { return m_loadError; }
    // Saving or deleting, or loading the stored version over the values: the
    // whole form takes no input meanwhile.
    bool isBusy() const;
    // The reading after a "Discard" that left the form on screen has not
    // brought the row yet: what was typed meanwhile would stand over the
    // values it brings unasked, so the form's fields take no input until the
    // row is read and shown. The form's later loads keep what is typed, as
    // on its first appearance. The way out stays open.
    bool isReadingAfterDiscard() const { return m_readingsAfterDiscard > 0; }
    // The loads of this appearance are still running.
    bool isLoading() const { return m_isLoading; }
    // In edit mode: the row has arrived at least once. Always true while creating.
    bool hasLoadedRow() const { return isCreating() || m_rowLoaded; }
    // The form waits for its row: nothing to show or edit yet.
    bool isWaitingForRow() const { return !hasLoadedRow() && !m_loadError; }

    virtual bool hasChanges() const = 0;
    // The section's own save rules (required fields, a valid slug).
    virtual bool isValid() const { return true; }
    // Why a save cannot go ahead (a number field whose text does not convert):
    // the save shows it in the error row and sends nothing.
    virtual std::optional<QString> saveBlocker() const { return std::nullopt; }
    bool canSave() const;

    StoredRowCheck::State storedRowCheck() const { return m_rowCheck.state(); }
    // What the question about a row changed elsewhere tells: when, and who held the lock meanwhile.
    QString storedRowChangeText() const;
    // The two answers to that question. Loading drops the user's edits and
    // reads the form's data again; saving reads the row's links again, keeps
    // the user's own additions and removals on top of them and writes the
    // user's values over the stored row. An answer that cannot act now (the
    // question no longer stands, a save runs, the lock went again) says why
    // in the error row.
    QCoro::Task<void> loadStoredVersion();
    QCoro::Task<void> saveOverStoredVersion();
    // How the form takes edits still on their way from its fields (a rich
    // editor's page) before it decides whether the user typed anything.
    void setEditsOnTheirWay(std::function<bool()> pending, std::function<QCoro::Task<>()> take);
    // What is still being typed into the form's fields (a date's text), which
    // Save takes as an edit, and how a save reads it before anything is
    // written: why a field could not be read stops the save, shown in the
    // error row.
    void setTypingReader(std::function<bool()> pending, std::function<std::optional<QString>()> read)
    {
        m_typingPending = std::move(pending);
        m_readTyping = std::move(read);
    }
    // Every date field holds a date it read or was given back: why a typed
    // one stopped the last save no longer holds, and leaves the error row.
    // `stillRefused`: a field's typing is still refused, or refused anew, for
    // these words, which take the place of those the error row shows of a refusal.
    void typingSettled(const std::optional<QString> &stillRefused = std::nullopt);
    // A field whose typing could not be read was left: why, in the error row,
    // as a save stopped by it says it.
    void typingRefused(const QString &refusal);
    // An edit form whose loads still run: saving would send what has arrived so far.
    bool isWaitingForLoads() const;

    // The form came on screen: the window's guard asks it about its edits
    // from now on; take the lock (edit mode) and start loading. Leaving: the
    // guard forgets its edits, the loading stops and the lock goes back.
    void appear();
    void disappear();
    bool isOnScreen() const { return m_isOnScreen; }
    // A way out of the form (its "Close"): runs `leave` now, or after the
    // window's "Discard Changes?" was answered "Discard" while edits are unsaved.
    void requestLeave(std::function<void()> leave);
    // The window's unsaved-changes guard; none in a sheet, which has its own.
    UnsavedChangesManager *guard() const;

    QCoro::Task<void> loadFormData();
    QCoro::Task<void> save();
    // A save runs (from its start until the host was told of a create).
    bool isSaveRunning() const { return m_saveRun && !m_saveRun->isOver(); }
    // Whether the save running now stores what it sends, once it ended: true
    // at once when none runs; false when it failed or stopped without storing,
    // or did not end within the backend's bound for a request.
    QCoro::Task<bool> saveOutcome();
    // Where a save's failure is told when it comes after its form was gone.
    void setGoneFailureReporter(std::function<void(const QString &noun, const QString &failure)> report)
    {
        m_reportGoneFailure = std::move(report);
    }

    // A create form whose Create went through becomes the created row's edit
    // form where it stands: what was sent is the row's stored state, what was
    // typed since are its edits, and `callbacks` are those of the row's form.
    // Its lock is taken (a form without one reads the row at once), and once
    // it is held the row is read and compared with what Create stored, before
    // Save is offered. False, changing nothing, unless the last save created
    // a row and holds none; false too when the row is open in another form
    // meanwhile: this one then holds it (heldRowId) as a create form.
    bool becomeFormOfCreatedRow(FormCallbacks callbacks);
    // Values changed since they were loaded or saved last, a create form's too.
    virtual bool hasEditsSinceSaved() const = 0;

    // A read of the view's own, after the section's dependent loads, in the
    // same appearance (sections with reads of their own: a person's links).
    // It reports its own failure and never throws, and, as those loads, keeps
    // what the user changed while it ran.
    void addLoad(std::function<QCoro::Task<>()> load) { m_viewLoads.append(std::move(load)); }
    // Taken by a load's step when it starts: true while that load is still the
    // form's latest and the form on screen. An answer read after it turned
    // false is dropped, so an older load never sets values over a newer one's.
    std::function<bool()> loadStillCurrent() const;
    // A failure of something the view writes on its own (a link, tags),
    // shown in the form's error row until the next save starts.
    void reportError(const QString &message) { setErrorMessage(message); }
    QCoro::Task<void> deleteItem();

    // The signed-in user's id, 0 unless the session is ready.
    qint64 userId() const;
    // The user whose edit lock the form takes: the signed-in user, also while
    // a website is still to be chosen (a pop-out window's form); 0 when signed out.
    qint64 lockHolderId() const;
    BackendClient &client() const;

    // One `media` row by id for a preview; failures are printed with `failurePrefix`.
    QCoro::Task<std::optional<Media>> loadMedia(qint64 mediaId, QString failurePrefix);

    // Of `ids`, those that `table` links to the owner: rows whose columns
    // equal `owner` and whose `column` is one of the ids. For link rows whose
    // insert lost its answer: looked up before they are sent again. Throws on failure.
    static QCoro::Task<QSet<qint64>> storedLinks(BackendClient &backend, QString table,
                                                 QList<std::pair<QString, qint64>> owner, QString column,
                                                 QSet<qint64> ids);
    // Deletes the link rows of `ids` that `table` has for the owner and
    // answers the ids no longer linked. An id the delete did not find is read
    // again: row security refuses a delete by deleting nothing, while a link
    // gone with its tag, or one whose insert lost its answer and had not landed
    // when the delete ran, may be missing or may be there now. Only a link
    // still stored was not removed. Throws on failure.
    static QCoro::Task<QSet<qint64>> removeLinks(BackendClient &backend, QString table,
                                                 QList<std::pair<QString, qint64>> owner, QString column,
                                                 QSet<qint64> ids);

    // Ids in ascending order, so requests built from a set are the same every time.
    static QList<qint64> sortedIds(const QSet<qint64> &ids);

    // The text of an error as the form shows it.
    static QString describe(const std::exception &error);
    static void printLine(const QString &text);

signals:
    void stateChanged();
    void errorMessageChanged();
    void busyChanged(bool busy);
    // The loading task of an appearance ran to its end (not emitted when it was cut short).
    void loadFinished();
    // Deleted in a host that gave no onDelete: the host should take the form away.
    void dismissRequested();
    // The row was changed elsewhere while the user has edits, found by the
    // read after the lock came back or by a save: ask which version to keep.
    void storedRowChanged();
    // A create form took hold of the row its insert stored, or let it go.
    void heldRowChanged();
    // The user dropped the form's edits ("Discard", "Load Stored Version"):
    // its values are set anew, and nothing typed against the ones before counts.
    void editsDiscarded();

protected:
    virtual FormMode &mode() = 0;
    const FormMode &mode() const { return const_cast<FormController *>(this)->mode(); }
    // Reads the row by id into the values and the baseline; false when no row came back. Throws on failure.
    virtual QCoro::Task<bool> loadRow(qint64 id) = 0;
    // The reads after the row, in order; each reports its own failure and
    // never throws. The fields take input while they run: what they bring
    // leaves every value the user changed meanwhile as it is.
    virtual QList<std::function<QCoro::Task<>()>> dependentLoads() { return {}; }
    virtual SaveJob prepareSave(const QDateTime &now) = 0;
    // Before the user's values are saved over a row changed elsewhere: reads
    // again the links a save writes as a difference from the baseline (tags),
    // so the difference runs against what is stored now. Throws on failure.
    virtual QCoro::Task<void> readLinksAgain() { co_return; }
    // Links of the row the form writes that could not be read: their selection
    // says nothing about what is stored.
    virtual bool hasUnreadLinks() const { return false; }
    // The form holds a row found after a lost insert answer: the links its
    // baseline names are none of that row's (they are those of an earlier
    // save, or none). They count as unread until readLinksAgain has read the
    // found row's, so a save writes them as a difference from what it has.
    virtual void forgetStoredLinks() {}
    // Every value back to what the form loaded or saved last.
    virtual void discardChanges() = 0;

    // The values changed: tell everyone who shows them, the window's guard included.
    void changed();
    // The rows of the form's table with this id, as the backend sent them.
    // The stored row, as a list of at most one; fetchRow also keeps it as what later readings compare with.
    QCoro::Task<QJsonValue> readRow(qint64 id);
    QCoro::Task<QJsonValue> fetchRow(qint64 id);

private:
    // The link rows of `ids` that `table` has for the owner, read or deleted;
    // answers the ids of the rows read or deleted.
    static QCoro::Task<QSet<qint64>> linkRows(BackendClient &backend, QString table,
                                              QList<std::pair<QString, qint64>> owner, QString column,
                                              QSet<qint64> ids, bool remove);

    bool isCurrentLoad(quint64 generation) const { return m_isOnScreen && generation == m_loadGeneration; }
    void setErrorMessage(const std::optional<QString> &message);
    void setSaving(bool saving);
    // readLinksAgain for a save that goes on without them: links still
    // unreadable stay unread, and the failure is only printed.
    QCoro::Task<void> readLinksAgainOrLeaveThem();
    // The window's "Discard" left this form on screen (its own row chosen
    // again, as another copy): the edits go and the row is read again.
    void dropDiscardedEdits();
    // That reading: it settles the row check once the row is read, or says
    // why it could not, and then runs the form's later loads.
    QCoro::Task<void> readAgainAfterDiscard();
    // The two parts of a load (see loadFormData): the row into the values,
    // false when the load was cut short meanwhile; then the section's reads
    // after it and the view's, to the end of the load.
    QCoro::Task<bool> loadRowPart(quint64 generation);
    QCoro::Task<void> loadAfterRow(quint64 generation);
    // The id of the row written; none when the save found the row of an
    // earlier insert whose answer was lost, which it holds, writing nothing.
    QCoro::Task<std::optional<qint64>> writeRow(BackendClient &backend, const SaveJob &job);
    // The row of an earlier insert, found: held from now on, compared with
    // what the insert left in it (`asInserted`).
    void takeFoundRow(const QJsonArray &rows, const QJsonObject &asInserted);
    QCoro::Task<qint64> updateRow(BackendClient &backend, QJsonObject body, qint64 id);
    // The update of the row a create form's earlier insert stored: a row gone
    // meanwhile is let go of, so the next save inserts anew.
    QCoro::Task<qint64> updateHeldRow(BackendClient &backend, QJsonObject body, qint64 id);
    // findInserted; its failure leaves the insert as unknown as the lost answer (`lostAnswer`, if any) did.
    static QCoro::Task<QJsonValue> lookForInsert(BackendClient &backend, QString table, QString noun,
                                                 QJsonObject body, QString lostAnswer);
    static QString notKnownWhetherCreated(const QString &noun, const QString &reason);
    static QString asSentence(const QString &text);
    static QCoro::Task<QJsonValue> findInserted(BackendClient &backend, QString table, QJsonObject body);
    // `rows` but those whose id is among `ids`.
    static QJsonArray withoutIds(const QJsonArray &rows, const QSet<qint64> &ids);
    static QCoro::Task<void> removeRow(BackendClient &backend, QString table, QString noun, qint64 id);
    void rememberStoredRow(const QJsonValue &rows);
    // The row whose lock and stored version the form minds: the edited one, or the one a create form holds.
    std::optional<qint64> rowId() const { return m_itemId ? m_itemId : m_heldRowId; }
    // A create form's later save step failed after its insert, or its save
    // found the row of an earlier insert: it holds the row.
    void holdCreatedRow();
    // What the error row says of the held row, where it is open included; none without one.
    std::optional<QString> heldRowWords() const;
    // Tells those who show the error row when what it says changed.
    void errorShownChanged();
    // A create form's save went through as a whole: it creates anew.
    void letGoOfCreatedRow();
    void takeLock(qint64 id);
    // Save may be pressed while the row waits for the lock: the save takes the lock first.
    bool readsLockBeforeRow() const;
    QCoro::Task<void> confirmLockShowingBusy();
    QCoro::Task<bool> lockConfirmedForSave();
    QCoro::Task<bool> lockHeldForDelete();
    void watchLock(DocumentLockManager *manager);
    void lockOutOfHand();
    // Starts the reading of the row when it is due and the form can take it.
    void checkIfDue();
    // Reads the row again and compares it with the one the form read or saved last.
    QCoro::Task<void> checkStoredRow(quint64 ticket);
    // Whether `row` is the one the form last saw with an update whose answer was lost carried out.
    bool isOwnUnansweredSave(const QJsonObject &row) const;
    // Loads the stored version into the form while it takes no input.
    QCoro::Task<void> reloadStoredVersion(quint64 ticket);
    void rowCheckMoved();
    // Shows, or clears, the error that the row could not be read or loaded again.
    void setRowCheckError(const std::optional<QString> &message);
    // Says in the error row why an answer to the question did nothing.
    void refuseAnswer(StoredRowCheck::Refusal refusal);

    Kind m_kind;
    Website m_website;
    std::optional<qint64> m_itemId;
    FormCallbacks m_callbacks;
    ViewEnvironment m_environment;
    QPointer<UnsavedChangesManager> m_guard;
    SaveState *m_saveState;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_loadError;
    bool m_isOnScreen = false;
    bool m_isLoading = false;
    bool m_rowLoaded = false;
    // A create form waits for its host to take it away after its save.
    bool m_handingOver = false;
    std::optional<qint64> m_createdRowId;
    // The save running, or the last one.
    std::shared_ptr<SaveRun> m_saveRun;
    std::function<void(const QString &, const QString &)> m_reportGoneFailure;
    // Counts the readings after a "Discard" running.
    int m_readingsAfterDiscard = 0;
    // A "Discard" came while a save ran: the edits go once it is over.
    bool m_dropEditsAfterSave = false;
    std::optional<qint64> m_heldRowId;
    std::function<std::optional<QString>(qint64)> m_openElsewhere;
    std::optional<QString> m_heldRowElsewhere;
    // Why the form holds its row: found after a lost insert answer, with
    // nothing written to it since; or the save's `m_heldRowUnsaved` were not
    // stored, for `m_heldRowReason`.
    bool m_heldRowFound = false;
    QString m_heldRowUnsaved;
    QString m_heldRowReason;
    // What the error row said when its listeners were last told.
    std::optional<QString> m_shownError;
    // The rows this form's inserts stored, each counted once.
    QSet<qint64> m_insertedIds;
    // Why the last reading of the row in loadFormData brought no row; none when it did.
    std::optional<QString> m_rowReadFailure;
    // That reading answered, with no row.
    bool m_rowReadGone = false;
    quint64 m_loadGeneration = 0;
    QList<std::function<QCoro::Task<>()>> m_viewLoads;
    // An insert whose answer was lost and whose row has not been found yet: it
    // may still land, so no save inserts again until it is found or the
    // server can no longer carry it out (`settled`).
    struct PendingInsert {
        QJsonObject body;
        // What its row holds as the insert left it, which a found row is compared with.
        QJsonObject asInserted;
        QDeadlineTimer settled;
    };
    std::optional<PendingInsert> m_pendingInsert;

    // The row as the form read or saved it last, and when.
    std::optional<QJsonObject> m_storedRow;
    // A row found after a lost insert answer: the values that insert left in
    // it (see valuesAsInserted), which readings compare with (not a row read
    // meanwhile) until one found them stored, or the user chose a version, or
    // a save wrote the row.
    std::optional<QJsonObject> m_sentValues;
    // Update bodies sent since then whose answers were lost: each may have been carried out.
    QList<QJsonObject> m_unansweredUpdates;
    QDateTime m_storedRowTime;
    StoredRowCheck m_rowCheck;
    // The error row's text set by the row check, cleared again once a reading succeeds.
    std::optional<QString> m_rowCheckError;
    // The view's edits on their way, and how to take them.
    std::function<bool()> m_typingPending;
    std::function<std::optional<QString>()> m_readTyping;
    // The error row's text set by a typed date that stopped a save.
    std::optional<QString> m_typingRefusal;
    std::function<bool()> m_editsPending;
    std::function<QCoro::Task<>()> m_takeEdits;
    // The row as found changed elsewhere.
    std::optional<QJsonObject> m_changedRow;
    // Someone else held the lock since it was out of hand; their row may name nobody.
    bool m_otherHolderSeen = false;
    std::optional<DocumentLockUser> m_otherHolder;

    struct LockTicket;
    std::shared_ptr<LockTicket> m_lockTicket;
};

// The typed half: a form whose values live in State (a FormState) and whose
// row is a Row record. A section implements valuesFrom() and its bodies.
template<class Row, class State>
class ContentFormController : public FormController
{
public:
    using Values = typename State::Values;

    ContentFormController(Kind kind, State state, const Website &website, std::optional<qint64> itemId,
                          const FormCallbacks &callbacks, const ViewEnvironment &environment, QObject *parent)
        : FormController(std::move(kind), website, itemId, callbacks, environment, parent), m_state(std::move(state))
    {
    }

    const State &state() const { return m_state; }
    // Applies an edit of the form's values and tells everyone who shows them.
    void update(const std::function<void(State &)> &change)
    {
        change(m_state);
        changed();
    }

    bool hasChanges() const override { return m_state.hasChanges(); }
    bool hasEditsSinceSaved() const override { return FormValues::differ(m_state.values(), m_state.baseline()); }

protected:
    // The form's values as the row gives them; `base` holds what the row does
    // not carry (values loaded by later reads).
    virtual Values valuesFrom(const Row &row, Values base) const = 0;
    // The row arrived (after its values were merged).
    virtual void rowLoaded(const Row &) {}

    FormMode &mode() override { return m_state; }
    void discardChanges() override
    {
        m_state.discardChanges();
        changed();
    }
    State &mutableState() { return m_state; }

    QCoro::Task<bool> loadRow(qint64 id) override
    {
        QPointer<FormController> self(this);
        const QJsonValue json = co_await fetchRow(id);
        QList<Row> rows;
        try {
            rows = decodeRecords<Row>(json);
        } catch (const DecodingError &error) {
            throw BackendError(QString::fromUtf8(error.what()), 0, QStringLiteral("decoding"));
        }
        if (!self || rows.isEmpty())
            co_return false;
        m_state.applyLoaded(valuesFrom(rows.first(), m_state.baseline()));
        rowLoaded(rows.first());
        co_return true;
    }

    // The common part of a save job: the snapshot becomes the baseline.
    SaveJob saveJobFor(const Values &sent)
    {
        SaveJob job;
        QPointer<FormController> self(this);
        job.markSaved = [this, self, sent] {
            if (self)
                m_state.markSaved(sent);
        };
        return job;
    }

private:
    State m_state;
};
