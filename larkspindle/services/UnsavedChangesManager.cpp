#include "services/UnsavedChangesManager.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The hosts guards serve, each with its guard.
QHash<const QObject *, QPointer<UnsavedChangesManager>> &servedHosts()
{
    static QHash<const QObject *, QPointer<UnsavedChangesManager>> hosts;
    return hosts;
}

} // namespace

UnsavedChangesManager::UnsavedChangesManager(QObject *parent)
    : QObject(parent)
{
}

UnsavedChangesManager::~UnsavedChangesManager()
{
    servedHosts().removeIf([this](const auto &entry) { return !entry.value() || entry.value() == this; });
}

void UnsavedChangesManager::serve(QObject *host)
{
    if (!host)
        return;
    servedHosts().insert(host, this);
    connect(host, &QObject::destroyed, this, [this, host] {
        if (servedHosts().value(host) == this)
            servedHosts().remove(host);
    });
}

UnsavedChangesManager *UnsavedChangesManager::of(const QObject *object)
{
    for (; object; object = object->parent()) {
        if (UnsavedChangesManager *guard = servedHosts().value(object))
            return guard;
    }
    return nullptr;
}

void UnsavedChangesManager::watchSheetEdits(QObject *sheet, std::function<bool()> hasEdits)
{
    m_sheetEdits.removeIf([sheet](const SheetEdits &edits) { return !edits.sheet || edits.sheet == sheet; });
    // A sheet opening now counts, whatever was given up before it.
    if (sheet && hasEdits)
        m_sheetEdits.append({sheet, std::move(hasEdits), false});
}

bool UnsavedChangesManager::gaveUpSheetEdits(const QObject *sheet) const
{
    return std::any_of(m_sheetEdits.cbegin(), m_sheetEdits.cend(),
                       [sheet](const SheetEdits &edits) { return edits.sheet == sheet && edits.givenUp; });
}

bool UnsavedChangesManager::hasSheetEdits() const
{
    return std::any_of(m_sheetEdits.cbegin(), m_sheetEdits.cend(),
                       [](const SheetEdits &edits) { return edits.sheet && !edits.givenUp && edits.hasEdits(); });
}

void UnsavedChangesManager::watchFormEdits(QObject *form, std::function<bool()> hasEdits,
                                           std::function<void()> dropEdits)
{
    m_formEdits.removeIf([form](const FormEdits &edits) { return !edits.form || edits.form == form; });
    // A form coming on screen counts, whatever was given up before it.
    if (form && hasEdits)
        m_formEdits.append({form, std::move(hasEdits), std::move(dropEdits), false});
    notifyUnsavedChanges();
}

void UnsavedChangesManager::formEditsChanged(const QObject *form)
{
    // A form a reset left on screen counts again from its next change on.
    if (!m_discarding) {
        for (FormEdits &edits : m_formEdits) {
            if (edits.form == form)
                edits.givenUp = false;
        }
    }
    notifyUnsavedChanges();
}

bool UnsavedChangesManager::formsHoldEdits() const
{
    return std::any_of(m_formEdits.cbegin(), m_formEdits.cend(),
                       [](const FormEdits &edits) { return edits.form && !edits.givenUp && edits.hasEdits(); });
}

void UnsavedChangesManager::notifyUnsavedChanges()
{
    const bool unsaved = m_hasUnsavedChanges || formsHoldEdits();
    if (unsaved == m_notifiedUnsaved)
        return;
    m_notifiedUnsaved = unsaved;
    emit hasUnsavedChangesChanged(unsaved);
}

void UnsavedChangesManager::giveUpWhatIsOpen()
{
    for (EditsOnTheirWay &edits : m_editsOnTheirWay)
        edits.givenUp = true;
    for (SheetEdits &edits : m_sheetEdits)
        edits.givenUp = true;
    for (FormEdits &edits : m_formEdits)
        edits.givenUp = true;
}

void UnsavedChangesManager::setHasUnsavedChanges(bool value)
{
    // A change test written: what was given up counts again.
    for (EditsOnTheirWay &edits : m_editsOnTheirWay)
        edits.givenUp = false;
    for (SheetEdits &edits : m_sheetEdits)
        edits.givenUp = false;
    for (FormEdits &edits : m_formEdits)
        edits.givenUp = false;
    m_hasUnsavedChanges = value;
    notifyUnsavedChanges();
}

