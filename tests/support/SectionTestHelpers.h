#pragma once

// Small helpers the section tests share: forms that edit a row by id,
// waiting for a form's loads, clicking a list's row, and screenshots of a
// screen in the light or a dark palette kept with the test results.

#include <QPalette>
#include <QString>

class FormController;
class QListView;
class QWidget;

namespace SectionTestHelpers {

// A record with only its id, as hosts hand an edit form its row.
template<class Row>
Row stub(qint64 id)
{
    Row row;
    row.id = id;
    return row;
}

// Waits for the form's loads of this appearance to finish.
bool awaitLoad(FormController &form);

void clickRow(QListView *list, int row);

QPalette darkPalette();

// Saves a picture of `view` under artifacts/ in the working folder.
bool savePicture(QWidget &view, const QString &name);

} // namespace SectionTestHelpers
