#include "views/home/HomeView.h"

#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "components/form/ContentFormView.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/widgets/EmptyStateView.h"
#include "components/list/ListColumnBase.h"
#include "components/list/RowFocusRing.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "platform/WindowPlacement.h"
#include "services/AuthManager.h"
#include "views/home/AccountMenuButton.h"
#include "views/home/HomeSections.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr int sectionRole = Qt::UserRole + 1;

// Sign-out runs on without the home window, which is gone as soon as the session
// ends; a server that cannot be reached changes nothing for the user.
QCoro::Task<> signOutOfServer(Auth &auth)
{
    try {
        co_await auth.signOut();
    } catch (const std::exception &) {
    }
}

} // namespace

HomeView::HomeView(const ViewEnvironment &environment, const AppUser &user,
                   const WebsiteWithPermission &websiteWithPermission, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_user(user)
    , m_websiteWithPermission(websiteWithPermission)
{
    setObjectName(QStringLiteral("homeView"));

    for (SidebarItem item : SidebarItems::all()) {
        const HomeSection &section = HomeSections::section(item);
        if (!section.makeState)
            continue;
        std::unique_ptr<SectionStateBase> state = section.makeState();
        const auto updateIfShown = [this, item] {
            if (m_selectedSidebarItem == item)
                updateDetailColumn();
        };
        connect(state.get(), &SectionStateBase::selectionChanged, this, updateIfShown);
        connect(state.get(), &SectionStateBase::creatingChanged, this, updateIfShown);
        m_states[item] = std::move(state);
    }

    m_listHost = new QWidget(this);
    m_listHost->setObjectName(QStringLiteral("listColumnHost"));
    auto *listLayout = new QVBoxLayout(m_listHost);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_detailHost = new QWidget(this);
    m_detailHost->setObjectName(QStringLiteral("detailColumnHost"));
    // Narrower, a form's header would wrap and its fields scroll sideways;
    // rebuildColumns() lets it narrow that far only where the screen needs it.
    auto *detailLayout = new QVBoxLayout(m_detailHost);
    detailLayout->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("homeSplitter"));
    m_splitter->addWidget(buildSidebar());
    m_splitter->addWidget(m_listHost);
    m_splitter->addWidget(m_detailHost);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->setSizes({Theme::sidebarIdealWidth, Theme::listColumnIdealWidth, 640});

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    if (UnsavedChangesManager *guard = m_environment.unsavedChangesManager) {
        new DiscardChangesDialog(guard, this);
        // Sheets opened in this window count their edits in its guard.
        guard->serve(this);
    }
    if (PopoutWindowTracker *tracker = m_environment.popoutWindowTracker) {
        m_tracker = tracker;
        connect(tracker, &PopoutWindowTracker::openPopoutItemsChanged, this, &HomeView::updateDetailColumn);
        connect(tracker, &PopoutWindowTracker::openFormItemsChanged, this, &HomeView::updateDetailColumn);
        connect(tracker, &PopoutWindowTracker::itemDeleted, this, &HomeView::itemDeletedElsewhere);
    }

    rebuildColumns();
}

HomeView::~HomeView()
{
    // The item this window edits may be edited in another window from now on.
    if (m_tracker) {
        disconnect(m_tracker, nullptr, this, nullptr);
        m_tracker->clearFormItem(this);
    }
    // The columns read the section states while they go away.
    delete m_list;
    delete m_detail;
}

