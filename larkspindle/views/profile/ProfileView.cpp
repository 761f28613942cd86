/*
 * Builds the profile form of one user and the sheet that presents it. The controller holds the
 * form state, the view binds a header, the person sections and the links and tags editor to it,
 * and present() wires both to the sheet's buttons. A save first collects the texts from the
 * editors, then runs the controller's save, whose callback tells the caller and tries to close the
 * sheet. Leaving by another way than "Cancel" asks first when the form or the tag picks were
 * changed.
 */
#include "views/profile/ProfileView.h"

#include "components/AsyncAction.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "components/media/images/RoundPicture.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/users/LinksAndTagsEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int avatarSide = 60;

// The header's round picture: the chosen image, a spinner while it loads and
// the person symbol at title size when it fails; without an image the person
// symbol fills the circle.
class ProfileAvatar : public QWidget
{
public:
    explicit ProfileAvatar(QWidget *parent)
        : QWidget(parent)
        , m_picture(new RoundPicture(avatarSide, {QStringLiteral("person.circle.fill"), true, false}, this))
    {
        setObjectName(QStringLiteral("profileAvatar"));
        setFixedSize(avatarSide, avatarSide);
        m_picture->hide();
    }

    // The child's hidden flag decides who draws: with media the RoundPicture covers the circle,
    // without it paintEvent() draws the symbol. Media that has no public address still shows the
    // child, with no address set.
    void setMedia(const std::optional<Media> &media)
    {
        m_picture->setVisible(media.has_value());
        m_picture->setUrl(media ? media->publicURL() : std::nullopt);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // isHidden() reports the flag set by hide() and setVisible(). isVisible() would also be
        // false while a parent is not shown yet, whatever the media.
        if (!m_picture->isHidden())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::icon(QStringLiteral("person.circle.fill"), Theme::secondaryText()).paint(&painter, rect());
    }

private:
    RoundPicture *m_picture;
};

} // namespace

// The form state starts from the given user's values, and m_user keeps a separate copy. Edits go
// to the state alone, so the address that subtitle() reads from m_user stays as it was passed in.
ProfileController::ProfileController(const AppUser &user, const Website &website, const FormCallbacks &callbacks,
                                     const ViewEnvironment &environment, QObject *parent)
    : PersonFormController({QStringLiteral("app_users"), QStringLiteral("profile"), {}},
                           UserFormState(user.id, UserFormState::valuesFrom(user, {})), website, user.id, callbacks,
                           environment, parent)
    , m_user(user)
{
}

