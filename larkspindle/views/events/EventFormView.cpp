/*
 * Builds the widgets of the event editor and ties them to EventFormController, which loads the
 * chosen image and prepares the bodies of a save. A binding pairs a getter that reads the
 * controller's state with a setter that sends the change through update, so the state holds the
 * values and the widgets show them. The end date needs more than a binding, because its widgets
 * are swapped when the date is added or removed. prepareSave works on a copy of the same values
 * and takes unreadable stored dates out of the update.
 */
#include "views/events/EventFormView.h"

#include "components/form/DateTimePicker.h"
#include "components/form/FormField.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SlugField.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

// The id goes both to the state and to the base. Without an event both get none, so they agree
// that there is no row yet.
EventFormController::EventFormController(const Website &website, const std::optional<Event> &event,
                                         const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                         QObject *parent)
    : ContentFormController({QStringLiteral("events"), QStringLiteral("event"), {}},
                            EventFormState(event ? std::optional<qint64>(event->id) : std::nullopt), website,
                            event ? std::optional<qint64>(event->id) : std::nullopt, callbacks, environment, parent)
{
}

QList<std::function<QCoro::Task<>()>> EventFormController::dependentLoads()
{
    // Handed over as a function that has not run yet; loadSelectedImage reads the image id when it
    // is called, not when this list is made.
    return {[this] { return loadSelectedImage(); }};
}

// The result goes through setSelectedImage, which leaves selectedImageId as it is: the media row
// belongs to the id already in the values, so loading it changes none of the edited values.
QCoro::Task<> EventFormController::loadSelectedImage()
{
    // The id is read now, after the row, so it is the reloaded one.
    return loadChosenImage(this, &EventFormValues::selectedImageId, QStringLiteral("Failed to load image: "),
                           [](EventFormState &state, const Media &media) { state.setSelectedImage(media); });
}

FormController::SaveJob EventFormController::prepareSave(const QDateTime &now)
{
    // One copy serves the job, both bodies and the two date checks, so they describe the same
    // moment even if the form is edited later.
    const EventFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    // Both bodies are built whether or not the row exists; nothing here depends on creating or
    // editing. The insert needs no date removal, since a new row has no stored date to keep.
    job.insertBody = encodeRecord(EventFormState::insertPayload(sent, website().id, userId(), now));
    job.updateBody = encodeRecord(EventFormState::updatePayload(sent));
    // A stored date the form could not read stays as stored unless the user set one.
    if (state().keepsStoredStartDate(sent))
        job.updateBody.remove(QStringLiteral("start_date"));
    // An unreadable end date shows as none, and EventUpdate writes none as null. Without removing
    // the key, saving a changed title would clear the stored text.
    if (state().keepsStoredEndDate(sent))
        job.updateBody.remove(QStringLiteral("end_date"));
    return job;
}