QWidget *HomeView::buildSidebar()
{
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("sidebarColumn"));
    column->setMinimumWidth(Theme::sidebarMinimumWidth);
    column->setMaximumWidth(Theme::sidebarMaximumWidth);

    auto *title = new QLabel(website().title, column);
    title->setObjectName(QStringLiteral("homeWebsiteTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);

    auto *accountMenu = new AccountMenuButton(
        [this] { return m_environment.authManager ? m_environment.authManager->cachedWebsites().size() : 0; },
        column);
    connect(accountMenu, &AccountMenuButton::editProfileRequested, this, [this] { setShowingProfileSheet(true); });
    connect(accountMenu, &AccountMenuButton::switchWebsiteRequested, this, &HomeView::switchWebsite);
    connect(accountMenu, &AccountMenuButton::signOutRequested, this, &HomeView::signOut);

    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(accountMenu, 0, Qt::AlignTop);

    m_sidebar = new QListWidget(column);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setItemDelegate(new RowFocusRing::Delegate(m_sidebar));
    // The chosen section's highlight, deep enough for its title to read on it.
    const auto deepenHighlight = [this] {
        QPalette colours = m_sidebar->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            colours.setColor(group, QPalette::Highlight, Theme::selectionBackground());
        m_sidebar->setPalette(colours);
    };
    deepenHighlight();
    PaletteWatcher::follow(m_sidebar, deepenHighlight);
    for (SidebarItem item : visibleSections()) {
        auto *row = new QListWidgetItem(Symbols::icon(SidebarItems::icon(item)), SidebarItems::title(item), m_sidebar);
        row->setData(sectionRole, static_cast<int>(item));
    }
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_showingSelection)
            return;
        const QList<QListWidgetItem *> chosen = m_sidebar->selectedItems();
        if (chosen.isEmpty())
            requestSectionChange(std::nullopt);
        else
            requestSectionChange(static_cast<SidebarItem>(chosen.first()->data(sectionRole).toInt()));
        // Whatever happened, the highlight follows the section really shown.
        showSelectedSection();
    });
    // While a section change waits for the form's edits, the highlight stays on
    // the section shown: clicking it again, which selects nothing new, is the
    // last choice too.
    connect(m_sidebar, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) {
        if (m_takingEdits)
            requestSectionChange(static_cast<SidebarItem>(row->data(sectionRole).toInt()));
    });

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(header);
    layout->addWidget(m_sidebar, 1);
    return column;
}

bool HomeView::isSectionEnabled(SidebarItem item) const
{
    return SidebarItems::isEnabled(item, website());
}

QList<SidebarItem> HomeView::visibleSections() const
{
    return SidebarItems::visible(website());
}

bool HomeView::event(QEvent *event)
{
    // Polished once it is in its window: before that window is given its size.
    if (event->type() == QEvent::Polish)
        fitMinimumSizeToScreen();
    return QWidget::event(event);
}

void HomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitMinimumSizeToScreen();
    if (QWindow *handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &HomeView::fitMinimumSizeToScreen, Qt::UniqueConnection);
    selectFirstVisibleSection();
}

void HomeView::selectFirstVisibleSection()
{
    if (!m_selectedSidebarItem)
        setSelectedSidebarItem(visibleSections().first());
}

void HomeView::requestSectionChange(std::optional<SidebarItem> item)
{
    // While a form's edits on their way are taken, the last section chosen is the one decided on.
    if (m_takingEdits) {
        m_pendingSidebarItem = item;
        return;
    }
    UnsavedChangesManager *guard = m_environment.unsavedChangesManager;
    if (!guard || !guard->mayHaveUnsavedChanges()) {
        setSelectedSidebarItem(item);
        return;
    }
    if (item == m_selectedSidebarItem)
        return;
    m_pendingSidebarItem = item;
    if (guard->hasEditsOnTheirWay())
        takeEditsThenChangeSection(guard);
    else
        askThenChangeSection(guard);
}

// Edits typed a moment ago may still be on their way to the form: taken first,
// they tell whether there is anything to ask about. When there is not, the
// change is one without edits, and every selection stays.
QCoro::Task<void> HomeView::takeEditsThenChangeSection(QPointer<UnsavedChangesManager> guard)
{
    const QPointer<HomeView> self(this);
    m_takingEdits = true;
    const bool stored = co_await guard->takeEditsOnTheirWay();
    if (!self)
        co_return;
    m_takingEdits = false;
    // A save that did not store keeps its form and its words on screen: the user chooses again.
    if (!guard || m_pendingSidebarItem == m_selectedSidebarItem || !guard->mayGoOnAfterWrites(stored)) {
        m_pendingSidebarItem.reset();
        showSelectedSection();
        co_return;
    }
    if (guard->mayHaveUnsavedChanges()) {
        askThenChangeSection(guard);
        co_return;
    }
    setSelectedSidebarItem(std::exchange(m_pendingSidebarItem, std::nullopt));
}

