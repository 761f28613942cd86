#pragma once

#include "components/ViewEnvironment.h"
#include "components/list/SectionSplitView.h"
#include "models/Testimonial.h"
#include "models/Website.h"

class BackendClient;

// A testimonials screen on its own: the website's testimonials beside the
// testimonial form, with a selection of its own and no unsaved-changes guard.
class TestimonialsView : public SectionSplitView<Testimonial>
{
public:
    TestimonialsView(const Website &website, const ViewEnvironment &environment, BackendClient *client = nullptr,
                     QWidget *parent = nullptr);
};