EventFormView::EventFormView(const Website &website, const std::optional<Event> &event,
                             const FormCallbacks &callbacks, const ViewEnvironment &environment, QWidget *parent)
    : ContentFormView(new EventFormController(website, event, callbacks, environment),
                      {QStringLiteral("eventFormView"), QStringLiteral("calendar"), Theme::purple(), tr("New Event"),
                       tr("Edit Event"), tr("Delete Event"),
                       tr("Are you sure you want to delete this event? This action cannot be undone.")},
                      parent)
    , m_controller(static_cast<EventFormController *>(formController()))
{
    // The lambdas below outlive this constructor, so they capture this pointer by value; a
    // reference to the local would dangle.
    EventFormController *form = m_controller;
    // Returns a copy of the values as they are at the time of the call, so a getter built on it
    // does not hold on to old ones.
    const auto values = [form] { return form->state().values(); };
    const auto edit = [form](auto change) { form->update(change); };
    // Binds a text field to one member of the values.
    const auto text = [this, values, edit](QLineEdit *field, QString EventFormValues::*member) {
        // The inner lambda holds the typed value by reference, so update has to run it before
        // returning.
        bind(field, [values, member] { return values().*member; }, [edit, member](const QString &value) {
            edit([&](EventFormState &state) { state.editableValues().*member = value; });
        });
    };
    // Unlike the text helper, this one also creates the widget and returns it for the caller to
    // place in a field.
    const auto toggle = [this, values, edit](const QString &name, bool EventFormValues::*member) {
        auto *box = new QCheckBox(page());
        box->setObjectName(name);
        bind(box, [values, member] { return values().*member; },
             [edit, member](bool on) { edit([&](EventFormState &state) { state.editableValues().*member = on; }); });
        return box;
    };

    auto *title = FormWidgets::lineEdit(QStringLiteral("titleField"), page());
    // Bound by hand instead of with the text helper: the change has to go through setTitle, or the
    // slug would not follow the title while creating.
    bind(title, [values] { return values().title; },
         [edit](const QString &value) { edit([&value](EventFormState &state) { state.setTitle(value); }); });
    auto *slug = new SlugField(page());
    bind(slug, [values] { return values().slug; }, [edit](const QString &value) {
        edit([&value](EventFormState &state) { state.editableValues().slug = value; });
    });
    addSection({}, {
        new FormField(tr("Title"), true, title, std::nullopt, page()),
        new FormField(tr("Slug"), true, slug,
                      tr("URL-friendly version of the title. Auto-generated but can be customized."), page()),
    });

    auto *start = DateTimePicker::forForm(QStringLiteral("startDatePicker"), page());
    bind(start, [values] { return values().startDate; }, [edit](const QDateTime &moment) {
        edit([&moment](EventFormState &state) { state.editableValues().startDate = moment; });
    });
    addSection(tr("Date & Time"),
               {new FormField(tr("Start Date & Time"), true, start, std::nullopt, page()),
                new FormField(tr("End Date & Time"), false, endDateField(), tr("Leave empty for single-day events"),
                              page())},
               QStringLiteral("dateSection"));

    // Takes its label and hint itself, so no FormField is wrapped around it as with the other
    // inputs.
    auto *description = new MarkdownEditorField(tr("Description"), false, tr("Supports Markdown formatting"), page());
    description->setObjectName(QStringLiteral("descriptionField"));
    bind(description, [values] { return values().eventDescription; }, [edit](const QString &value) {
        edit([&value](EventFormState &state) { state.editableValues().eventDescription = value; });
    });
    addSection({}, {description});

    auto *image = new ImageField(tr("Image"), QStringLiteral("featuredImagePreview"), page());
    // Reads the id and the media row separately because the id comes with the event, while the
    // media row is there only after loadSelectedImage has finished. A pick or a removal sets both
    // through applyPickedImage.
    bind(image, [values] { return values().selectedImageId; }, [form] { return form->state().selectedImage(); },
         [edit](const std::optional<Media> &media) {
             edit([&media](EventFormState &state) { state.applyPickedImage(media); });
         });
    auto *videoUrl = FormWidgets::lineEdit(QStringLiteral("externalVideoUrlField"), page());
    text(videoUrl, &EventFormValues::externalVideoUrl);
    addSection(tr("Media"),
               {new FormField(tr("Featured Image"), false, image, tr("Select an image from the media library"), page()),
                new FormField(tr("External Video URL"), false, videoUrl,
                              tr("URL to an external video (YouTube, Vimeo, etc.)"), page())},
               QStringLiteral("mediaSection"));

    auto *buttonText = FormWidgets::lineEdit(QStringLiteral("callToActionTextField"), page());
    text(buttonText, &EventFormValues::callToActionText);
    auto *buttonUrl = FormWidgets::lineEdit(QStringLiteral("callToActionUrlField"), page());
    text(buttonUrl, &EventFormValues::callToActionUrl);
    addSection(tr("Call to Action"),
               {new FormField(tr("Button Text"), false, buttonText, tr("Text for the call-to-action button"), page()),
                new FormField(tr("Button URL"), false, buttonUrl, tr("URL the button links to"), page())},
               QStringLiteral("callToActionSection"));

    QList<QWidget *> publish;
    // Where the toggle is not offered it is not created either, but isWeeklyNews stays in the
    // values with what was loaded and is still sent on a save.
    if (m_controller->offersWeeklyNews())
        publish.append(new FormField(tr("Weekly News"), false,
                                     toggle(QStringLiteral("weeklyNewsToggle"), &EventFormValues::isWeeklyNews),
                                     tr("Mark this event as weekly news (no need to upload an image)"), page()));
    publish.append(new FormField(tr("Draft"), false, toggle(QStringLiteral("draftToggle"), &EventFormValues::isDraft),
                                 tr("Mark this event as a draft (not published)"), page()));
    addSection(tr("Publish Options"), publish, QStringLiteral("publishSection"));
    finishLayout();
}