void HomeView::askThenChangeSection(UnsavedChangesManager *guard)
{
    QPointer<HomeView> self(this);
    guard->decideNavigation([self] {
        if (self)
            self->applyPendingSection();
    });
}

void HomeView::applyPendingSection()
{
    const std::optional<SidebarItem> item = m_pendingSidebarItem;
    m_pendingSidebarItem.reset();
    // Cleared first so the form with the discarded edits is not rebuilt on the way.
    clearSelections();
    setSelectedSidebarItem(item);
}

void HomeView::clearSelections()
{
    for (auto &[item, state] : m_states) {
        state->clearSelection();
        state->setCreating(false);
    }
}

void HomeView::setSelectedSidebarItem(std::optional<SidebarItem> item)
{
    if (m_selectedSidebarItem == item)
        return;
    const std::optional<SidebarItem> left = std::exchange(m_selectedSidebarItem, item);
    // A created row its list has not brought yet has no record to build its
    // form from again: its selection goes with the form.
    if (SectionStateBase *state = left ? sectionState(*left) : nullptr; state && state->selectionOnceListed())
        state->clearSelection();
    // The columns first: the new list sends its read as it is made, and the
    // sidebar's highlight and the columns' sizes are settled while it is out.
    rebuildColumns();
    showSelectedSection();
    emit selectedSidebarItemChanged();
}

void HomeView::showSelectedSection()
{
    m_showingSelection = true;
    m_sidebar->clearSelection();
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *entry = m_sidebar->item(row);
        if (m_selectedSidebarItem && entry->data(sectionRole).toInt() == static_cast<int>(*m_selectedSidebarItem)) {
            m_sidebar->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
            break;
        }
    }
    m_showingSelection = false;
}

SectionStateBase *HomeView::sectionState(SidebarItem item) const
{
    const auto found = m_states.find(item);
    return found == m_states.end() ? nullptr : found->second.get();
}

const HomeSection *HomeView::currentSection() const
{
    return m_selectedSidebarItem ? &HomeSections::section(*m_selectedSidebarItem) : nullptr;
}

bool HomeView::isThreeColumn() const
{
    const HomeSection *section = currentSection();
    return section && section->hasDetailColumn;
}

void HomeView::replaceColumn(QVBoxLayout *host, QPointer<QWidget> &slot, QWidget *replacement)
{
    // The old column may be the sender of what led here (a form's callback), so
    // it is only hidden now and deleted once control is back in the event loop.
    if (slot) {
        host->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    slot = replacement;
    if (replacement)
        host->addWidget(replacement);
}

void HomeView::rebuildColumns()
{
    // Made before the columns are sized, so that its read is on its way meanwhile.
    QWidget *list = nullptr;
    if (const HomeSection *section = currentSection()) {
        SectionContext context{website(), sectionState(section->item), m_environment};
        list = section->makeList(context, m_listHost);
    } else {
        auto *empty = new EmptyStateView(tr("Select a Section"), QStringLiteral("sidebar.left"),
                                         tr("Choose a section from the sidebar"), m_listHost);
        empty->setObjectName(QStringLiteral("selectSectionState"));
        list = empty;
    }

    const bool wasThreeColumn = m_detailHost->isVisibleTo(this);
    const bool threeColumn = isThreeColumn();
    // The user's column sizes (a collapsed column included) come back with the
    // next three-column section; before the window is on screen there are none.
    if (wasThreeColumn && !threeColumn && m_splitter->isVisible())
        m_threeColumnSizes = m_splitter->sizes();
    const int sidebarWidth = m_splitter->sizes().value(0);
    m_detailHost->setVisible(threeColumn);
    fitMinimumSizeToScreen();
    if (!wasThreeColumn && threeColumn && !m_threeColumnSizes.isEmpty())
        m_splitter->setSizes(m_threeColumnSizes);
    // The last column takes what the window has beyond the others' widths:
    // the list of a two-column section, the detail beside a list.
    m_splitter->setStretchFactor(1, threeColumn ? 0 : 1);
    // The sidebar stays as wide as it was, whichever columns follow it; a
    // list beside a detail column for the first time opens at its ideal width.
    if (wasThreeColumn != threeColumn && m_splitter->isVisible()) {
        keepSidebarWidth(sidebarWidth);
        if (threeColumn && m_threeColumnSizes.isEmpty())
            openListAtIdealWidth();
    }

    replaceColumn(static_cast<QVBoxLayout *>(m_listHost->layout()), m_list, list);

    m_detailContent = {};
    replaceColumn(static_cast<QVBoxLayout *>(m_detailHost->layout()), m_detail, nullptr);
    updateDetailColumn();
}

void HomeView::fitMinimumSizeToScreen()
{
    // The smallest window in which every column still has its minimum width.
    // The list columns keep theirs; where the screen has no room for the
    // rest, the detail column (whose forms scroll) and the height give way.
    const bool threeColumn = isThreeColumn();
    const int handles = m_splitter->handleWidth() * (threeColumn ? 2 : 1);
    const int lists = Theme::sidebarMinimumWidth + Theme::listColumnMinimumWidth + handles;
    QSize room = WindowPlacement::roomInside(window());
    if (const QLayout *frame = window()->layout(); frame && frame->menuBar())
        room.rheight() -= frame->menuBar()->sizeHint().height();
    const int detail =
        std::clamp(room.width() - lists, smallestDetailColumnWidth, Theme::detailColumnMinimumWidth);
    m_detailHost->setMinimumWidth(detail);
    setMinimumSize(lists + (threeColumn ? detail : 0),
                   std::clamp(room.height(), smallestWindowHeight, minimumWindowHeight));
}

void HomeView::keepSidebarWidth(int width)
{
    // The splitter hands the space of a column that comes or goes to all the
    // others; the sidebar gives back what it got, to the list and detail.
    m_splitter->refresh();
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 3 || width <= 0 || sizes[0] == width)
        return;
    const int change = sizes[0] - width;
    sizes[0] = width;
    (m_detailHost->isVisibleTo(this) ? sizes[2] : sizes[1]) += change;
    m_splitter->setSizes(sizes);
}