void UnsavedChangesManager::setShowingDiscardConfirmation(bool value)
{
    if (m_showingDiscardConfirmation == value)
        return;
    m_showingDiscardConfirmation = value;
    emit showingDiscardConfirmationChanged(value);
}

void UnsavedChangesManager::setPendingNavigationAction(NavigationAction action)
{
    m_pendingNavigationAction = std::move(action);
    emit pendingNavigationActionChanged();
}

void UnsavedChangesManager::watchEditsOnTheirWay(QObject *form, std::function<bool()> onTheirWay,
                                                 std::function<QCoro::Task<void>()> take)
{
    m_editsOnTheirWay.removeIf([form](const EditsOnTheirWay &edits) { return !edits.form || edits.form == form; });
    if (form && onTheirWay && take)
        m_editsOnTheirWay.append({form, std::move(onTheirWay), std::move(take), false});
}

void UnsavedChangesManager::watchWrites(QObject *form, std::function<bool()> running,
                                        std::function<QCoro::Task<bool>()> outcome)
{
    m_writes.removeIf([form](const Writes &writes) { return !writes.form || writes.form == form; });
    if (form && running && outcome)
        m_writes.append({form, std::move(running), std::move(outcome)});
}

bool UnsavedChangesManager::isWriting() const
{
    return std::any_of(m_writes.cbegin(), m_writes.cend(),
                       [](const Writes &writes) { return writes.form && writes.running(); });
}

bool UnsavedChangesManager::hasEditsOnTheirWay() const
{
    return isWriting()
           || std::any_of(m_editsOnTheirWay.cbegin(), m_editsOnTheirWay.cend(), [](const EditsOnTheirWay &edits) {
                  return edits.form && !edits.givenUp && edits.onTheirWay();
              });
}

QCoro::Task<bool> UnsavedChangesManager::takeEditsOnTheirWay()
{
    const QPointer<UnsavedChangesManager> self(this);
    bool stored = true;
    // Copies: waiting lets the event loop run, and forms may come and go meanwhile.
    // A write first: what it ends with (a create form that becomes its row's
    // form, a failure's words) is what the way out then decides on.
    const QList<Writes> writes = m_writes;
    for (const Writes &write : writes) {
        if (write.form && write.running() && !co_await write.outcome())
            stored = false;
        if (!self)
            co_return stored;
    }
    const QList<EditsOnTheirWay> all = m_editsOnTheirWay;
    for (const EditsOnTheirWay &edits : all) {
        if (edits.form && edits.onTheirWay())
            co_await edits.take();
        if (!self)
            co_return stored;
    }
    co_return stored;
}

void UnsavedChangesManager::requestNavigation(NavigationAction action)
{
    if (hasEditsOnTheirWay())
        takeEditsThenDecide(std::move(action));
    else
        decideNavigation(std::move(action));
}

// The task frees itself when done; the action is decided on once, whatever
// was typed meanwhile, so a way out never waits on a user still typing.
QCoro::Task<void> UnsavedChangesManager::takeEditsThenDecide(NavigationAction action)
{
    const QPointer<UnsavedChangesManager> self(this);
    // Held where a change of the window's own can follow it meanwhile.
    const auto deciding = std::make_shared<NavigationAction>(std::move(action));
    m_deciding.append(deciding);
    const bool stored = co_await takeEditsOnTheirWay();
    if (!self)
        co_return;
    m_deciding.removeOne(deciding);
    if (!mayGoOnAfterWrites(stored)) {
        // The form stays with its edits and says why they were not stored.
        emit navigationCancelled();
        co_return;
    }
    decideNavigation(std::move(*deciding));
}

void UnsavedChangesManager::requestNavigationAfterAnyAsked(NavigationAction action, std::function<bool()> stillWanted)
{
    if (followAnyAsked(action))
        return;
    if (hasEditsOnTheirWay())
        takeEditsThenFollow(std::move(action), std::move(stillWanted));
    else
        decideNavigation(std::move(action));
}

bool UnsavedChangesManager::followAnyAsked(NavigationAction &action)
{
    const QPointer<UnsavedChangesManager> self(this);
    const auto following = [self, &action](NavigationAction asked) -> NavigationAction {
        return [self, asked = std::move(asked), action = std::move(action)] {
            if (asked)
                asked();
            if (self && !self->mayHaveUnsavedChanges() && action)
                action();
        };
    };
    if (m_showingDiscardConfirmation && m_pendingNavigationAction)
        setPendingNavigationAction(following(m_pendingNavigationAction));
    else if (!m_deciding.isEmpty())
        *m_deciding.last() = following(std::move(*m_deciding.last()));
    else
        return false;
    return true;
}

