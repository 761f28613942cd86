#pragma once

#include "components/form/FormController.h"
#include "models/Media.h"

#include <QPointer>

#include <optional>

// The media row of an image a form has chosen, read for its preview. `id`
// names the form value that holds the image's id; it is read when the load
// starts. The answer reaches `apply` only if the form is still there and
// still holds that id: an answer that arrives after the user removed or
// replaced the image is dropped, so the preview never shows an image other
// than the one a save sends; so is one that arrives after a newer load of the
// form began. A failed read is printed with `failurePrefix` and changes nothing.
template<class Controller, class Values, class Apply>
QCoro::Task<> loadChosenImage(Controller *form, std::optional<qint64> Values::*id, QString failurePrefix, Apply apply)
{
    const std::optional<qint64> wanted = form->state().values().*id;
    if (!wanted)
        co_return;
    const QPointer<Controller> self(form);
    const std::function<bool()> current = form->loadStillCurrent();
    const std::optional<Media> media = co_await form->loadMedia(*wanted, failurePrefix);
    if (!self || !current() || !media || self->state().values().*id != wanted)
        co_return;
    self->update([&apply, &media](auto &state) { apply(state, *media); });
}