void HomeView::openListAtIdealWidth()
{
    m_splitter->refresh();
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 3 || sizes[1] == Theme::listColumnIdealWidth)
        return;
    sizes[2] += sizes[1] - Theme::listColumnIdealWidth;
    sizes[1] = Theme::listColumnIdealWidth;
    m_splitter->setSizes(sizes);
}

void HomeView::updateDetailColumn()
{
    const HomeSection *section = currentSection();
    SectionStateBase *state = section ? sectionState(section->item) : nullptr;
    // An item whose form is open in a pop-out window or another main window gets a notice here.
    const DetailContent content = DetailContent::decide(
        section, state && state->isCreating(), state ? state->selectedId() : std::nullopt,
        m_tracker ? m_tracker->openPopoutItems() : QSet<QString>(),
        m_tracker ? m_tracker->formItemsElsewhere(this) : QSet<QString>());
    // A re-read copy of the same item keeps its form; a row a create form
    // holds may have become free (or taken) meanwhile.
    if (m_detail && content == m_detailContent) {
        registerFormItem();
        return;
    }
    // A create form that had the keyboard and goes (its Create done, or
    // create mode ended otherwise) leaves it on the list's "+", so that the
    // next row starts there, rather than at the window's first control.
    QWidget *const focused = window()->focusWidget();
    const bool createFormHadKeyboard = m_detail && m_detailContent.kind == DetailContent::Kind::CreateForm
                                       && focused && m_detail->isAncestorOf(focused);
    m_detailContent = content;
    QWidget *detail = section ? buildDetail(*section, content) : nullptr;
    replaceColumn(static_cast<QVBoxLayout *>(m_detailHost->layout()), m_detail, detail);
    if (createFormHadKeyboard && content.kind != DetailContent::Kind::CreateForm && m_list) {
        auto *create = m_list->findChild<QToolButton *>(QStringLiteral("createButton"));
        if (create && create->isVisibleTo(this) && create->isEnabled())
            create->setFocus(Qt::OtherFocusReason);
    }
    // Told last: the other windows then decide with this window's form in place.
    registerFormItem();
}