// A way out that takes the edits itself before it asks (a quit, a change of
// section) may come to its question while this take is still at it: the
// change then follows that question instead of replacing it.
QCoro::Task<void> UnsavedChangesManager::takeEditsThenFollow(NavigationAction action,
                                                             std::function<bool()> stillWanted)
{
    const QPointer<UnsavedChangesManager> self(this);
    const bool stored = co_await takeEditsOnTheirWay();
    if (!self || !mayGoOnAfterWrites(stored) || (stillWanted && !stillWanted()))
        co_return;
    if (!followAnyAsked(action))
        decideNavigation(std::move(action));
}

void UnsavedChangesManager::decideNavigation(NavigationAction action)
{
    // A save started meanwhile may store the edits: its outcome decides first.
    if (isWriting()) {
        takeEditsThenDecide(std::move(action));
        return;
    }
    // Edits the take could not collect (a page that was late) may still land: asked about as edits.
    if (!mayHaveUnsavedChanges()) {
        if (action)
            action();
        return;
    }
    const bool replaces = bool(m_pendingNavigationAction);
    setPendingNavigationAction(std::move(action));
    if (replaces)
        emit navigationCancelled();
    setShowingDiscardConfirmation(true);
}

void UnsavedChangesManager::confirmDiscard()
{
    m_hasUnsavedChanges = false;
    // What the forms and sheets open now hold goes with the window the action
    // leaves, and so does what is on its way to the forms open now.
    giveUpWhatIsOpen();
    notifyUnsavedChanges();
    setShowingDiscardConfirmation(false);
    QList<QPointer<QObject>> givenUp;
    for (const FormEdits &edits : std::as_const(m_formEdits))
        givenUp.append(edits.form);
    // Run a copy: the action may park a new one or close the window that owns us.
    const NavigationAction action = m_pendingNavigationAction;
    QPointer<UnsavedChangesManager> self(this);
    const bool discarding = std::exchange(m_discarding, true);
    if (action)
        action();
    if (!self)
        return;
    m_discarding = discarding;
    // A form the action left on screen (a copy of its own row chosen again)
    // drops the edits given up, so none stay on screen unguarded. One the
    // action marked again (a quit still asking other windows) keeps them.
    const QList<FormEdits> forms = m_formEdits;
    for (const FormEdits &edits : forms) {
        if (!edits.form || !edits.givenUp || !givenUp.contains(edits.form))
            continue;
        for (FormEdits &held : m_formEdits) {
            if (held.form == edits.form)
                held.givenUp = false;
        }
        if (edits.dropEdits)
            edits.dropEdits();
        if (!self)
            return;
    }
    notifyUnsavedChanges();
    setPendingNavigationAction({});
}

void UnsavedChangesManager::cancelNavigation()
{
    const bool dropped = bool(m_pendingNavigationAction);
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
    if (dropped)
        emit navigationCancelled();
}

void UnsavedChangesManager::reset()
{
    m_hasUnsavedChanges = false;
    // Given up: what the forms and sheets open now hold and what is on its
    // way to those forms; a form or sheet that comes later counts.
    giveUpWhatIsOpen();
    notifyUnsavedChanges();
    dropQuestion();
}

void UnsavedChangesManager::giveUpFormEdits()
{
    // The flag written anew, as a form once wrote it: a sheet still open counts again.
    for (EditsOnTheirWay &edits : m_editsOnTheirWay)
        edits.givenUp = false;
    for (SheetEdits &edits : m_sheetEdits)
        edits.givenUp = false;
    for (FormEdits &edits : m_formEdits)
        edits.givenUp = true;
    m_hasUnsavedChanges = false;
    notifyUnsavedChanges();
}

void UnsavedChangesManager::formLeft(const QObject *form)
{
    // The form's flag falls and what is on its way to it is given up; what
    // the sheets hold and what is on its way to another form still count.
    for (EditsOnTheirWay &edits : m_editsOnTheirWay) {
        if (edits.form == form)
            edits.givenUp = true;
    }
    m_formEdits.removeIf([form](const FormEdits &edits) { return !edits.form || edits.form == form; });
    m_hasUnsavedChanges = false;
    notifyUnsavedChanges();
    dropQuestion();
}

