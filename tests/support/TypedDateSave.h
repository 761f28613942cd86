#pragma once

#include <QDateTime>
#include <QString>

class ContentFormView;
class QDateTimeEdit;

// A date typed into a form's date field with real keys and Save (or Create)
// clicked at once, the keyboard still in the field: the save reads the
// typing before it writes anything.
namespace TypedDateSave {

// Ctrl+A in `field`, `keys` typed and a click on the form's Save while the
// keyboard is still in the field (the typing enables Save).
// `readable`: the save runs to its success with no error, the typing read,
// and an edit form has nothing left to save. Otherwise the save stops before
// anything is written: no write of `table` was sent and none is under way,
// the error row says "<label>: …" quoting `keys`, `field` has the keyboard
// and still shows `keys`, and the success never shows. The caller reads
// back what was stored.
// `tabFirst`: Tab leaves the field before the click. Read, the field shows
// the date in its own format; refused, the typing stays as typed and the
// error row says why at once, before any save. Then the click on Save,
// its keyboard back in the field when refused, as above; and then, refused,
// the date put right (the day after the one held, typed as the field shows
// it) and Save clicked again: it writes, so the refused date was all that
// held the write back. `written` is then the date it wrote; invalid otherwise.
// Save is clicked once no rich editor of the form holds text on its way (the
// body handed over): nothing but the date can stop it.
void typeAndSave(ContentFormView &form, QDateTimeEdit *field, const QString &keys, bool readable,
                 const QString &table, const QString &label, bool tabFirst = false, QDateTime *written = nullptr);

} // namespace TypedDateSave
