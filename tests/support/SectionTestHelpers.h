#pragma once

// Small helpers the section tests share: forms that edit a row by id,
// waiting for a form's loads, clicking a list's row, and screenshots of a
// screen in the light or a dark palette kept with the test results.

#include "components/list/ListColumnBase.h"
#include "components/list/SectionState.h"
#include "models/Website.h"
#include "support/DevBackend.h"

#include <QSignalSpy>
#include <QString>

#include <memory>

class FormController;
class UnsavedChangesManager;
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

// The list column a section's list widget is, or holds; null for none.
ListColumnBase *columnIn(QWidget *list);

// Shows a section's screen at `size` and waits for its list's first load.
bool showScreen(QWidget &screen, ListColumnBase *column, QSize size);

// A shown list with its first load done; the request log starts with that load.
template<class List, class Item>
std::unique_ptr<List> shownList(const Website &website, SectionState<Item> &state, UnsavedChangesManager &guard)
{
    DevBackend::clearRequestLog();
    auto list = std::make_unique<List>(website, state, guard);
    QSignalSpy loaded(list.get(), &ListColumnBase::loadFinished);
    list->show();
    if (!loaded.wait(10000))
        return nullptr;
    return list;
}

// Saves a picture of `view` under artifacts/ in the working folder.
bool savePicture(QWidget &view, const QString &name);

} // namespace SectionTestHelpers
