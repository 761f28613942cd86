/*
 * Builds the testimonial editor and connects it to its controller. Each input is bound by a pair
 * of functions: one reads from the form state, the other writes through form->update. On load the
 * controller supplies three follow-up steps that fetch the pictures for the photo ids; on save it
 * takes one copy of the values and encodes it as both an insert and an update. The website's
 * layout decides once, during construction, which fields exist. Values without a field stay in the
 * state and are still part of what is saved.
 */
#include "views/testimonials/TestimonialFormView.h"

#include "components/form/DateTimePicker.h"
#include "components/form/DateTyping.h"
#include "components/form/FormField.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/FormWidgets.h"
#include "components/form/ChosenImageLoad.h"
#include "components/form/ImageField.h"
#include "components/form/SegmentedControl.h"
#include "platform/Theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>

using Photo = TestimonialFormState::Photo;

// A missing testimonial means a new one. Its absent id goes both to the state and to the base
// class, and the two must agree on whether a row exists.
TestimonialFormController::TestimonialFormController(const Website &website,
                                                     const std::optional<Testimonial> &testimonial,
                                                     const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                                     QObject *parent)
    : ContentFormController({QStringLiteral("testimonials"), QStringLiteral("testimonial"), {}},
                            TestimonialFormState(testimonial ? std::optional<qint64>(testimonial->id) : std::nullopt),
                            website, testimonial ? std::optional<qint64>(testimonial->id) : std::nullopt, callbacks,
                            environment, parent)
{
}

// Only lists the steps, one for each photo slot, and starts none of them. The slot is captured by
// value because the loop variable is gone when a step runs.
QList<std::function<QCoro::Task<>()>> TestimonialFormController::dependentLoads()
{
    QList<std::function<QCoro::Task<>()>> steps;
    for (const Photo photo : {Photo::Before, Photo::After, Photo::Single})
        steps.append([this, photo] { return loadPhoto(photo); });
    return steps;
}

// The picture is stored with setPhotoMedia, not applyPickedPhoto: the id is already in the values,
// and a load must not write to them as a user's choice does.
QCoro::Task<> TestimonialFormController::loadPhoto(Photo photo)
{
    // The ids are read now, after the row, so they are the reloaded ones.
    return loadChosenImage(this, TestimonialFormState::photoId(photo), QStringLiteral("Failed to load photo: "),
                           [photo](TestimonialFormState &state, const Media &media) { state.setPhotoMedia(photo, media); });
}

FormController::SaveJob TestimonialFormController::prepareSave(const QDateTime &now)
{
    // One copy feeds the job and both bodies, so they all describe the same moment even if the
    // user goes on typing while the save runs.
    const TestimonialFormValues sent = state().values();
    SaveJob job = saveJobFor(sent);
    // Both bodies are prepared whether or not the row exists yet. The insert alone needs the
    // website id and the creation time.
    job.insertBody = encodeRecord(TestimonialFormState::insertPayload(sent, website().id, now));
    job.updateBody = encodeRecord(TestimonialFormState::updatePayload(sent));
    return job;
}

