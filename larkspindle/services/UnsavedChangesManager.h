#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// Guards one window's form against leaving it with unsaved edits. Whatever
// wants to navigate away asks requestNavigation(); while edits are pending the
// action is parked and the window's "Discard Changes?" dialog (bound to
// showingDiscardConfirmation) decides between confirmDiscard() and
// cancelNavigation(). A form whose latest edits may still be on their way to it
// (typing in a rich editor reaches the form a moment later) says how to take
// them: every way out takes them first, so the question sees them. Edits in a
// sheet open over the window count as the window's too. The forms and sheets
// on screen are asked whether they hold edits whenever the guard is asked,
// so no reset they never saw makes it forget what they hold.
class UnsavedChangesManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges WRITE setHasUnsavedChanges
                   NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(bool showingDiscardConfirmation READ showingDiscardConfirmation
                   WRITE setShowingDiscardConfirmation NOTIFY showingDiscardConfirmationChanged)
    Q_PROPERTY(NavigationAction pendingNavigationAction READ pendingNavigationAction
                   WRITE setPendingNavigationAction NOTIFY pendingNavigationActionChanged)

public:
    using NavigationAction = std::function<void()>;

    explicit UnsavedChangesManager(QObject *parent = nullptr);
    ~UnsavedChangesManager() override;

    // The flag, edits a form on screen holds, or edits in a sheet over the
    // window. The flag and the forms' edits notify; a sheet's do not.
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges || formsHoldEdits() || hasSheetEdits(); }
    void setHasUnsavedChanges(bool value);
    // The flag alone, as written.
    bool unsavedChangesFlag() const { return m_hasUnsavedChanges; }

    // A form on screen (`form`; forgotten with it, or with an empty test):
    // whether it holds edits, read whenever the guard is asked, and how it
    // drops them when a "Discard" leaves it on screen (the action kept it: a
    // copy of its own row chosen again). A "Discard" or a reset gives up what
    // the forms open at that moment hold; a form the "Discard" left on screen
    // then drops its edits, and one a reset left counts again at its next change.
    void watchFormEdits(QObject *form, std::function<bool()> hasEdits, std::function<void()> dropEdits = {});
    // `form`'s edits changed: observers hear of it when what the guard says changed.
    void formEditsChanged(const QObject *form);

    // Makes this the guard of whatever lies inside `host` (a window's content),
    // as found by of(); for as long as both exist.
    void serve(QObject *host);
    // The guard of the window `object` is in: the nearest one up its parents
    // that serves it. Null when none does.
    static UnsavedChangesManager *of(const QObject *object);

    // Edits in a sheet open over the window (a file's caption, the profile),
    // read when asked: while the sheet exists they count as the window's
    // unsaved edits for every way out of it. A "Discard" or a reset gives up
    // those of the sheets open at that moment, until the next change test is
    // written; a sheet opened later counts until it is saved or cancelled.
    void watchSheetEdits(QObject *sheet, std::function<bool()> hasEdits);
    // Whether `sheet`'s edits were given up (the window's "Discard" or a reset
    // while it was open): it may then close without asking.
    bool gaveUpSheetEdits(const QObject *sheet) const;

    bool showingDiscardConfirmation() const { return m_showingDiscardConfirmation; }
    void setShowingDiscardConfirmation(bool value);

    // An action has no equality, so every write notifies.
    NavigationAction pendingNavigationAction() const { return m_pendingNavigationAction; }
    void setPendingNavigationAction(NavigationAction action);

    // Whether `form` has edits on their way, and how to take them; forgotten
    // with the form. Several forms of one window may each register. A reset
    // gives up what is on its way to the forms registered at that moment, as
    // it gives up the edits, until the next change test is written.
    void watchEditsOnTheirWay(QObject *form, std::function<bool()> onTheirWay,
                              std::function<QCoro::Task<void>()> take);
    // A form's save or create (`form`; forgotten with it, or with an empty
    // test): whether one runs, and its outcome, awaited: true when it stored
    // what it sent, false when it failed or did not end within its bound. A
    // way out taken while a write runs waits for it with what is on its way:
    // stored, it goes on as it would have (asking only about edits typed
    // since); not stored, it is not taken, and the user chooses again, with
    // the failure on screen. No question is asked while a write runs.
    void watchWrites(QObject *form, std::function<bool()> running, std::function<QCoro::Task<bool>()> outcome);
    bool isWriting() const;
    // Edits on their way, or a write whose outcome is still to come.
    bool hasEditsOnTheirWay() const;
    // Waits for the writes running, then takes what is on its way to the
    // forms; false when a write it waited for did not store: the way out
    // that waited is not to be taken while edits remain.
    QCoro::Task<bool> takeEditsOnTheirWay();
    // What a way out does after takeEditsOnTheirWay answered `stored`: goes on
    // unless a write failed with edits still held.
    bool mayGoOnAfterWrites(bool stored) const { return stored || !mayHaveUnsavedChanges(); }
    // What a way out asks about before it goes: unsaved edits, or edits that may be.
    bool mayHaveUnsavedChanges() const { return hasUnsavedChanges() || hasEditsOnTheirWay(); }

    // Runs the action now when nothing is pending, otherwise parks it and asks.
    // With edits on their way, it first takes them, a moment later.
    void requestNavigation(NavigationAction action);
    // The same at once, on the edits the form holds now.
    void decideNavigation(NavigationAction action);
    // A change the window makes itself (a row a reload no longer lists):
    // while a way out the user took is being asked about, or waits for the
    // edits on their way to be taken, it follows that one instead of
    // replacing it, so "Discard" still takes the user's; so it does when
    // that way out comes while the change waits for the edits on their way
    // itself (a quit or a change of section that took them). An answer that
    // leaves the edits guarded (a quit that asks the other windows next)
    // runs the user's alone. Otherwise as requestNavigation(). A change that
    // `stillWanted` says is no longer wanted once the edits on their way are
    // taken (its row came back meanwhile) is dropped unasked.
    void requestNavigationAfterAnyAsked(NavigationAction action, std::function<bool()> stillWanted = {});
    // "Discard": clears both flags, then runs the parked action, then forgets it.
    void confirmDiscard();
    // "Cancel": closes the dialog and drops the action; the edits stay.
    void cancelNavigation();
    // Every window agreed to a way out that takes its forms away (a quit, a
    // sign-out): the flag falls and what the forms open now hold is given up,
    // as setHasUnsavedChanges(false) would; a sheet still open counts again.
    void giveUpFormEdits();
    // Every form and sheet going away (the window closing without asking):
    // forgets their edits, closes the dialog and drops any parked action.
    void reset();
    // One form going away (`form`: as registered for its edits on their way):
    // forgets its edits, closes the dialog and drops any parked action. The
    // sheets open over the window keep counting.
    void formLeft(const QObject *form);

    // One question for several windows (quitting, signing out): asks each guard
    // holding unsaved edits in turn, `present` bringing its window forward first.
    // Nothing is discarded before every one of them answered "Discard": a guard
    // that did keeps its edits marked meanwhile, so a "Cancel" in a later window
    // (or a guard going away) leaves every form guarded and runs `cancelled`.
    // Once all agreed, their flags fall and `proceed` runs; at once without edits.
    // With `Agreed::StayMarked` each keeps what it held when asked instead (the
    // form's flag, its sheets counted): for a way out that may yet not happen.
    enum class Agreed { GiveUp, StayMarked };
    static void settleAll(const QList<QPointer<UnsavedChangesManager>> &guards,
                          const std::function<void(UnsavedChangesManager *)> &present, std::function<void()> proceed,
                          std::function<void()> cancelled = {}, Agreed agreed = Agreed::GiveUp);

