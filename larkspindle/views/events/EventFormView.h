#pragma once

#include "components/form/ContentFormView.h"
#include "models/Event.h"
#include "views/events/EventFormState.h"

// The event form's work with the backend: the event's row, then its image.
class EventFormController : public ContentFormController<Event, EventFormState>
{
public:
    EventFormController(const Website &website, const std::optional<Event> &event, const FormCallbacks &callbacks,
                        const ViewEnvironment &environment, QObject *parent = nullptr);

    bool isValid() const override { return state().isValid(); }
    // "Weekly News" is offered for one website only.
    bool offersWeeklyNews() const { return website().id == 1; }

protected:
    EventFormValues valuesFrom(const Event &event, EventFormValues base) const override
    {
        return EventFormState::valuesFrom(event, std::move(base));
    }
    void rowLoaded(const Event &event) override { mutableState().rememberStoredDates(event); }
    QList<std::function<QCoro::Task<>()>> dependentLoads() override;
    SaveJob prepareSave(const QDateTime &now) override;

private:
    QCoro::Task<> loadSelectedImage();
};

// The editor of one event: title and slug, start and optional end, the
// Markdown description, the featured image and video, the call to action,
// and the publish flags.
class EventFormView : public ContentFormView
{
    Q_OBJECT
public:
    EventFormView(const Website &website, const std::optional<Event> &event, const FormCallbacks &callbacks,
                  const ViewEnvironment &environment, QWidget *parent = nullptr);

    EventFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    QWidget *endDateField();

    EventFormController *m_controller;
};
