#pragma once

#include "components/ViewEnvironment.h"
#include "components/form/ContentFormView.h"
#include "components/list/SectionState.h"
#include "models/AppUser.h"
#include "models/Website.h"
#include "views/home/DetailContent.h"
#include "views/home/SidebarItem.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QDialog;
class QListWidget;
class QSplitter;
class QVBoxLayout;
class PopoutWindowTracker;
class UnsavedChangesManager;
struct HomeSection;

// The workspace of one website: the sidebar of the sections the website offers,
// the chosen section's list and the selected item's form. It owns every section's
// selection state (selected item, creating flag, refresh id) and hands it to the
// section's list and form; a change of section with unsaved edits waits behind the
// window's own "Discard Changes?" dialog. Media, and no section, use two columns.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    HomeView(const ViewEnvironment &environment, const AppUser &user,
             const WebsiteWithPermission &websiteWithPermission, QWidget *parent = nullptr);
    ~HomeView() override;

    const AppUser &user() const { return m_user; }
    const WebsiteWithPermission &websiteWithPermission() const { return m_websiteWithPermission; }
    const Website &website() const { return m_websiteWithPermission.website; }

    bool isSectionEnabled(SidebarItem item) const;
    QList<SidebarItem> visibleSections() const;

    std::optional<SidebarItem> selectedSidebarItem() const { return m_selectedSidebarItem; }
    std::optional<SidebarItem> pendingSidebarItem() const { return m_pendingSidebarItem; }
    // The sidebar's choice, guarded against leaving unsaved edits.
    void requestSectionChange(std::optional<SidebarItem> item);

    // A section's selection state; null for media.
    SectionStateBase *sectionState(SidebarItem item) const;
    template<class Item>
    SectionState<Item> *state(SidebarItem item) const
    {
        return dynamic_cast<SectionState<Item> *>(sectionState(item));
    }

    bool isThreeColumn() const;
    QWidget *listColumn() const { return m_list; }
    QWidget *detailColumn() const { return m_detail; }
    DetailContent detailContent() const { return m_detailContent; }

    bool showingProfileSheet() const { return m_showingProfileSheet; }
    void setShowingProfileSheet(bool showing);

    // Both ask "Discard Changes?" first while the open form has unsaved edits.
    void switchWebsite();
    void signOut();

signals:
    void selectedSidebarItemChanged();

protected:
    void showEvent(QShowEvent *event) override;

    bool event(QEvent *event) override;

    // The home window is never shorter than this where the screen has room;
    // on a smaller screen it and the detail column may give way down to these
    // (a 1280 × 720 screen at scale 1.5 leaves the detail column some 335 points).
    static constexpr int minimumWindowHeight = 520;
    static constexpr int smallestWindowHeight = 400;
    static constexpr int smallestDetailColumnWidth = 320;

private:
    void selectFirstVisibleSection();
    void setSelectedSidebarItem(std::optional<SidebarItem> item);
    QCoro::Task<void> takeEditsThenChangeSection(QPointer<UnsavedChangesManager> guard);
    void askThenChangeSection(UnsavedChangesManager *guard);
    void applyPendingSection();
    void clearSelections();
    void showSelectedSection();

    const HomeSection *currentSection() const;
    void rebuildColumns();
    // Sets the minimum sizes of the view and its detail column for the screen it is on.
    void fitMinimumSizeToScreen();
    void keepSidebarWidth(int width);
    void openListAtIdealWidth();
    void updateDetailColumn();
    // Tells the other windows which item's form this window shows: the edit
    // form's, or the row a create form holds after its links failed.
    void registerFormItem();
    // Where a form for the item is open other than in this window: another main window, a pop-out window.
    std::optional<QString> formElsewhere(const QString &itemType, qint64 itemId) const;
    QWidget *buildDetail(const HomeSection &section, const DetailContent &content);
    // The callbacks of the edit form of the section's row `id`.
    FormCallbacks editFormCallbacks(const HomeSection &section, qint64 id);
    void replaceColumn(QVBoxLayout *host, QPointer<QWidget> &slot, QWidget *replacement);

    // An item deleted in another window: its list reloads, its selection goes.
    void itemDeletedElsewhere(const QString &itemType, qint64 itemId);
    // Runs the action once every main window (and with `includingPopouts` every
    // pop-out window) holding unsaved edits was answered "Discard".
    void afterDiscardingEdits(bool includingPopouts, std::function<void()> action);
    void showProfileSheet();

    QWidget *buildSidebar();

    ViewEnvironment m_environment;
    AppUser m_user;
    WebsiteWithPermission m_websiteWithPermission;

    std::optional<SidebarItem> m_selectedSidebarItem;
    std::optional<SidebarItem> m_pendingSidebarItem;
    // A section change waits for the form's edits on their way.
    bool m_takingEdits = false;
    std::map<SidebarItem, std::unique_ptr<SectionStateBase>> m_states;
    bool m_showingProfileSheet = false;

    QListWidget *m_sidebar = nullptr;
    bool m_showingSelection = false;
    QSplitter *m_splitter = nullptr;
    QWidget *m_listHost = nullptr;
    QWidget *m_detailHost = nullptr;
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_detail;
    DetailContent m_detailContent;
    QList<int> m_threeColumnSizes;
    QPointer<QDialog> m_profileSheet;
    QPointer<PopoutWindowTracker> m_tracker;
};