signals:
    void hasUnsavedChangesChanged(bool hasUnsavedChanges);
    void showingDiscardConfirmationChanged(bool showingDiscardConfirmation);
    void pendingNavigationActionChanged();
    // A parked action was dropped without running: "Cancel", a reset, or a newer request.
    void navigationCancelled();

private:
    struct EditsOnTheirWay
    {
        QPointer<QObject> form;
        std::function<bool()> onTheirWay;
        std::function<QCoro::Task<void>()> take;
        bool givenUp;
    };

    struct Writes
    {
        QPointer<QObject> form;
        std::function<bool()> running;
        std::function<QCoro::Task<bool>()> outcome;
    };

    struct SheetEdits
    {
        QPointer<QObject> sheet;
        std::function<bool()> hasEdits;
        bool givenUp;
    };

    struct FormEdits
    {
        QPointer<QObject> form;
        std::function<bool()> hasEdits;
        std::function<void()> dropEdits;
        bool givenUp;
    };

    QCoro::Task<void> takeEditsThenDecide(NavigationAction action);
    // Puts `action` after the way out being asked or decided about, if any.
    bool followAnyAsked(NavigationAction &action);
    QCoro::Task<void> takeEditsThenFollow(NavigationAction action, std::function<bool()> stillWanted);
    bool hasSheetEdits() const;
    bool formsHoldEdits() const;
    // Tells the observers when the flag or the forms' edits changed what the guard says.
    void notifyUnsavedChanges();
    // Gives up what the forms and sheets open now hold; those opened later count.
    void giveUpWhatIsOpen();
    void dropQuestion();

    QList<EditsOnTheirWay> m_editsOnTheirWay;
    QList<Writes> m_writes;
    QList<SheetEdits> m_sheetEdits;
    QList<FormEdits> m_formEdits;
    // The ways out waiting for edits on their way to be taken before they are decided on.
    QList<std::shared_ptr<NavigationAction>> m_deciding;
    bool m_hasUnsavedChanges = false;
    // What the observers heard last: the flag or the forms' edits.
    bool m_notifiedUnsaved = false;
    // A "Discard" runs its action: the forms it gave up stay given up until it ran.
    bool m_discarding = false;
    bool m_showingDiscardConfirmation = false;
    NavigationAction m_pendingNavigationAction;
};
