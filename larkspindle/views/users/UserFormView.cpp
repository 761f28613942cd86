/*
 * Builds the form that edits one website user and prepares what its save writes. The person
 * classes deal with the user's own row, and the user classes add the permission, the links and
 * tags, and the read-only details. A widget's edit goes through update() into the form's state,
 * and the bound getters read that state for the widget. A save copies the state into a job that
 * writes the row first and then, if needed, the permission in another table.
 */
#include "views/users/UserFormView.h"

#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "components/form/FormField.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "components/form/SegmentedControl.h"
#include "models/DateFormatting.h"
#include "platform/Theme.h"
#include "views/users/LinksAndTagsEditor.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>

namespace {

QWidget *infoRow(const QString &objectName, const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    auto *text = new QLabel(value, row);
    text->setObjectName(QStringLiteral("rowValue"));
    // A QLabel otherwise guesses the format, and a value that looks like HTML would be shown as
    // rich text.
    text->setTextFormat(Qt::PlainText);
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text);
    return row;
}

PermissionType permissionFrom(const QString &value)
{
    // Whatever is not exactly "admin" becomes User, so an unexpected string ends in the role with
    // fewer rights.
    return value == QLatin1String("admin") ? PermissionType::Admin : PermissionType::User;
}

QString permissionValue(PermissionType type)
{
    return type == PermissionType::Admin ? QStringLiteral("admin") : QStringLiteral("user");
}

} // namespace

QList<std::function<QCoro::Task<>()>> PersonFormController::dependentLoads()
{
    return {[this] { return loadSelectedImage(); }};
}

QCoro::Task<> PersonFormController::loadSelectedImage()
{
    // The loaded record goes in through setSelectedImage(), which leaves the edited values alone.
    // applyPickedImage() would also write the id, as if the user had just picked the picture.
    return loadChosenImage(this, &UserFormValues::selectedImageId, QStringLiteral("Failed to load profile image: "),
                           [](UserFormState &state, const Media &media) { state.setSelectedImage(media); });
}

FormController::SaveJob PersonFormController::prepareSave(const QDateTime &)
{
    // One copy of the values feeds both the job and the row's body, so the two describe the same
    // state.
    const UserFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    job.updateBody = encodeRecord(UserFormState::updatePayload(sent));
    return job;
}

// The given user supplies the first values and is the source of the permission: the row read later
// does not hold it, so valuesFrom() carries it over from the state.
UserFormController::UserFormController(const Website &website, const WebsiteUser &user,
                                       const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                       QObject *parent)
    : PersonFormController({QStringLiteral("app_users"), QStringLiteral("user"), {}},
                           UserFormState(user.id, UserFormState::valuesFrom(user)), website, user.id, callbacks,
                           environment, parent)
    , m_user(user)
{
}

FormController::SaveJob UserFormController::prepareSave(const QDateTime &now)
{
    SaveJob job = PersonFormController::prepareSave(now);
    // The permission lives in its own table: written after the row, only when it changed.
    if (state().permissionChanged()) {
        // The website id and the body are copied now, because the write runs later, when the state
        // may hold newer edits.
        const qint64 websiteId = website().id;
        const QJsonObject permission = UserFormState::permissionPayload(state().values().permissionType);
        // The captures live in the lambda object, not in the coroutine's frame, so job.afterWrite
        // has to stay alive until the coroutine has finished.
        job.afterWrite = [websiteId, permission](BackendClient &backend, qint64 userId) -> QCoro::Task<> {
            Query query = backend.from(QStringLiteral("website_permissions"));
            // Both filters are needed: with user_id alone, the update would reach the person's
            // permissions on other websites too. returning() makes the answer list the changed
            // rows, which the check below relies on.
            query.update(permission)
                .eq(QStringLiteral("user_id"), userId)
                .eq(QStringLiteral("website_id"), websiteId)
                .returning(QStringLiteral("id"));
            // An update whose filters match no row is not an error in itself, so the empty answer
            // has to be turned into one here.
            const QJsonValue changedRows = co_await query.execute();
            // No row changed: the person was removed from the website meanwhile, or the role is not ours to change.
            if (changedRows.toArray().isEmpty())
                throw BackendError(QObject::tr("The permission could not be changed: this user is no longer a "
                                               "member of this website, or you are not allowed to change it."));
        };
        // The row went through: its values become the baseline; the permission still shows as a change.
        QPointer<UserFormController> self(this);
        // The controller may be gone by the time this runs, so self is tested before anything is
        // reached through this. The values are captured as they were sent, so text typed during
        // the save is not taken for stored.
        job.markPartlySaved = [this, self, sent = state().values()] {
            if (!self)
                return;
            // Suppose the bio and the role (User to Admin) were both edited and only the row was
            // written. The new baseline has the new bio but still User, so permissionChanged()
            // stays true and the next save sends the permission again.
            UserFormValues stored = sent;
            stored.permissionType = state().baseline().permissionType;
            mutableState().markSaved(stored);
        };
    }
    return job;
}

PersonFormView::PersonFormView(PersonFormController *controller, Texts texts, QWidget *parent)
    : ContentFormView(controller, std::move(texts), parent), m_person(controller)
{
}

