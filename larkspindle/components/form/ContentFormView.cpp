#include "components/form/ContentFormView.h"

#include "components/AsyncAction.h"
#include "components/locks/DocumentLockBanner.h"
#include "components/form/DateTyping.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/FormHeaderBarModifier.h"
#include "components/widgets/FocusedWheel.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/widgets/LoadingStateView.h"
#include "components/editor/CaretInView.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SaveButton.h"
#include "components/form/SaveState.h"
#include "components/form/SlugField.h"
#include "components/form/FormWidgets.h"
#include "components/form/ImageField.h"
#include "components/form/KeysWhileBusy.h"
#include "components/form/SegmentedControl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "services/DocumentLockManager.h"
#include "services/UnsavedChangesManager.h"
#include "components/media/picker/MediaPickerView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The page's content grows no wider than this on a wide window, and stays centred.
constexpr int maximumContentWidth = 860;

} // namespace

ContentFormView::ContentFormView(FormController *controller, Texts texts, QWidget *parent)
    : QWidget(parent), m_form(controller), m_texts(std::move(texts))
{
    m_form->setParent(this);
    setObjectName(m_texts.objectName);
    // Wheeling down the page passes its dates, numbers and menus by.
    FocusedWheel::install();
    // Outside the content, so it takes keys while the content takes none.
    m_keysWhileBusy = new KeysWhileBusy(this);
    // Every way out of the window takes what is on its way first, so its
    // question sees it; keys typed while the form was busy are on their way
    // too, until the form takes input again and types them into their field.
    if (UnsavedChangesManager *guard = m_form->guard()) {
        guard->watchEditsOnTheirWay(
            this, [this] { return hasEditorTextsOnTheirWay() || m_keysWhileBusy->holdsTyping(); },
            [this] { return takeEditorTexts(); });
    }
    // So does the form's check of its row after the edit lock came back,
    // before it decides nothing was typed. A date still being typed counts
    // as typed there, and is not read half-way: the user may be typing on.
    m_form->setEditsOnTheirWay([this] { return hasEditorTextsOnTheirWay(); }, [this] { return takePageTexts(); });
    m_form->setTypingReader([this] { return hasDateTyping(); }, [this] { return readTyping(); });
    // Values saved or set anew: a refusal's sign over a date the user left behind goes.
    connect(m_form, &FormController::loadFinished, this, &ContentFormView::settleTyping);
    // Edits dropped: so is what is still typed into a date, and any refusal's sign.
    connect(m_form, &FormController::editsDiscarded, this, [this] {
        for (QDateTimeEdit *field : m_page->findChildren<QDateTimeEdit *>())
            DateTyping::drop(field);
    });
    connect(m_form, &FormController::busyChanged, this, [this](bool busy) {
        if (!busy && !m_form->errorMessage())
            settleTyping();
    });
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("formContent"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_toolbar = buildToolbar();
    contentLayout->addWidget(m_toolbar);

    m_chrome = new FormHeaderBarModifier(m_form->saveState(), m_content);
    FormHeaderBar *header = m_chrome->headerBar();
    header->setIcon(m_texts.icon, m_texts.iconColor);
    header->setSaveAction([self = QPointer<ContentFormView>(this)]() -> QCoro::Task<void> {
        if (self)
            self->keepKeysFromSave();
        // A date still typed is the save's own to read: one read back as
        // the date the form holds leaves it nothing to write.
        if (self)
            co_await self->takePageTexts();
        if (self)
            co_await self->m_form->save();
        // A save that never made the form busy gives the keyboard back here.
        if (self)
            self->followKeyboard(nullptr);
    });

    // Under the header bar, where the user looks after pressing Save.
    auto *body = new QWidget(m_content);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // Where the lock banner lies while it must leave the header bar's Save in reach.
    m_lockBannerRoom = new QWidget(body);
    m_lockBannerRoom->setObjectName(QStringLiteral("lockBannerRoom"));
    m_lockBannerRoom->hide();
    bodyLayout->addWidget(m_lockBannerRoom);
    m_errorSection = new QFrame(body);
    m_errorSection->setObjectName(QStringLiteral("errorSection"));
    m_errorSection->setStyleSheet(QStringLiteral("#errorSection { background: %1; }")
                                      .arg(Theme::withAlpha(Theme::red(), 0.10).name(QColor::HexArgb)));
    auto *errorLayout = new QHBoxLayout(m_errorSection);
    errorLayout->setContentsMargins(20, 8, 20, 8);
    auto *errorIcon = new QLabel(m_errorSection);
    errorIcon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), Theme::red()).pixmap(16, 16));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorSection);
    m_errorText->setObjectName(QStringLiteral("errorLabel"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::red().name()));
    errorLayout->addWidget(m_errorText, 1);
    bodyLayout->addWidget(m_errorSection);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field, never to the page around them; a click
    // on the page still takes the keys that scroll it.
    scroll->setFocusPolicy(Qt::ClickFocus);
    auto *centre = new QWidget(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget(centre);
    m_page->setObjectName(QStringLiteral("formPage"));
    m_page->setMaximumWidth(maximumContentWidth);
    centreLayout->addWidget(m_page);
    m_pageLayout = new QVBoxLayout(m_page);
    m_pageLayout->setContentsMargins(20, 16, 20, 20);
    m_pageLayout->setSpacing(20);
    scroll->setWidget(centre);

    auto *loading = new LoadingStateView(tr("Loading..."), body);
    loading->setObjectName(QStringLiteral("formLoadingState"));
    m_pages = new QStackedWidget(body);
    m_pages->addWidget(scroll);
    m_pages->addWidget(loading);
    bodyLayout->addWidget(m_pages, 1);

    m_chrome->setContent(body);
    contentLayout->addWidget(m_chrome, 1);
    if (m_texts.inSheet) {
        m_toolbar->hide();
        header->hide();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

ContentFormView::~ContentFormView()
{
    // The fields go first, while the form is whole: whatever they signal on the way out is not an edit.
    m_refreshing = true;
    // The page goes below; focus moving as it goes is none of the form's business.
    disconnect(m_focusFollower);
    if (UnsavedChangesManager *guard = m_form->guard())
        guard->watchEditsOnTheirWay(this, {}, {});
    m_form->setEditsOnTheirWay({}, {});
    m_form->setTypingReader({}, {});
    // A date field still being typed into loses the keyboard as it goes: its typing is not read then.
    for (QDateTimeEdit *field : m_page->findChildren<QDateTimeEdit *>())
        field->removeEventFilter(DateTyping::of(field));
    delete m_content;
}

FormHeaderBar *ContentFormView::headerBar() const
{
    return m_chrome->headerBar();
}

QWidget *ContentFormView::buildToolbar()
{
    auto *bar = new QWidget(m_content);
    bar->setObjectName(QStringLiteral("formToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    if (m_texts.offersClose && m_form->callbacks().onCancel) {
        auto *close = new QPushButton(tr("Close"), bar);
        close->setObjectName(QStringLiteral("closeButton"));
        // A click leaves the keyboard where the user was, so that after "Cancel"
        // on the question it asks, typing goes on there; Tab still reaches it.
        close->setFocusPolicy(Qt::TabFocus);
        // Read when the way out is taken, which may wait for a Create: a create
        // form that became its row's form meanwhile closes as that one.
        connect(close, &QPushButton::clicked, this, [this] {
            leave([form = QPointer<FormController>(m_form)] {
                if (const std::function<void()> onCancel = form ? form->callbacks().onCancel : nullptr)
                    onCancel();
            });
        });
        row->addWidget(close);
    }
    row->addStretch();
    m_navigationTitle = new QLabel(bar);
    m_navigationTitle->setObjectName(QStringLiteral("navigationTitle"));
    m_navigationTitle->setFont(Theme::font(Theme::TextStyle::Headline));
    row->addWidget(m_navigationTitle);
    row->addStretch();
    return bar;
}

QWidget *ContentFormView::addSection(const QString &header, const QList<QWidget *> &fields, const QString &objectName)
{
    QWidget *section = FormWidgets::section(header, fields, m_page);
    if (!objectName.isEmpty())
        section->setObjectName(objectName);
    m_pageLayout->addWidget(section);
    return section;
}

void ContentFormView::addToPage(QWidget *widget)
{
    widget->setParent(m_page);
    m_pageLayout->addWidget(widget);
}

void ContentFormView::finishLayout()
{
    addDeleteSection();
    m_pageLayout->addStretch();
    // A date typed and not yet read is an edit: Save takes it.
    for (DateTyping *typing : m_page->findChildren<DateTyping *>()) {
        connect(typing, &DateTyping::typingChanged, this, &ContentFormView::refresh);
        // The words of a refusal that stopped a save go with the last refusal's
        // sign; while one stays, the error row names it (this field's first).
        connect(typing, &DateTyping::refusalChanged, this, [this, typing] {
            QList<QDateTimeEdit *> dates = m_page->findChildren<QDateTimeEdit *>();
            if (auto *field = qobject_cast<QDateTimeEdit *>(typing->parent()))
                dates.prepend(field);
            const auto refused = std::find_if(dates.cbegin(), dates.cend(), [](const QDateTimeEdit *field) {
                return !DateTyping::refusal(field).isEmpty();
            });
            m_form->typingSettled(refused == dates.cend() ? std::nullopt
                                                          : std::optional<QString>(refusalWords(*refused)));
        });
        // Left refused, the typing stays to be put right: the form says why where it says its other errors.
        connect(typing, &DateTyping::leftRefused, this, [this, typing] {
            if (auto *field = qobject_cast<QDateTimeEdit *>(typing->parent()))
                m_form->typingRefused(refusalWords(field));
        });
    }

    if (DocumentLockManager *lock = m_form->lockManager()) {
        // Only the banner; what the form offers also depends on the save. A
        // create form's Close works while another user holds its row: the
        // banner leaves it in reach.
        DocumentLockBanner *banner = DocumentLockBanner::attach(lock, this, nullptr);
        // The navigation row ("Close") is off only while another user holds
        // the row the form edits, and so is Save: then the banner lies over
        // both. A create form's Create is off then too, but its Close works.
        // Otherwise (the lock could not be taken or checked) Save may work:
        // the banner goes under the header bar, where the page makes room.
        m_lockBanner = banner;
        banner->installEventFilter(this);
        const auto placeBanner = [this, banner, lock] {
            const bool heldElsewhere = lock->isLockedByOtherUser();
            m_lockBannerInRoom = !heldElsewhere;
            banner->keepBelow(!heldElsewhere ? headerBar() : m_form->isCreating() ? m_toolbar : nullptr);
            fitLockBannerRoom();
        };
        connect(lock, &DocumentLockManager::isLockedByOtherUserChanged, banner, placeBanner);
        placeBanner();
        connect(lock, &DocumentLockManager::isLockedByOtherUserChanged, this, &ContentFormView::refresh);
        connect(lock, &DocumentLockManager::isLockUnavailableChanged, this, &ContentFormView::refresh);
    }
    connect(m_form, &FormController::stateChanged, this, &ContentFormView::refresh);
    connect(m_form, &FormController::errorMessageChanged, this, &ContentFormView::refresh);
    connect(m_form, &FormController::busyChanged, this, &ContentFormView::refreshEnabled);
    // The page's widgets that have the keyboard are watched for typing.
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_page->isAncestorOf(now))
            now->installEventFilter(this);
    });
    connect(m_form, &FormController::storedRowChanged, this, &ContentFormView::askAboutStoredRow);
    // Input held for a rich editor's page was typed against the values just dropped.
    connect(m_form, &FormController::editsDiscarded, this, [this] {
        m_keysWhileBusy->drop();
        for (MarkdownEditorField *field : m_page->findChildren<MarkdownEditorField *>())
            field->dropHeldInput();
    });
    // Deleted in a host that gave no onDelete: leave the way the host offers, or close our own window.
    connect(m_form, &FormController::dismissRequested, this, [this] {
        if (const std::function<void()> onCancel = m_form->callbacks().onCancel)
            onCancel();
        else if (isWindow())
            close();
    });
    refresh();
}

