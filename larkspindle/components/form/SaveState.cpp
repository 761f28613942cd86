/*
 * Keeps the two flags and signals only real changes, after storing the new value, so that slots
 * already read it.
 */
#include "components/form/SaveState.h"

SaveState::SaveState(QObject *parent)
    : QObject(parent)
{
}

void SaveState::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged(saving);
}

void SaveState::setSaveSucceeded(bool succeeded)
{
    if (m_saveSucceeded == succeeded)
        return;
    m_saveSucceeded = succeeded;
    emit saveSucceededChanged(succeeded);
}