ProfileView::ProfileView(const AppUser &user, const Website &website, bool isAdmin, const FormCallbacks &callbacks,
                         const ViewEnvironment &environment, QWidget *parent)
    : PersonFormView(new ProfileController(user, website, callbacks, environment),
                     {QStringLiteral("profileView"), QStringLiteral("person.circle"), QColor(), tr("Edit Profile"),
                      tr("Edit Profile"), QString(), QString(), false, true},
                     parent)
    , m_controller(static_cast<ProfileController *>(formController()))
{
    // Added to the page before the person sections, which puts the header above them.
    auto *header = new QWidget(page());
    header->setObjectName(QStringLiteral("profileHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 8);
    auto *avatar = new ProfileAvatar(header);
    headerRow->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(tr("Profile"), header);
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    auto *email = new QLabel(user.email, header);
    email->setObjectName(QStringLiteral("profileEmail"));
    // QLabel guesses the format by default and could render the address as rich text; this shows
    // it literally.
    email->setTextFormat(Qt::PlainText);
    email->setFont(Theme::font(Theme::TextStyle::Caption));
    email->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(email);
    headerRow->addLayout(texts);
    headerRow->addStretch(1);
    addToPage(header);
    ProfileController *form = m_controller;
    // The avatar has no link to the form state of its own. The refresher hands it the currently
    // selected image each time it runs, including none after the image was removed.
    addRefresher([avatar, form] { avatar->setMedia(form->state().selectedImage()); });

    addPersonSections(tr("A short bio about yourself (supports Markdown)"));

    // Tags only for an administrator of a website that uses them.
    m_linksAndTags = LinksAndTagsEditor::forForm(
        form, {user.id, website, isAdmin && website.enableTags.value_or(false), tr("Assign tags to your profile"), {}},
        page());
    addToPage(m_linksAndTags);
    // Comes last, once the header, the person sections and the links and tags editor are on the
    // page.
    finishLayout();
}

QString ProfileView::subtitle() const
{
    return m_controller->user().email;
}

DialogSheet *ProfileView::present(QWidget *over, const AppUser &user, const Website &website, bool isAdmin,
                                  const ViewEnvironment &environment, std::function<void()> onSave)
{
    // The window's guard stays out of the sheet: "Cancel" drops the edits as
    // labelled, while Escape and the window's close button ask first.
    ViewEnvironment sheetEnvironment = environment;
    sheetEnvironment.unsavedChangesManager = nullptr;
    // Filled once the sheet exists: a save closes it.
    const auto closing = std::make_shared<QPointer<DialogSheet>>();
    // The view needs its callbacks before there is a sheet, and the sheet needs the view. So
    // onSave captures a shared, still empty pointer and looks into it when it runs.
    FormCallbacks callbacks;
    callbacks.onSave = [closing, onSave = std::move(onSave)] {
        // Runs before the question about tag picks, so the caller hears of the save even if the
        // user then keeps the sheet open. Saving again from there calls it again.
        if (onSave)
            onSave();
        // A tag pick not yet stored by "Save Tags" is asked about before the
        // sheet closes; "Cancel" keeps the sheet open with the pick.
        if (const QPointer<DialogSheet> sheet = *closing)
            sheet->leaveThroughCheck([sheet] {
                // The answer may come later, so the pointer is tested again: the sheet can be gone
                // by then.
                if (sheet)
                    sheet->dismiss();
            });
    };
    auto *view = new ProfileView(user, website, isAdmin, callbacks, sheetEnvironment);
    auto *sheet = new DialogSheet(tr("Edit Profile"), view, over);
    *closing = sheet;
    sheet->setObjectName(QStringLiteral("profileSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContentScrollsItself(true);
    sheet->setCancel(tr("Cancel"), [sheet] { sheet->dismiss(); });
    ProfileController *form = view->controller();
    LinksAndTagsEditor *linksAndTags = view->linksAndTags();
    // Uses hasEdits() because hasChanges() is always true for this controller and would ask even
    // on an untouched sheet. Tag picks are tested separately, as they are not part of the form's
    // own edits, and the editor may be null.
    DiscardChangesDialog::guardSheet(
        sheet, [form, linksAndTags] { return form->hasEdits() || (linksAndTags && linksAndTags->tagsChanged()); },
        view);
    sheet->setConfirm(tr("Save"), [view] {
        startAsyncAction(view, [view = QPointer<ProfileView>(view)]() -> QCoro::Task<void> {
            // The editors' texts must reach the form state before save() reads it, hence the
            // order. The view is tested again after the first wait, because closing the sheet
            // meanwhile can destroy it.
            if (view)
                co_await view->takeEditorTexts();
            if (view)
                co_await view->controller()->save();
        });
    });
    const auto sync = [sheet, form] {
        sheet->setConfirmDisabled(!form->canSave());
        sheet->setLoading(form->isBusy());
    };
    // The sheet is the context object, so both connections end with it and sync never runs on a
    // deleted sheet.
    QObject::connect(form, &FormController::stateChanged, sheet, sync);
    QObject::connect(form, &FormController::busyChanged, sheet, sync);
    // The signals report later changes only; this call sets the buttons for the state the form
    // opens with.
    sync();
    SheetPresentationModifier::apply(sheet, {SheetDetent::Large});
    sheet->open();
    return sheet;
}