void ContentFormView::addDeleteSection()
{
    // A form without a delete label has no delete command (users are only edited).
    if (m_form->isCreating() || m_texts.deleteLabel.isEmpty() || m_deleteSection)
        return;
    auto *deleteButton = FormWidgets::largeButton(QStringLiteral("deleteButton"), m_texts.deleteLabel,
                                                  QStringLiteral("trash"), Theme::red(), m_page);
    connect(deleteButton, &QPushButton::clicked, this, &ContentFormView::confirmDelete);
    m_deleteSection = FormWidgets::section({}, {deleteButton}, m_page);
    m_deleteSection->setObjectName(QStringLiteral("deleteSection"));
    // Last of the sections, before the stretch that ends a finished page.
    const int stretch = m_pageLayout->count() - 1;
    const bool finished = stretch >= 0 && m_pageLayout->itemAt(stretch)->spacerItem();
    m_pageLayout->insertWidget(finished ? stretch : m_pageLayout->count(), m_deleteSection);
}

void ContentFormView::fitLockBannerRoom()
{
    const bool shown = m_lockBanner && m_lockBannerInRoom && !m_lockBanner->isHidden();
    if (shown)
        m_lockBannerRoom->setFixedHeight(m_lockBanner->height());
    m_lockBannerRoom->setVisible(shown);
}

