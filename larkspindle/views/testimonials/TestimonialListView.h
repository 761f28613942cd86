#pragma once

#include "components/list/ListColumn.h"
#include "models/Testimonial.h"
#include "models/Website.h"

class BackendClient;
struct TextRow;

// The middle column of the home window while "Testimonials" is chosen: the
// website's testimonials, newest date first and undated ones last, searched by
// the customer's name and the statement's preview.
class TestimonialListView : public ListColumn<Testimonial>
{
public:
    // Without a client the process-wide one is used.
    TestimonialListView(const Website &website, SectionState<Testimonial> &state,
                        UnsavedChangesManager &unsavedChanges, BackendClient *client = nullptr,
                        QWidget *parent = nullptr);

    static bool matches(const Testimonial &testimonial, const QString &lowerSearch);
    static TextRow row(const Testimonial &testimonial, bool isSelected);
};
