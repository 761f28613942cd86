#pragma once

#include "components/media/picker/MediaPickerStateBase.h"

#include <optional>

// The single picker's state: the kind of file it offers and the one marked
// id, which starts as the form's and need not be a row that is shown.
class MediaPickerState : public MediaPickerStateBase
{
public:
    enum class MediaType { Image, Video, Any };

    MediaPickerState(MediaType mediaType, std::optional<qint64> selectedMediaId);

    MediaType mediaType() const { return m_mediaType; }
    std::optional<qint64> localSelection;

    // A tap marks the file, or clears the mark when it was the marked one.
    void tap(qint64 mediaId);
    bool isConfirmDisabled() const { return !localSelection.has_value(); }
    // The loaded row carrying the marked id, shown or not; none when no loaded
    // row carries it (confirming then only closes the picker).
    std::optional<Media> confirmedMedia() const;

    QString emptyTitle() const override;
    QString emptyDescription() const override;

protected:
    bool offers(const Media &media) const override;
    bool isMarked(qint64 mediaId) const override { return localSelection == mediaId; }
    void mark(qint64 mediaId) override { localSelection = mediaId; }

private:
    MediaType m_mediaType;
};
