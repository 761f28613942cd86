/*
 * Builds the two signed-in states. Each fills only the website field its case carries, so a state
 * from needsWebsiteSelection() has no chosen website and websiteWithPermission() must not be read
 * on it.
 */
#include "services/AuthState.h"

AuthState AuthState::needsWebsiteSelection(AppUser user, QList<WebsiteWithPermission> websites)
{
    AuthState state(Case::NeedsWebsiteSelection);
    state.m_user = std::move(user);
    state.m_websites = std::move(websites);
    return state;
}

AuthState AuthState::ready(AppUser user, WebsiteWithPermission websiteWithPermission)
{
    AuthState state(Case::Ready);
    state.m_user = std::move(user);
    state.m_websiteWithPermission = std::move(websiteWithPermission);
    return state;
}