namespace {

// Whether `event` types into a field of the page: a widget that takes text
// (not a button, nor a tab bar), and no key that moves between controls.
bool typesIntoField(const QWidget *widget, const QEvent *event)
{
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    if (event->type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty();
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return false;
    default:
        return (!key->text().isEmpty() && key->text().at(0).isPrint()) || key->matches(QKeySequence::Paste)
               || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo)
               || key->matches(QKeySequence::Redo);
    }
}

} // namespace

bool ContentFormView::eventFilter(QObject *watched, QEvent *event)
{
    // Where the keyboard goes back after Save pressed from the keyboard.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (m_page->isAncestorOf(widget) && typesIntoField(widget, event))
            m_fieldTypedInLast = widget;
    }
    if (watched == m_lockBanner
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        fitLockBannerRoom();
    return QWidget::eventFilter(watched, event);
}

// Without a rich editor waiting for its page this runs to the end before it returns.
QCoro::Task<void> ContentFormView::leave(std::function<void()> onCancel)
{
    const QPointer<ContentFormView> self(this);
    co_await takeEditorTexts();
    if (self)
        m_form->requestLeave(std::move(onCancel));
}

std::optional<QString> ContentFormView::readTyping()
{
    for (QDateTimeEdit *field : m_page->findChildren<QDateTimeEdit *>()) {
        if (DateTyping::read(field))
            continue;
        // Where it can be put right.
        field->setFocus(Qt::OtherFocusReason);
        return refusalWords(field);
    }
    return std::nullopt;
}