// The controller is created inside the base initialiser, before any member of this class exists.
// The static_cast below relies on formController() returning that same object, so the two must be
// changed together.
TestimonialFormView::TestimonialFormView(const Website &website, const std::optional<Testimonial> &testimonial,
                                         const FormCallbacks &callbacks, const ViewEnvironment &environment,
                                         QWidget *parent)
    : ContentFormView(new TestimonialFormController(website, testimonial, callbacks, environment),
                      {QStringLiteral("testimonialFormView"), QStringLiteral("star.fill"), Theme::yellow(),
                       tr("New Testimonial"), tr("Edit Testimonial"), tr("Delete Testimonial"),
                       tr("Are you sure you want to delete this testimonial? This action cannot be undone.")},
                      parent)
    , m_controller(static_cast<TestimonialFormController *>(formController()))
{
    // A local copy of the pointer lets the lambdas below capture the controller itself instead of
    // reaching it through the view.
    TestimonialFormController *form = m_controller;
    // The deduced return type drops the reference, so each call yields a copy of the values.
    // Writing to that copy would change nothing in the form, which is why the setters go through
    // form->update.
    const auto values = [form] { return form->state().values(); };
    // Binds a text field to one member of the values.
    const auto text = [this, form, values](QLineEdit *field, QString TestimonialFormValues::*member) {
        // The member pointer lets one helper serve the name, company and video URL fields: with
        // &TestimonialFormValues::lastName it reads and writes lastName. The inner lambda captures
        // by reference, so it has to run before update returns.
        bind(field, [values, member] { return values().*member; }, [form, member](const QString &value) {
            form->update([&](TestimonialFormState &state) { state.editableValues().*member = value; });
        });
    };
    const TestimonialFormState::Layout layout = TestimonialFormState::layoutFor(website.id);

    auto *firstName = FormWidgets::lineEdit(QStringLiteral("firstNameField"), page());
    text(firstName, &TestimonialFormValues::firstName);
    auto *lastName = FormWidgets::lineEdit(QStringLiteral("lastNameField"), page());
    text(lastName, &TestimonialFormValues::lastName);
    auto *date = new QDateEdit(page());
    date->setObjectName(QStringLiteral("datePicker"));
    // The day the list shows: a plain date edit would show and pick the UTC day.
    date->setTimeSpec(Qt::LocalTime);
    // Must come before the calendarWidget() calls below, which return null while the calendar
    // popup is off.
    date->setCalendarPopup(true);
    DateTimePicker::useFieldFormat(date, false);
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    DateTyping::install(date);
    const auto setDate = [form](const QDateTime &moment) {
        form->update([&moment](TestimonialFormState &state) { state.editableValues().testimonialDate = moment; });
    };
    // Reads shownDate, not the stored date, so a row without a date displays the opening time
    // while its value stays invalid and is left out of an update.
    bind(date, [form] { return form->state().shownDate(); }, setDate);
    // A row without a date shows the opening day, and picking that very day
    // changes nothing in the picker: the pick itself gives the row its date.
    const auto pickedInCalendar = [this, form, date, setDate](const QDate &day) {
        // Say an undated row is opened on 5 March. The picker shows 5 March, and clicking 5 March
        // leaves its value as it was, so the binding has no change to report and the date is
        // stored here. Clicking 6 March fails the day comparison and is left to the binding.
        // acceptsEdits() keeps a click from changing a form that takes no edits.
        if (acceptsEdits() && !form->state().values().testimonialDate.isValid() && day == date->date())
            setDate(date->dateTime());
    };
    // One pick can raise both clicked and activated. The second call does no harm: once the first
    // has stored a date, the isValid() test turns it away.
    connect(date->calendarWidget(), &QCalendarWidget::clicked, this, pickedInCalendar);
    connect(date->calendarWidget(), &QCalendarWidget::activated, this, pickedInCalendar);
    QList<QWidget *> customer = {new FormField(tr("First Name"), false, firstName, std::nullopt, page()),
                                 new FormField(tr("Last Name"), false, lastName, std::nullopt, page()),
                                 new FormField(tr("Date"), false, date, std::nullopt, page())};
    // Where the field is not shown, a company name already in the row is still read by valuesFrom
    // and sent back as it was, so saving does not erase it. The same holds for hidden photos and
    // video.
    if (layout.companyName) {
        auto *company = FormWidgets::lineEdit(QStringLiteral("companyNameField"), page());
        text(company, &TestimonialFormValues::companyName);
        customer.append(new FormField(tr("Company Name"), false, company, std::nullopt, page()));
    }
    addSection(tr("Customer Information"), customer, QStringLiteral("customerSection"));

    auto *statement = new GrowingTextEdit(4, 8, page());
    statement->setObjectName(QStringLiteral("testimonialTextField"));
    StyledTextFieldModifier::apply(statement);
    // Bound by hand because the text helper above accepts only a QLineEdit.
    bind(statement, [values] { return values().testimonialText; }, [form](const QString &value) {
        form->update([&value](TestimonialFormState &state) { state.editableValues().testimonialText = value; });
    });
    addSection(tr("Testimonial Content"), {new FormField(tr("Testimonial"), false, statement, std::nullopt, page())},
               QStringLiteral("contentSection"));

    if (layout.beforeAfterPhotos) {
        QList<QWidget *> photos;
        // The single photo is nested in the before and after section. layoutFor sets both flags
        // for website 9; a layout with singlePhoto alone would show no photo field at all.
        if (layout.singlePhoto)
            photos.append(new FormField(tr("Single Photo"), false, photoField(Photo::Single, QStringLiteral("singlePhoto")),
                                        tr("Selfie photos"), page()));
        photos.append(new FormField(tr("Before Photo"), false, photoField(Photo::Before, QStringLiteral("beforePhoto")),
                                    tr("Photo showing before state"), page()));
        photos.append(new FormField(tr("After Photo"), false, photoField(Photo::After, QStringLiteral("afterPhoto")),
                                    tr("Photo showing after state"), page()));
        addSection(tr("Photos"), photos, QStringLiteral("photosSection"));
    }

    if (layout.video) {
        auto *videoUrl = FormWidgets::lineEdit(QStringLiteral("videoUrlField"), page());
        text(videoUrl, &TestimonialFormValues::videoUrl);
        // The second text of each pair is what the binding stores and the payload sends, so it
        // must stay untranslated and match the "portrait" default in the values.
        auto *orientation = new SegmentedControl({{tr("Portrait"), QStringLiteral("portrait")},
                                                  {tr("Landscape"), QStringLiteral("landscape")}},
                                                 page());
        orientation->setObjectName(QStringLiteral("videoOrientationPicker"));
        bind(orientation, [values] { return values().videoOrientation; }, [form](const QString &value) {
            form->update([&value](TestimonialFormState &state) { state.editableValues().videoOrientation = value; });
        });
        // Clearing the URL only hides this field. A chosen "landscape" stays in the values and
        // reappears when a URL is typed again, though a save made in between sends no orientation.
        auto *orientationField = new FormField(tr("Video Orientation"), false, orientation, std::nullopt, page());
        orientationField->setObjectName(QStringLiteral("videoOrientationField"));
        // Only while there is a video to orient.
        addRefresher([orientationField, values] { orientationField->setVisible(!values().videoUrl.isEmpty()); });
        addSection(tr("Video"),
                   {new FormField(tr("Video URL"), false, videoUrl, tr("URL to an external video"), page()),
                    orientationField},
                   QStringLiteral("videoSection"));
    }

    auto *draft = new QCheckBox(page());
    draft->setObjectName(QStringLiteral("draftToggle"));
    bind(draft, [values] { return values().isDraft; },
         [form](bool on) { form->update([on](TestimonialFormState &state) { state.editableValues().isDraft = on; }); });
    addSection(tr("Publish Options"),
               {new FormField(tr("Draft"), false, draft, tr("Mark this testimonial as a draft (not published)"),
                              page())},
               QStringLiteral("publishSection"));
    // Comes last, after every section and binding has been added.
    finishLayout();
}

// Creates the image field for one slot. The name is a stem: "beforePhoto" gives the object name
// "beforePhotoField" and the preview name "beforePhotoPreview".
QWidget *TestimonialFormView::photoField(Photo photo, const QString &name)
{
    TestimonialFormController *form = m_controller;
    auto *field = new ImageField(tr("Photo"), name + QStringLiteral("Preview"), page());
    field->setObjectName(name + QStringLiteral("Field"));
    // Two readers are needed because the id and the picture are stored apart: after a row is
    // loaded the id is known before its picture has arrived. The writer uses applyPickedPhoto,
    // which sets both.
    bind(field, [form, photo] { return form->state().values().*TestimonialFormState::photoId(photo); },
         [form, photo] { return form->state().photo(photo); },
         [form, photo](const std::optional<Media> &media) {
             form->update([photo, &media](TestimonialFormState &state) { state.applyPickedPhoto(photo, media); });
         });
    return field;
}