void UnsavedChangesManager::dropQuestion()
{
    // A dialog left open by a form that went away asks about nothing any more.
    const bool dropped = bool(m_pendingNavigationAction);
    setShowingDiscardConfirmation(false);
    setPendingNavigationAction({});
    if (dropped)
        emit navigationCancelled();
}

namespace {

struct SettleRound
{
    QList<QPointer<UnsavedChangesManager>> waiting;
    QList<QPointer<UnsavedChangesManager>> agreed;
    QList<QPointer<UnsavedChangesManager>> taken;
    std::function<void(UnsavedChangesManager *)> present;
    std::function<void()> proceed;
    std::function<void()> cancelled;
    UnsavedChangesManager::Agreed afterAgreeing = UnsavedChangesManager::Agreed::GiveUp;
    QList<QMetaObject::Connection> watching;
    bool over = false;
};

void stopWatching(SettleRound &round)
{
    for (const QMetaObject::Connection &connection : std::as_const(round.watching))
        QObject::disconnect(connection);
    round.watching.clear();
}

void askNext(const std::shared_ptr<SettleRound> &round);

// A window's edits on their way are taken before it is asked about; once only,
// so the round never waits on a user still typing.
QCoro::Task<void> takeEditsThenAsk(std::shared_ptr<SettleRound> round, QPointer<UnsavedChangesManager> guard)
{
    round->taken.append(guard);
    const bool stored = co_await guard->takeEditsOnTheirWay();
    if (round->over)
        co_return;
    // A write that did not store leaves its window as it was: nothing more is asked, and nothing goes.
    if (guard && !guard->mayGoOnAfterWrites(stored)) {
        round->over = true;
        stopWatching(*round);
        if (round->cancelled)
            round->cancelled();
        co_return;
    }
    round->waiting.prepend(guard);
    askNext(round);
}

void askNext(const std::shared_ptr<SettleRound> &round)
{
    while (!round->waiting.isEmpty()) {
        const QPointer<UnsavedChangesManager> guard = round->waiting.takeFirst();
        if (guard && !round->taken.contains(guard) && guard->hasEditsOnTheirWay()) {
            takeEditsThenAsk(round, guard);
            return;
        }
        if (!guard || !guard->mayHaveUnsavedChanges())
            continue;
        if (round->present)
            round->present(guard);
        const auto cancel = [round] {
            if (round->over)
                return;
            round->over = true;
            stopWatching(*round);
            if (round->cancelled)
                round->cancelled();
        };
        // Its edits on their way were taken: what it holds now is asked about.
        const bool flagged = guard->unsavedChangesFlag();
        guard->decideNavigation([round, guard, flagged] {
            stopWatching(*round);
            if (round->over || !guard)
                return;
            // Still marked until every window agreed: a later "Cancel" must find
            // this form (or its sheet's edits, counted again) guarded.
            guard->setHasUnsavedChanges(flagged);
            round->agreed.append(guard);
            askNext(round);
        });
        // Watched from here on: the request itself may have replaced a question of the window's own.
        round->watching.append(QObject::connect(guard, &UnsavedChangesManager::navigationCancelled, cancel));
        round->watching.append(QObject::connect(guard, &QObject::destroyed, cancel));
        return;
    }
    round->over = true;
    for (const QPointer<UnsavedChangesManager> &guard : std::as_const(round->agreed)) {
        if (guard && round->afterAgreeing == UnsavedChangesManager::Agreed::GiveUp)
            guard->giveUpFormEdits();
    }
    if (round->proceed)
        round->proceed();
}

} // namespace

void UnsavedChangesManager::settleAll(const QList<QPointer<UnsavedChangesManager>> &guards,
                                      const std::function<void(UnsavedChangesManager *)> &present,
                                      std::function<void()> proceed, std::function<void()> cancelled, Agreed agreed)
{
    auto round = std::make_shared<SettleRound>();
    for (const QPointer<UnsavedChangesManager> &guard : guards) {
        if (guard && !round->waiting.contains(guard))
            round->waiting.append(guard);
    }
    round->present = present;
    round->proceed = std::move(proceed);
    round->cancelled = std::move(cancelled);
    round->afterAgreeing = agreed;
    askNext(round);
}