void HomeView::registerFormItem()
{
    if (!m_tracker)
        return;
    const HomeSection *section = currentSection();
    std::optional<qint64> itemId;
    if (section && !section->formItemType.isEmpty()) {
        if (m_detailContent.kind == DetailContent::Kind::EditForm) {
            itemId = m_detailContent.itemId;
        } else if (auto *form = qobject_cast<ContentFormView *>(m_detail.data());
                   form && m_detailContent.kind == DetailContent::Kind::CreateForm) {
            // A form open elsewhere for that row got there first and stays;
            // once it is gone, this one is the row's form.
            FormController *controller = form->formController();
            controller->otherFormsChanged();
            const std::optional<qint64> held = controller->heldRowId();
            if (held && !controller->heldRowOpenElsewhere())
                itemId = held;
        }
    }
    if (itemId)
        m_tracker->setFormItem(this, section->formItemType, *itemId);
    else
        m_tracker->clearFormItem(this);
}

std::optional<QString> HomeView::formElsewhere(const QString &itemType, qint64 itemId) const
{
    if (!m_tracker)
        return std::nullopt;
    const QString key = PopoutWindowTracker::popoutKey(itemType, itemId);
    if (m_tracker->openPopoutItems().contains(key))
        return tr("a pop-out window");
    if (m_tracker->formItemsElsewhere(this).contains(key))
        return tr("another main window");
    return std::nullopt;
}

QWidget *HomeView::buildDetail(const HomeSection &section, const DetailContent &content)
{
    SectionStateBase *state = sectionState(section.item);
    const SectionContext context{website(), state, m_environment};
    QPointer<SectionStateBase> target(state);

    switch (content.kind) {
    case DetailContent::Kind::Nothing:
        return nullptr;
    case DetailContent::Kind::CreateForm: {
        const auto endCreating = [target] {
            if (target)
                target->setCreating(false);
        };
        // Words typed while Create ran stay where they were typed: the create
        // form becomes the created item's form in place, the section's
        // selection by its id until the list brings its row. Without them
        // the column shows no item, as after any create.
        const auto created = [this, target, item = section.item] {
            auto *form = qobject_cast<ContentFormView *>(m_detail.data());
            const std::optional<qint64> id = form ? form->formController()->createdRowId() : std::nullopt;
            if (target && id && m_selectedSidebarItem == item) {
                if (form->becomeFormOfCreated(editFormCallbacks(HomeSections::section(item), *id))) {
                    // A row the empty list's "Create" left chosen gives way to the created one;
                    // let go of while create mode lasts, so the column keeps this form.
                    target->clearSelection();
                    m_detailContent = DetailContent{DetailContent::Kind::EditForm, id};
                    target->selectOnceListed(*id);
                } else if (form->formController()->heldRowId()) {
                    // Opened in another window meanwhile: the create form holds it, with the words.
                    return;
                }
            }
            if (target)
                target->setCreating(false);
        };
        QWidget *form = section.makeForm(context, true, FormCallbacks{created, endCreating, {}}, m_detailHost);
        if (auto *content = qobject_cast<ContentFormView *>(form)) {
            // The row its save stores may be open in another window already.
            content->formController()->setOpenElsewhere(
                [this, type = section.formItemType](qint64 id) { return formElsewhere(type, id); });
            connect(content->formController(), &FormController::heldRowChanged, this, &HomeView::registerFormItem);
        }
        return form;
    }
    case DetailContent::Kind::EditForm:
        return section.makeForm(context, false, editFormCallbacks(section, *content.itemId), m_detailHost);
    case DetailContent::Kind::PopoutNotice: {
        auto *notice = new EmptyStateView(tr("Editing in Popout Window"), QStringLiteral("macwindow.on.rectangle"),
                                          tr("This item is being edited in a separate window."), m_detailHost);
        notice->setObjectName(QStringLiteral("popoutNotice"));
        return notice;
    }
    case DetailContent::Kind::OtherWindowNotice: {
        auto *notice = new EmptyStateView(tr("Editing in Another Main Window"),
                                          QStringLiteral("macwindow.on.rectangle"),
                                          tr("This item is being edited in another main window."), m_detailHost);
        notice->setObjectName(QStringLiteral("otherWindowNotice"));
        return notice;
    }
    case DetailContent::Kind::EmptyState: {
        auto *empty = new EmptyStateView(section.emptyState.title, section.emptyState.symbol,
                                         section.emptyState.description, m_detailHost);
        empty->setObjectName(QStringLiteral("detailEmptyState"));
        return empty;
    }
    }
    return nullptr;
}

