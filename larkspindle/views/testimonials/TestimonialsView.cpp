/*
 * Builds a standalone testimonials screen by giving the split view two factories, one for the list
 * column and one for the form, plus the texts for an empty selection.
 */
#include "views/testimonials/TestimonialsView.h"

#include "views/testimonials/TestimonialFormView.h"
#include "views/testimonials/TestimonialListView.h"

// Both factories capture the website by value, so they don't depend on the caller's reference; the
// client is captured as a bare pointer.
TestimonialsView::TestimonialsView(const Website &website, const ViewEnvironment &environment,
                                   BackendClient *client, QWidget *parent)
    : SectionSplitView<Testimonial>(
          QStringLiteral("testimonialsView"),
          [website, client](SectionState<Testimonial> &state, UnsavedChangesManager &guard, QWidget *host,
                            ListColumn<Testimonial> *&column) -> QWidget * {
              // Handed back twice, typed through `column` and as the plain widget returned:
              // nothing wraps the list here.
              column = new TestimonialListView(website, state, guard, client, host);
              return column;
          },
          {QObject::tr("No Testimonial Selected"), QStringLiteral("star"),
           QObject::tr("Select a testimonial from the list or create a new one")},
          [website, environment = unguarded(environment)](const std::optional<Testimonial> &testimonial,
                                                            const FormCallbacks &callbacks, QWidget *host) -> QWidget * {
              // The form is given the unguarded environment, not `client`.
              return new TestimonialFormView(website, testimonial, callbacks, environment, host);
          },
          parent)
{
    // Unlike the home window's list, the screen offers no search.
    column()->setSearchFieldShown(false);
}
