#pragma once

#include "components/media/picker/MediaPickerStateBase.h"

#include <QSet>

// The multiple picker's state: images only, and a set of marked ids that
// starts as the form's list. The result keeps the form's order for the ids
// still marked and adds the new ones in ascending order.
class MediaMultiPickerState : public MediaPickerStateBase
{
public:
    explicit MediaMultiPickerState(QList<qint64> selectedMediaIds);

    QSet<qint64> localSelection;

    void tap(qint64 mediaId);
    // "Done", "Add 1 Image", "Add 2 Images".
    QString confirmLabel() const;
    QList<qint64> result() const;

    QString emptyTitle() const override;
    QString emptyDescription() const override;

protected:
    bool offers(const Media &media) const override { return isImageFile(media); }
    bool isMarked(qint64 mediaId) const override { return localSelection.contains(mediaId); }
    void mark(qint64 mediaId) override { localSelection.insert(mediaId); }

private:
    QList<qint64> m_selectedMediaIds;
};