QString ContentFormView::refusalWords(const QDateTimeEdit *field)
{
    const QString name = field->accessibleName();
    const QString why = DateTyping::refusal(field);
    return name.isEmpty() ? why : tr("%1: %2").arg(name, why);
}

void ContentFormView::settleTyping()
{
    for (QDateTimeEdit *field : m_page->findChildren<QDateTimeEdit *>())
        DateTyping::settle(field);
}

bool ContentFormView::hasDateTyping() const
{
    if (!m_page)
        return false;
    const QList<QDateTimeEdit *> dates = m_page->findChildren<QDateTimeEdit *>();
    return std::any_of(dates.cbegin(), dates.cend(), [](const QDateTimeEdit *field) { return DateTyping::isTyping(field); });
}

bool ContentFormView::hasEditorTextsOnTheirWay() const
{
    if (!m_page)
        return false;
    const QList<MarkdownEditorField *> fields = m_page->findChildren<MarkdownEditorField *>();
    return hasDateTyping()
           || std::any_of(fields.cbegin(), fields.cend(),
                          [](const MarkdownEditorField *field) { return field->hasTextOnItsWay(); });
}

QCoro::Task<void> ContentFormView::takeEditorTexts()
{
    // A date still being typed is read; one refused stays on its way, to be put right.
    for (QDateTimeEdit *field : m_page->findChildren<QDateTimeEdit *>())
        DateTyping::read(field);
    return takePageTexts();
}

QCoro::Task<void> ContentFormView::takePageTexts()
{
    const QPointer<ContentFormView> self(this);
    for (const QPointer<MarkdownEditorField> field : m_page->findChildren<MarkdownEditorField *>()) {
        if (field)
            co_await field->takePageText();
        if (!self)
            co_return;
    }
}

void ContentFormView::addRefresher(std::function<void()> refresh)
{
    m_refreshers.append(std::move(refresh));
}

void ContentFormView::bind(QLineEdit *field, std::function<QString()> read, std::function<void(const QString &)> write)
{
    forwardEdits(field, &QLineEdit::textEdited, write);
    addRefresher([field, read] {
        const QString value = read();
        if (field->text() != value)
            field->setText(value);
    });
}

