#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Guards one window's form against leaving it with unsaved edits. Whatever
// wants to navigate away asks requestNavigation(); while edits are pending the
// action is parked and the window's "Discard Changes?" dialog (bound to
// showingDiscardConfirmation) decides between confirmDiscard() and
// cancelNavigation(). A form whose latest edits may still be on their way to it
// (typing in a rich editor reaches the form a moment later) says how to take
// them: every way out takes them first, so the question sees them.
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

    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    void setHasUnsavedChanges(bool value);

    bool showingDiscardConfirmation() const { return m_showingDiscardConfirmation; }
    void setShowingDiscardConfirmation(bool value);

    // An action has no equality, so every write notifies.
    NavigationAction pendingNavigationAction() const { return m_pendingNavigationAction; }
    void setPendingNavigationAction(NavigationAction action);

    // Whether `form` has edits on their way, and how to take them; forgotten
    // with the form. Several forms of one window may each register. A reset
    // gives up what is on its way as it gives up the edits, until the next
    // change test is written.
    void watchEditsOnTheirWay(QObject *form, std::function<bool()> onTheirWay,
                              std::function<QCoro::Task<void>()> take);
    bool hasEditsOnTheirWay() const;
    QCoro::Task<void> takeEditsOnTheirWay();
    // What a way out asks about before it goes: unsaved edits, or edits that may be.
    bool mayHaveUnsavedChanges() const { return m_hasUnsavedChanges || hasEditsOnTheirWay(); }

    // Runs the action now when nothing is pending, otherwise parks it and asks.
    // With edits on their way, it first takes them, a moment later.
    void requestNavigation(NavigationAction action);
    // The same at once, on the edits the form holds now.
    void decideNavigation(NavigationAction action);
    // "Discard": clears both flags, then runs the parked action, then forgets it.
    void confirmDiscard();
    // "Cancel": closes the dialog and drops the action; the edits stay.
    void cancelNavigation();
    // A form going away: forgets its edits, closes the dialog and drops any parked action.
    void reset();

    // One question for several windows (quitting, signing out): asks each guard
    // holding unsaved edits in turn, `present` bringing its window forward first.
    // Nothing is discarded before every one of them answered "Discard": a guard
    // that did keeps its edits marked meanwhile, so a "Cancel" in a later window
    // (or a guard going away) leaves every form guarded and runs `cancelled`.
    // Once all agreed, their flags fall and `proceed` runs; at once without edits.
    static void settleAll(const QList<QPointer<UnsavedChangesManager>> &guards,
                          const std::function<void(UnsavedChangesManager *)> &present, std::function<void()> proceed,
                          std::function<void()> cancelled = {});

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
    };

    QCoro::Task<void> takeEditsThenDecide(NavigationAction action);

    QList<EditsOnTheirWay> m_editsOnTheirWay;
    bool m_editsOnTheirWayGivenUp = false;
    bool m_hasUnsavedChanges = false;
    bool m_showingDiscardConfirmation = false;
    NavigationAction m_pendingNavigationAction;
};