void PersonFormView::addPersonSections(const QString &bioDescription)
{
    PersonFormController *form = m_person;
    const auto values = [form] { return form->state().values(); };
    const auto edit = [form](std::function<void(UserFormValues &)> change) {
        // The change is captured by reference, so update() must run this function before it
        // returns. The form pointer is captured by value, because the bindings are still used
        // after this method has ended.
        form->update([&change](UserFormState &state) { change(state.editableValues()); });
    };

    auto *firstName = FormWidgets::lineEdit(QStringLiteral("firstNameField"), page());
    bind(firstName, [values] { return values().firstName; },
         [edit](const QString &text) { edit([&text](UserFormValues &v) { v.firstName = text; }); });
    auto *lastName = FormWidgets::lineEdit(QStringLiteral("lastNameField"), page());
    bind(lastName, [values] { return values().lastName; },
         [edit](const QString &text) { edit([&text](UserFormValues &v) { v.lastName = text; }); });
    addSection({}, {new FormField(tr("First Name"), true, firstName, std::nullopt, page()),
                    new FormField(tr("Last Name"), true, lastName, std::nullopt, page())});

    auto *bio = new MarkdownEditorField(tr("Bio"), false, bioDescription, page());
    bio->setObjectName(QStringLiteral("bioField"));
    bind(bio, [values] { return values().bio; },
         [edit](const QString &text) { edit([&text](UserFormValues &v) { v.bio = text; }); });
    addSection({}, {bio});

    auto *picture = new ImageField(tr("Image"), QStringLiteral("profilePicturePreview"), page(),
                                   ImageField::Preview::Portrait);
    // This binding has two getters: the id is the value being edited, the media record is what the
    // preview shows. A pick sets both within one update, so they change together.
    bind(picture, [values] { return values().selectedImageId; }, [form] { return form->state().selectedImage(); },
         [form](const std::optional<Media> &media) {
             form->update([&media](UserFormState &state) { state.applyPickedImage(media); });
         });
    addSection(tr("Photo"), {new FormField(tr("Profile Picture"), false, picture,
                                           tr("Select an image from the media library"), page())});
}

// The controller is created while the base class is initialised and then fetched back through
// formController(). The cast holds because that object was made as a UserFormController a few
// lines above.
UserFormView::UserFormView(const Website &website, const WebsiteUser &user, const FormCallbacks &callbacks,
                           const ViewEnvironment &environment, QWidget *parent)
    : PersonFormView(new UserFormController(website, user, callbacks, environment),
                     {QStringLiteral("userFormView"), QStringLiteral("person.fill"), QColor(0x32, 0xad, 0xe6),
                      tr("Edit User"), tr("Edit User"), QString(), QString(), true},
                     parent)
    , m_controller(static_cast<UserFormController *>(formController()))
{
    UserFormController *form = m_controller;
    const auto values = [form] { return form->state().values(); };
    const auto edit = [form](std::function<void(UserFormValues &)> change) {
        form->update([&change](UserFormState &state) { change(state.editableValues()); });
    };
    addPersonSections(tr("A short bio about this user (supports Markdown)"));

    auto *permission = new SegmentedControl({{tr("User"), QStringLiteral("user")},
                                             {tr("Admin"), QStringLiteral("admin")}},
                                            page());
    permission->setObjectName(QStringLiteral("permissionPicker"));
    // The picker's title, not shown, names it to assistive technology.
    permission->setAccessibleName(tr("Permission"));
    // The picker deals in strings, so the two helpers must use the same "user" and "admin" as its
    // options above.
    bind(permission, [values] { return permissionValue(values().permissionType); },
         [edit](const QString &value) { edit([&value](UserFormValues &v) { v.permissionType = permissionFrom(value); }); });
    auto *footer = new QLabel(tr("Admins can manage all content and users. Users have limited access."), page());
    footer->setWordWrap(true);
    footer->setFont(Theme::font(Theme::TextStyle::Caption));
    footer->setForegroundRole(QPalette::PlaceholderText);
    addSection(tr("Permission Level"), {permission, footer}, QStringLiteral("permissionSection"));

    // A website that does not say whether tags are enabled counts as having them off, which leaves
    // out the tags section and its reads. The client stays unset here, since forForm() makes the
    // editor read with the form's own.
    m_linksAndTags = LinksAndTagsEditor::forForm(
        form, {user.id, website, website.enableTags.value_or(false), tr("Assign tags to this user profile"), {}},
        page());
    addToPage(m_linksAndTags);

    // These rows are filled once from the user the form was opened with; they are not bound to the
    // state.
    addSection(tr("System Info"),
               {infoRow(QStringLiteral("userIdRow"), tr("User ID"), QString::number(user.id), page()),
                infoRow(QStringLiteral("createdRow"), tr("Created"), DateFormatting::displayDate(user.createdAt),
                        page())},
               QStringLiteral("systemInfoSection"));
    finishLayout();
}

QString UserFormView::subtitle() const
{
    // A user without a name is titled by e-mail address, as in the user list.
    const WebsiteUser &user = m_controller->user();
    const QString name = user.fullName();
    return name.isEmpty() ? user.email : name;
}
