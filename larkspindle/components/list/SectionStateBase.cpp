/*
 * Stores the creating flag and the refresh id, emitting the matching signal after the store, only
 * on change.
 */
#include "components/list/SectionStateBase.h"

void SectionStateBase::setCreating(bool creating)
{
    if (m_creating == creating)
        return;
    m_creating = creating;
    emit creatingChanged(creating);
}

void SectionStateBase::setRefreshId(std::optional<qint64> id)
{
    if (m_refreshId == id)
        return;
    m_refreshId = id;
    emit refreshIdChanged(id);
}