// Builds one row that holds the picker with its remove button and the "Add End Date" button. All
// three exist from the start; the refresher at the end decides which of them are visible.
QWidget *EventFormView::endDateField()
{
    EventFormController *form = m_controller;
    auto *field = new QWidget(page());
    field->setObjectName(QStringLiteral("endDateField"));
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    auto *picker = DateTimePicker::forForm(QStringLiteral("endDatePicker"), field);
    // The field's label names the row around it, not the picker in it.
    picker->setAccessibleName(tr("End Date & Time"));
    // The picker needs a moment to show even while there is no end date, so it falls back to the
    // start date. addEndDate sets the same value, so the picker shows the same moment before and
    // after the click.
    bind(picker, [form] { return form->state().values().endDate.value_or(form->state().values().startDate); },
         [form](const QDateTime &moment) {
             // A moment reported while there is no end date is dropped. Otherwise the picker,
             // filled with the start date while hidden, could create an end date nobody added.
             form->update([&moment](EventFormState &state) {
                 if (state.values().endDate)
                     state.editableValues().endDate = moment;
             });
         });
    auto *clear = new QPushButton(Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::secondaryText()), QString(), field);
    clear->setObjectName(QStringLiteral("clearEndDateButton"));
    clear->setFlat(true);
    // The symbol alone; the name is for screen readers.
    clear->setAccessibleName(tr("Remove End Date"));
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus.circle")), tr("Add End Date"), field);
    add->setObjectName(QStringLiteral("addEndDateButton"));
    row->addWidget(picker);
    row->addWidget(clear);
    row->addWidget(add);
    row->addStretch(1);
    // The clicked button is hidden by its own change. The helper therefore gets the widget that
    // goes, the one that takes its place and the change itself: here from the add button to the
    // picker, below from the remove button to the add button.
    connect(add, &QPushButton::clicked, this, [this, form, add, picker] {
        if (acceptsEdits())
            FormWidgets::swapKeepingKeyboard(
                add, picker, [form] { form->update([](EventFormState &state) { state.addEndDate(); }); });
    });
    connect(clear, &QPushButton::clicked, this, [this, form, clear, add] {
        if (acceptsEdits())
            FormWidgets::swapKeepingKeyboard(
                clear, add, [form] { form->update([](EventFormState &state) { state.clearEndDate(); }); });
    });
    // Visibility follows the state and is not set in the click handlers, so it does not matter how
    // the end date changed. With one set, the picker and the remove button show; with none, the
    // add button alone.
    addRefresher([form, picker, clear, add] {
        const bool hasEnd = form->state().values().endDate.has_value();
        picker->setVisible(hasEnd);
        clear->setVisible(hasEnd);
        add->setVisible(!hasEnd);
    });
    return field;
}

// Follows the title as it stands in the form, saved or not.
QString EventFormView::subtitle() const
{
    const QString title = m_controller->state().values().title;
    return title.isEmpty() ? tr("Untitled") : title;
}
