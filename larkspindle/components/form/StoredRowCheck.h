#pragma once

#include <QtGlobal>

#include <optional>

// Whether the row an edit form shows may have been changed elsewhere while
// the form's edit lock was out of its hands, and when the form reads it again,
// reloads it or asks the user. Only the rule: the form does the reading and
// the asking, and tells this what came of them.
//
//   None      --lock out of hand-->              Due
//   Due       --lock held, form idle-->          Checking   (read the row)
//   Checking  --read: as last seen, or gone-->   None
//             --read: changed, nothing typed-->  Reloading  (load the stored version)
//             --read: changed, edits-->          Changed    (ask)
//             --read failed-->                   Failed
//   Reloading --applied-->                       None
//             --failed-->                        Failed
//   Failed    --save-->                          Checking   (the save goes on if it ends in None)
//   Changed   --save-->                          Changed    (ask again)
//             --"Load Stored Version"-->         Reloading
//             --"Save Mine Over It"-->           None       (the save runs)
//   any       --lock out of hand-->              Due
//   Checking, Reloading --form left the screen--> Due
//   None, Changed, Failed --read again after "Discard"-->  None
//                         --that reading failed-->         Failed
//
// A reading or reload carries the ticket it was started with; one overtaken
// meanwhile (the lock went again, the form left) decides nothing. The form
// takes no input from the start of a reload until it has ended, even when the
// lock goes again meanwhile: what is typed then would be typed over values
// about to be replaced.
class StoredRowCheck
{
public:
    enum class State {
        None,      // the row is as the form last read or saved it, as far as the lock tells
        Due,       // the lock was out of hand: the row is read again once it is held and the form idle
        Checking,  // being read again; Save waits
        Reloading, // changed elsewhere with nothing typed: the stored version is loading; the form takes no input
        Failed,    // could not be read or loaded again: the next save reads it first
        Changed,   // changed elsewhere while the user has edits: Save asks what to do
    };

    // The row as read again, compared with the one the form read or saved last.
    enum class Reading {
        Unreadable,
        Gone,             // the save says so, as it would have anyway
        AsLastSeen,
        ChangedElsewhere,
    };

    // What a save does now.
    enum class SaveStep {
        Write,     // nothing in the way
        Wait,      // the row is due to be read, or being read or reloaded: nothing is sent
        ReadFirst, // read the row first; write only if that ends in None
        Ask,       // changed elsewhere: the user chooses first
    };

    // Why an answer to the question cannot act now.
    enum class Refusal {
        None,
        SaveRunning,
        LockOutOfHand, // the lock went again after the question was asked
        CheckingAgain, // the row is being read or loaded again
        Settled,       // the question no longer stands
    };

    State state() const { return m_state; }
    // Save is not offered: the row is due to be read, or is being read or reloaded.
    bool holdsSaveBack() const
    {
        return m_state == State::Due || m_state == State::Checking || m_state == State::Reloading;
    }
    // The form takes no input: a reload of the stored version is on its way.
    bool blocksInput() const { return m_reloadTicket.has_value(); }

    // The lock was lost, taken by someone else or could not be had.
    void lockOutOfHand();
    // The lock is held, or the form became idle (on screen with its row, no
    // load or save running). The ticket of the reading to start, if any.
    std::optional<quint64> readIfDue(bool lockHeld, bool formIdle);
    // A reading came back; `hasEdits` once the edits on their way are in.
    // False when it was overtaken and decides nothing.
    bool read(quint64 ticket, Reading reading, bool hasEdits);
    // The ticket of the reload the last reading asked for.
    quint64 ticket() const { return m_ticket; }
    // A reload of the stored version ended, `applied` or not (failed, or cut
    // short). False when it was overtaken and decides nothing.
    bool reloaded(quint64 ticket, bool applied);
    // The form left the screen: a reading or reload cut short is due again.
    void formLeft();
    // "Discard" dropped the edits and the form read its row again: `read`, it
    // shows the row as stored now (or found it gone); otherwise it shows the
    // values read before, which may no longer be stored, and the next save
    // reads the row first. A question that stood is over either way, as the
    // edits it was about are gone; that save asks again if the row still
    // differs. `ticket` is the one when the reading began; false when it was
    // overtaken, or a reading or reload of the check's own is due or on its way.
    bool readAfterDiscard(quint64 ticket, bool read);
    // Whether the lock was out of the form's hands since the row was last
    // read as it stands: a change found since may have been saved then.
    bool lockWasOutOfHand() const { return m_lockWasOutOfHand; }

    // Save was asked for; ReadFirst also starts the reading (see ticket()).
    SaveStep save();

    // The answers to the question. On Refusal::None the state has moved:
    // Reloading (with a ticket) for the first, None for the second.
    Refusal loadStoredVersion(bool saving);
    Refusal saveMineOverIt(bool saving);
    // Whether an answer could act now, without acting.
    Refusal answerable(bool saving) const;

private:
    void moveTo(State state, bool newTicket);

    State m_state = State::None;
    quint64 m_ticket = 0;
    // The reload on its way, by its ticket.
    std::optional<quint64> m_reloadTicket;
    bool m_lockWasOutOfHand = false;
};
