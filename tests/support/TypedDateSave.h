#pragma once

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
// its keyboard back in the field when refused, as above.
void typeAndSave(ContentFormView &form, QDateTimeEdit *field, const QString &keys, bool readable,
                 const QString &table, const QString &label, bool tabFirst = false);

} // namespace TypedDateSave