void ContentFormView::bind(SlugField *field, std::function<QString()> read, std::function<void(const QString &)> write)
{
    forwardEdits(field, &SlugField::slugEdited, write);
    addRefresher([field, read] { field->setSlug(read()); });
}

void ContentFormView::bind(GrowingTextEdit *field, std::function<QString()> read,
                           std::function<void(const QString &)> write)
{
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, write] {
        if (acceptsEdits())
            write(field->text());
    });
    addRefresher([field, read] { field->showText(read()); });
}

void ContentFormView::bind(MarkdownEditorField *field, std::function<QString()> read,
                           std::function<void(const QString &)> write)
{
    forwardEdits(field, &MarkdownEditorField::textChanged, write);
    addRefresher([field, read] {
        const QString value = read();
        if (field->text() != value)
            field->setText(value);
    });
}

void ContentFormView::bind(SegmentedControl *field, std::function<QString()> read,
                           std::function<void(const QString &)> write)
{
    forwardEdits(field, &SegmentedControl::valueChosen, write);
    addRefresher([field, read] { field->setValue(read()); });
}

void ContentFormView::bind(QCheckBox *field, std::function<bool()> read, std::function<void(bool)> write)
{
    forwardEdits(field, &QCheckBox::toggled, write);
    addRefresher([field, read] { field->setChecked(read()); });
}

void ContentFormView::bind(QDateTimeEdit *field, std::function<QDateTime()> read,
                           std::function<void(const QDateTime &)> write)
{
    forwardEdits(field, &QDateTimeEdit::dateTimeChanged, write);
    addRefresher([field, read] {
        const QDateTime value = read();
        if (field->dateTime() != value)
            field->setDateTime(value.toLocalTime());
    });
}

void ContentFormView::bind(ImageField *field, std::function<std::optional<qint64>()> readId,
                           std::function<std::optional<Media>()> readMedia,
                           std::function<void(const std::optional<Media> &)> write)
{
    connect(field, &ImageField::removeClicked, this, [this, write] {
        if (acceptsEdits())
            write(std::nullopt);
    });
    connect(field, &ImageField::chooseClicked, this, [this, readId, write] {
        const QPointer<ContentFormView> self(this);
        MediaPickerView::present(this, m_form->website(), readId(), MediaPickerView::MediaType::Image,
                                 [self, write](const Media &media) {
                                     if (self)
                                         write(media);
                                 });
    });
    // Only the row of the id a save would send: never a preview of an image the form no longer holds.
    addRefresher([field, readId, readMedia] {
        const std::optional<Media> media = readMedia();
        field->setMedia(media && media->id == readId() ? media : std::nullopt);
    });
}

void ContentFormView::refresh()
{
    {
        const QScopedValueRollback<bool> refreshing(m_refreshing, true);
        for (const std::function<void()> &refresher : std::as_const(m_refreshers))
            refresher();
        refreshFields();
    }
    FormHeaderBar *header = m_chrome->headerBar();
    // A create form stays one after its saves, also while it holds the row of a save whose links failed.
    const bool creating = m_form->isCreating();
    const QString title = creating ? m_texts.createTitle : m_texts.editTitle;
    header->setTitle(title);
    header->setSaveLabel(creating ? tr("Create") : tr("Save"));
    m_navigationTitle->setText(title);
    header->setSubtitle(subtitle());
    header->setSaveDisabled(!m_form->canSave());

    const std::optional<QString> error = m_form->errorMessage() ? m_form->errorMessage() : m_form->loadError();
    m_errorText->setText(error.value_or(QString()));
    m_errorSection->setVisible(error.has_value());
    m_pages->setCurrentIndex(m_form->isWaitingForRow() ? 1 : 0);
    refreshEnabled();
}

