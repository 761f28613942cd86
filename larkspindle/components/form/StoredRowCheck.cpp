/*
 * Moves the check from state to state as the form reports on its lock, readings, reloads and
 * saves. The ticket goes up when a reading or reload starts or is overtaken, so a late result no
 * longer matches and is refused. The reload's ticket is also kept apart from the state, so input
 * stays blocked until that reload ends or the form leaves.
 */
#include "components/form/StoredRowCheck.h"

void StoredRowCheck::moveTo(State state, bool newTicket)
{
    m_state = state;
    // Only None settles the row; Failed and Changed keep the mark that the lock was away.
    if (state == State::None)
        m_lockWasOutOfHand = false;
    if (newTicket)
        ++m_ticket;
}

void StoredRowCheck::lockOutOfHand()
{
    // Whatever was on its way was read or loaded while someone else could save.
    moveTo(State::Due, true);
    m_lockWasOutOfHand = true;
}

std::optional<quint64> StoredRowCheck::readIfDue(bool lockHeld, bool formIdle)
{
    // A reload overtaken by the lock must end first, or its values could still arrive after the
    // new reading.
    if (m_state != State::Due || !lockHeld || !formIdle || m_reloadTicket)
        return std::nullopt;
    moveTo(State::Checking, true);
    return m_ticket;
}

bool StoredRowCheck::read(quint64 ticket, Reading reading, bool hasEdits)
{
    if (ticket != m_ticket || m_state != State::Checking)
        return false;
    switch (reading) {
    case Reading::Unreadable:
        moveTo(State::Failed, false);
        break;
    case Reading::Gone:
    case Reading::AsLastSeen:
        moveTo(State::None, false);
        break;
    case Reading::ChangedElsewhere:
        if (hasEdits) {
            moveTo(State::Changed, false);
        } else {
            moveTo(State::Reloading, true);
            // Taken after moveTo(), so that it is the new ticket and not the reading's.
            m_reloadTicket = m_ticket;
        }
        break;
    }
    return true;
}

bool StoredRowCheck::reloaded(quint64 ticket, bool applied)
{
    // Done before the overtaken check: if reload 4 runs and the lock goes, the ticket is 5 and the
    // state Due; the end of 4 decides nothing, yet it must unblock input and let readIfDue() start
    // 6.
    if (ticket == m_reloadTicket)
        m_reloadTicket.reset();
    if (ticket != m_ticket || m_state != State::Reloading)
        return false;
    moveTo(applied ? State::None : State::Failed, false);
    return true;
}

void StoredRowCheck::formLeft()
{
    m_reloadTicket.reset();
    if (m_state == State::Checking || m_state == State::Reloading)
        moveTo(State::Due, true);
}

bool StoredRowCheck::readAfterDiscard(quint64 ticket, bool read)
{
    if (ticket != m_ticket || m_reloadTicket
        || (m_state != State::None && m_state != State::Changed && m_state != State::Failed))
        return false;
    moveTo(read ? State::None : State::Failed, false);
    return true;
}

StoredRowCheck::SaveStep StoredRowCheck::save()
{
    switch (m_state) {
    case State::None:
        return SaveStep::Write;
    case State::Due:
    case State::Checking:
    case State::Reloading:
        return SaveStep::Wait;
    case State::Failed:
        // The new ticket is the one the caller must hand to read(), which accepts it only in
        // Checking.
        moveTo(State::Checking, true);
        return SaveStep::ReadFirst;
    case State::Changed:
        return SaveStep::Ask;
    }
    return SaveStep::Wait;
}

StoredRowCheck::Refusal StoredRowCheck::answerable(bool saving) const
{
    if (saving)
        return Refusal::SaveRunning;
    switch (m_state) {
    case State::Changed:
        return Refusal::None;
    case State::Due:
        return Refusal::LockOutOfHand;
    case State::Checking:
    case State::Reloading:
        return Refusal::CheckingAgain;
    case State::None:
    case State::Failed:
        return Refusal::Settled;
    }
    return Refusal::Settled;
}

StoredRowCheck::Refusal StoredRowCheck::loadStoredVersion(bool saving)
{
    const Refusal refusal = answerable(saving);
    if (refusal == Refusal::None) {
        moveTo(State::Reloading, true);
        m_reloadTicket = m_ticket;
    }
    return refusal;
}

StoredRowCheck::Refusal StoredRowCheck::saveMineOverIt(bool saving)
{
    const Refusal refusal = answerable(saving);
    // Nothing is on its way in Changed, so the ticket can stay; moving to None also clears the
    // lock mark.
    if (refusal == Refusal::None)
        moveTo(State::None, false);
    return refusal;
}
