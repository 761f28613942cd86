#pragma once

#include "models/Website.h"
#include "components/media/picker/MediaMultiPickerState.h"

#include <QList>
#include <QWidget>

#include <functional>

class DialogSheet;
class MediaPickerPanel;

// Lets the product gallery choose several images at once: a searchable grid
// of the website's images where each tap marks or unmarks one (with a check
// mark), "plus" uploads new files, and the confirm button ("Done", "Add 2
// Images") hands back the ordered ids.
class MediaMultiPickerView : public QWidget
{
    Q_OBJECT
public:
    using OnSelect = std::function<void(QList<qint64>)>;

    MediaMultiPickerView(const Website &website, QList<qint64> selectedMediaIds, OnSelect onSelect,
                         QWidget *parent = nullptr);

    // Builds the picker inside a DialogSheet ("Select Images"), presents it
    // window-modal over `over`'s window at the large size and returns the
    // sheet (deleted on close). onSelect runs at most once.
    static DialogSheet *present(QWidget *over, const Website &website, QList<qint64> selectedMediaIds,
                                OnSelect onSelect);

    const MediaMultiPickerState &state() const { return m_state; }
    MediaPickerPanel *panel() const { return m_panel; }

    // Hands the form's kept ids followed by the added ones (ascending) to
    // the form and closes the picker.
    void confirm();
    void setDismissAction(std::function<void()> dismiss);

signals:
    void selectionChanged();

private:
    MediaMultiPickerState m_state;
    OnSelect m_onSelect;
    std::function<void()> m_dismiss;
    MediaPickerPanel *m_panel;
};