void ContentFormView::refreshEnabled()
{
    QWidget *const focused = window()->focusWidget();
    QWidget *const keyboard = focused && m_content->isAncestorOf(focused) ? focused : nullptr;
    // An edited row that never arrived leaves nothing to edit; nor does a
    // reading after "Discard", until its row is in.
    const bool pageTakesInput = m_form->hasLoadedRow() && !m_form->isReadingAfterDiscard();
    // What is typed while the form takes no input waits for it, not lost with
    // the keyboard. Its navigation row stays: "Close" while it saves waits for
    // the save, as every way out does.
    if (keyboard && ((m_form->isBusy() && m_chrome->isAncestorOf(keyboard))
                     || (!pageTakesInput && m_page->isAncestorOf(keyboard))))
        m_keysWhileBusy->take();
    m_chrome->setEnabled(!m_form->isBusy());
    m_page->setEnabled(pageTakesInput);
    // While someone else holds the row the form is theirs: its navigation row
    // ("Close") and its header bar ("View on website", Save) take no input
    // either. The list and the sidebar beside it stay usable. A create form
    // waiting for the row its insert stored holds values of the user's own:
    // it can be left ("Close" asks), and Create stays off until it may write.
    const bool heldElsewhere = m_form->isLockedByOtherUser() && !m_form->isCreating();
    m_toolbar->setEnabled(!heldElsewhere);
    m_chrome->headerBar()->setEnabled(!heldElsewhere);
    showBlockedByLock(m_form->isBlockedByLock());
    followKeyboard(keyboard);
}

bool ContentFormView::takesInput(const QWidget *widget) const
{
    const QWidget *part = m_toolbar->isAncestorOf(widget) ? m_toolbar : m_chrome;
    return part->isEnabled() && (!m_page->isAncestorOf(widget) || m_page->isEnabled());
}

// While the form saves, reads or hands over it takes no input, and the widget
// that had the keyboard loses it; what is typed meanwhile is kept. Once the
// form takes input again the keyboard goes back there, unless the user put it
// elsewhere meanwhile; a widget still off by then (Save after its save) hands
// it to the field typed in last, or the next widget that takes it. The keys
// kept follow it there; those typed before the user moved it go where they
// were typed.
void ContentFormView::followKeyboard(QWidget *before)
{
    QWidget *const now = window()->focusWidget();
    if (!m_keyboardTaken) {
        if (before && now != before && !takesInput(before)) {
            m_keyboardTaken = true;
            m_keyboardOwner = before;
            m_keyboardLeftOn = now;
        }
        return;
    }
    QWidget *const owner = m_keyboardOwner;
    if (owner && !takesInput(owner))
        return;
    // Kept keys are typed on a later turn, out of the change that ended the
    // wait (the form may take no input again within it); the keyboard rests
    // where it is until then, and what is typed in between follows them.
    if (!m_keysWhileBusy->isEmpty() && !m_givingKeysBack) {
        if (!std::exchange(m_keysBackDue, true)) {
            QTimer::singleShot(0, this, [this] {
                m_keysBackDue = false;
                const QScopedValueRollback<bool> giving(m_givingKeysBack, true);
                followKeyboard(nullptr);
            });
        }
        return;
    }
    m_keyboardTaken = false;
    // Keys are typed only where text goes: a button (Save) that had the
    // keyboard hands them, and the keyboard, to the field typed in last.
    QWidget *const lastField = m_fieldTypedInLast && m_fieldTypedInLast->isEnabled()
                                       && m_fieldTypedInLast->isVisible() && KeysWhileBusy::takesText(m_fieldTypedInLast)
                                   ? m_fieldTypedInLast.data()
                                   : nullptr;
    QWidget *const keysOwner = owner && KeysWhileBusy::takesText(owner) ? owner : lastField;
    // Anywhere but nowhere, or where Qt put it as the form stopped taking input, is the user's choice.
    const bool moved = now && now != m_keyboardLeftOn.data();
    if (!owner || moved) {
        if (keysOwner)
            m_keysWhileBusy->giveTo(keysOwner);
        else
            m_keysWhileBusy->drop();
        // The keyboard stays where the user put it; resting for a widget that is gone, it goes on.
        if (moved || !m_keysWhileBusy->hasKeyboard())
            return;
    }
    QWidget *target = owner;
    // Save, whether off after its save or on after a refusal, and a control
    // kept typing was meant for: the field typed in last takes the keyboard.
    const bool ownerTakesNoKeys = owner && !KeysWhileBusy::takesText(owner)
                                  && (owner == headerBar()->saveButton() || m_keysWhileBusy->holdsTyping());
    if ((!owner || !owner->isEnabled() || !owner->isVisible() || ownerTakesNoKeys) && lastField)
        target = lastField;
    if (target && (!target->isEnabled() || !target->isVisible())) {
        target = nullptr;
        for (QWidget *next = owner->nextInFocusChain(); next && next != owner; next = next->nextInFocusChain()) {
            if (m_content->isAncestorOf(next) && next->isEnabled() && next->isVisible()
                && (next->focusPolicy() & Qt::TabFocus)) {
                target = next;
                break;
            }
        }
    }
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        // Where the keys go next is shown, as a Tab would have shown it.
        if (target != owner)
            CaretInView::bringIntoView(target, target->inputMethodQuery(Qt::ImCursorRectangle).toRect());
        if (KeysWhileBusy::takesText(target))
            m_keysWhileBusy->giveTo(target);
        else
            m_keysWhileBusy->drop();
    } else if (m_keysWhileBusy->hasKeyboard()) {
        m_keysWhileBusy->drop();
        m_keysWhileBusy->clearFocus();
    }
}

