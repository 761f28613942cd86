#pragma once

#include "models/Media.h"
#include "models/Website.h"
#include "components/media/picker/MediaPickerState.h"

#include <QWidget>

#include <functional>
#include <optional>

class DialogSheet;
class MediaPickerPanel;

// Lets a form choose one file of the website's media library: a searchable
// grid of the files of one kind, a tap marks one (a second tap clears the
// mark), "plus" uploads new files, "Select" hands the marked row to the form.
class MediaPickerView : public QWidget
{
    Q_OBJECT
public:
    using MediaType = MediaPickerState::MediaType;
    using OnSelect = std::function<void(const Media &)>;

    MediaPickerView(const Website &website, std::optional<qint64> selectedMediaId, MediaType mediaType,
                    OnSelect onSelect, QWidget *parent = nullptr);

    // Builds the picker inside a DialogSheet ("Select Media"), presents it
    // window-modal over `over`'s window at the large size and returns the
    // sheet (deleted on close). onSelect runs at most once.
    static DialogSheet *present(QWidget *over, const Website &website, std::optional<qint64> selectedMediaId,
                                MediaType mediaType, OnSelect onSelect);

    const MediaPickerState &state() const { return m_state; }
    MediaPickerPanel *panel() const { return m_panel; }

    // "Select": hands the marked row to the form when a loaded row carries
    // it, then closes the picker either way.
    void confirm();
    void setDismissAction(std::function<void()> dismiss);

signals:
    // The mark changed, and with it whether "Select" is enabled.
    void selectionChanged();

private:
    MediaPickerState m_state;
    OnSelect m_onSelect;
    std::function<void()> m_dismiss;
    MediaPickerPanel *m_panel;
};
