/*
 * Puts the event list and the event form side by side by handing SectionSplitView two functions,
 * one that builds the list and one that builds a form for an event or for none. Both keep their
 * own copy of the website, so they can run after the constructor's arguments are gone.
 */
#include "views/events/EventsView.h"

#include "views/events/EventFormView.h"
#include "views/events/EventListView.h"

EventsView::EventsView(const Website &website, const ViewEnvironment &environment, BackendClient *client,
                       QWidget *parent)
    : SectionSplitView<Event>(
          QStringLiteral("eventsView"),
          [website, client](SectionState<Event> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<Event> *&column) -> QWidget * {
              // Set through the reference as well as returned, so the base has the list both as a
              // typed column and as a plain widget.
              column = new EventListView(website, state, guard, client, ListPresentation::Screen, host);
              return column;
          },
          {QObject::tr("No Event Selected"), QStringLiteral("calendar"),
           QObject::tr("Select an event from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<Event> &event,
                                                            const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
              return new EventFormView(website, event, callbacks, environment, host);
          },
          parent)
{
}