bool ContentFormView::becomeFormOfCreated(const FormCallbacks &callbacks)
{
    // Return types into a field of several lines: a body's page or source, a
    // text of lines. In a line, a date or a number it types nothing.
    QWidget *const field = m_keyboardOwner && KeysWhileBusy::takesText(m_keyboardOwner) ? m_keyboardOwner.data()
                                                                                      : m_fieldTypedInLast.data();
    bool returnTypes = qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field);
    for (QWidget *part = field; part && !returnTypes && part != m_page; part = part->parentWidget())
        returnTypes = qobject_cast<MarkdownEditorField *>(part);
    const bool typed = m_keysWhileBusy->holdsTextChange(returnTypes) || m_form->hasEditsSinceSaved()
                       || hasEditorTextsOnTheirWay();
    if (!typed || !m_form->becomeFormOfCreatedRow(callbacks))
        return false;
    addDeleteSection();
    refresh();
    return true;
}

// Save pressed from the keyboard has it while the save takes the editors'
// texts, before the form takes no input: what is typed then waits for the
// field typed in last with what is typed while the form saves.
void ContentFormView::keepKeysFromSave()
{
    QWidget *const save = headerBar()->saveButton();
    if (m_keyboardTaken || window()->focusWidget() != save)
        return;
    m_keysWhileBusy->take();
    m_keyboardTaken = true;
    m_keyboardOwner = save;
    m_keyboardLeftOn = m_keysWhileBusy;
}

// While the lock keeps the form from saving its texts take no input but stay
// selectable, so they can be copied elsewhere (a Markdown field's in its
// "Source" tab); every other control of the page is disabled. Applied again
// on every refresh while it lasts, as loads add controls (tag chips) and
// sections set their own; afterwards each widget gets back the state it had.
void ContentFormView::showBlockedByLock(bool blocked)
{
    if (!blocked && !m_blockedByLock)
        return;
    m_blockedByLock = blocked;
    static const char *const heldState = "stateBeforeLockBlock";
    const QList<MarkdownEditorField *> markdownFields = m_page->findChildren<MarkdownEditorField *>();
    for (MarkdownEditorField *field : markdownFields)
        field->setReadOnly(blocked);
    const auto inMarkdownField = [&markdownFields](const QWidget *widget) {
        return std::any_of(markdownFields.begin(), markdownFields.end(),
                           [widget](const MarkdownEditorField *field) { return field->isAncestorOf(widget); });
    };
    for (QWidget *widget : m_page->findChildren<QWidget *>()) {
        // A Markdown field follows the state itself, also in editors it makes later.
        if (inMarkdownField(widget))
            continue;
        auto *line = qobject_cast<QLineEdit *>(widget);
        auto *plain = qobject_cast<QPlainTextEdit *>(widget);
        auto *rich = qobject_cast<QTextEdit *>(widget);
        const bool isText = (line && !qobject_cast<QAbstractSpinBox *>(line->parentWidget())) || plain || rich;
        // Item views count too (a product's gallery), but not a combo box's popup list.
        const bool isControl = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                               || qobject_cast<QComboBox *>(widget)
                               || (qobject_cast<QAbstractItemView *>(widget) && widget->window() == m_page->window());
        if (!isText && !isControl)
            continue;
        const auto setReadOnly = [line, plain, rich](bool readOnly) {
            if (line)
                line->setReadOnly(readOnly);
            else if (plain)
                plain->setReadOnly(readOnly);
            else if (rich)
                rich->setReadOnly(readOnly);
        };
        if (blocked) {
            const bool readOnly = line ? line->isReadOnly() : plain ? plain->isReadOnly() : rich && rich->isReadOnly();
            if (!widget->property(heldState).isValid())
                widget->setProperty(heldState, isText ? readOnly : widget->testAttribute(Qt::WA_ForceDisabled));
            if (isText)
                setReadOnly(true);
            else
                widget->setEnabled(false);
        } else {
            const QVariant held = widget->property(heldState);
            if (!held.isValid())
                continue;
            widget->setProperty(heldState, QVariant());
            if (isText)
                setReadOnly(held.toBool());
            else
                widget->setEnabled(!held.toBool());
        }
    }
}