FormCallbacks HomeView::editFormCallbacks(const HomeSection &section, qint64 id)
{
    FormCallbacks callbacks;
    if (section.item == SidebarItem::Orders)
        return callbacks;
    QPointer<SectionStateBase> target(sectionState(section.item));
    callbacks.onSave = [target, id] {
        if (target)
            target->setRefreshId(id);
    };
    callbacks.onCancel = [target] {
        if (target)
            target->clearSelection();
    };
    // The other windows let go of the deleted item first, while this
    // form still holds it: none of them builds a form on the gone row.
    if (section.item != SidebarItem::Users)
        callbacks.onDelete = [target, tracker = m_tracker, type = section.formItemType, id] {
            if (tracker && !type.isEmpty())
                tracker->reportDeleted(type, id);
            if (target)
                target->clearSelection();
        };
    return callbacks;
}

void HomeView::itemDeletedElsewhere(const QString &itemType, qint64 itemId)
{
    for (const auto &[item, state] : m_states) {
        if (HomeSections::section(item).formItemType != itemType)
            continue;
        // The form that deleted the item clears this selection itself once every
        // other window let go of the item.
        if (m_selectedSidebarItem == item && m_detailContent == DetailContent{DetailContent::Kind::EditForm, itemId})
            continue;
        // Clearing the selection reloads the list; otherwise a shown list reloads itself.
        if (state->selectedId() == itemId)
            state->clearSelection();
        else if (auto *list = qobject_cast<ListColumnBase *>(m_list.data()); list && m_selectedSidebarItem == item)
            list->reload();
    }
}

void HomeView::setShowingProfileSheet(bool showing)
{
    if (m_showingProfileSheet == showing)
        return;
    m_showingProfileSheet = showing;
    if (showing)
        showProfileSheet();
    else if (m_profileSheet)
        m_profileSheet->close();
}

void HomeView::showProfileSheet()
{
    const bool isAdmin = m_websiteWithPermission.permission.permissionType == PermissionType::Admin;
    QDialog *sheet = HomeSections::openProfileSheet(m_user, website(), isAdmin, m_environment, this);
    connect(sheet, &QDialog::finished, this, [this] {
        m_showingProfileSheet = false;
    });
    m_profileSheet = sheet;
}

void HomeView::afterDiscardingEdits(bool includingPopouts, std::function<void()> action)
{
    QPointer<HomeView> self(this);
    auto run = [self, action = std::move(action)] {
        if (self)
            action();
    };
    if (PopoutWindowTracker *tracker = m_environment.popoutWindowTracker)
        tracker->settleUnsavedEdits(m_environment.unsavedChangesManager, includingPopouts, std::move(run));
    else if (UnsavedChangesManager *guard = m_environment.unsavedChangesManager)
        guard->requestNavigation(std::move(run));
    else
        run();
}

void HomeView::switchWebsite()
{
    // Every main window follows the session to the website selector: each one's edits are asked about.
    afterDiscardingEdits(false, [this] {
        AuthManager *authManager = m_environment.authManager;
        if (!authManager)
            return;
        const std::optional<AppUser> user = authManager->cachedUser();
        const QList<WebsiteWithPermission> websites = authManager->cachedWebsites();
        if (user && websites.size() > 1)
            authManager->setAuthState(AuthState::needsWebsiteSelection(*user, websites));
        // This view is gone now: the root view replaced it with the website selector.
    });
}

void HomeView::signOut()
{
    // Signing out ends the forms of every main window and closes the pop-out
    // windows as well: all their edits are asked about first.
    afterDiscardingEdits(true, [this] {
        AuthManager *authManager = m_environment.authManager;
        if (!authManager)
            return;
        // The client forgets the local session whatever the server answers; the
        // window leaves at once instead of waiting for a server that may not answer.
        signOutOfServer(authManager->client().auth());
        authManager->setAuthState(AuthState::unauthenticated());
        // This view is gone now: the root view shows the sign-in screen.
    });
}