void ContentFormView::confirmDelete()
{
    if (m_deleteConfirmation)
        return;
    auto *dialog = new QMessageBox(QMessageBox::Warning, m_texts.deleteLabel, m_texts.deleteMessage,
                                   QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteConfirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = dialog->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton *cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button != confirm)
            return;
        const QPointer<FormController> form(m_form);
        startAsyncAction(m_form, [form]() -> QCoro::Task<void> {
            if (form)
                co_await form->deleteItem();
        });
    });
    m_deleteConfirmation = dialog;
    dialog->open();
}

// Its default answer changes nothing: the stored row stays stored, the typed
// values stay on screen, and the next Save asks again.
void ContentFormView::askAboutStoredRow()
{
    if (m_storedRowQuestion)
        return;
    const QString noun = m_form->kind().noun;
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Changed Elsewhere"),
                                   tr("This %1 was saved elsewhere while you were editing it").arg(noun),
                                   QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("storedRowChangedQuestion"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInformativeText(m_form->storedRowChangeText() + QStringLiteral("\n\n")
                               + tr("What you typed is still here and has not been saved. Load the stored version, "
                                    "dropping what you typed, or save yours over it?"));
    QPushButton *load = dialog->addButton(tr("Load Stored Version"), QMessageBox::DestructiveRole);
    load->setObjectName(QStringLiteral("loadStoredVersionButton"));
    QPushButton *saveOver = dialog->addButton(tr("Save Mine Over It"), QMessageBox::DestructiveRole);
    saveOver->setObjectName(QStringLiteral("saveOverStoredVersionButton"));
    QPushButton *keep = dialog->addButton(tr("Keep Editing"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepEditingButton"));
    dialog->setDefaultButton(keep);
    dialog->setEscapeButton(keep);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, load, saveOver](QAbstractButton *button) {
        const QPointer<FormController> form(m_form);
        if (button == load)
            startAsyncAction(m_form, [form]() -> QCoro::Task<void> {
                if (form)
                    co_await form->loadStoredVersion();
            });
        else if (button == saveOver)
            startAsyncAction(m_form, [form]() -> QCoro::Task<void> {
                if (form)
                    co_await form->saveOverStoredVersion();
            });
    });
    m_storedRowQuestion = dialog;
    dialog->open();
}

void ContentFormView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // A save that fails once its form is gone is still told, in the window it was typed in.
    // A window gone with it leaves the line printed.
    m_form->setGoneFailureReporter([window = QPointer<QWidget>(window())](const QString &noun, const QString &failure) {
        FormController::printLine(QStringLiteral("Failed to save %1: %2").arg(noun, failure));
        if (!window || !window->isVisible())
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Not Saved"),
                                    tr("The %1's save did not go through: %2").arg(noun, failure), QMessageBox::Ok,
                                    window);
        box->setObjectName(QStringLiteral("goneFormSaveFailed"));
        box->setInformativeText(tr("Its form had closed meanwhile, so what it sent may not be stored. Open the %1 "
                                   "again to see what is.")
                                    .arg(noun));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    m_form->appear();
    // A new item starts with the caret in its first field.
    if (m_form->isCreating() && !m_focusedFirstField) {
        m_focusedFirstField = true;
        QTimer::singleShot(0, this, [this] {
            for (QWidget *widget = m_page->nextInFocusChain(); widget && widget != m_page;
                 widget = widget->nextInFocusChain()) {
                if (m_page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)
                    && widget->isVisibleTo(this) && widget->isEnabled()) {
                    widget->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
        });
    }
}

void ContentFormView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_keysWhileBusy->drop();
        m_form->disappear();
    }
}
