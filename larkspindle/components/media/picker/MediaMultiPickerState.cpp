/*
 * Tracks which images are marked while the picker is in use and turns the marks into an ordered id
 * list at the end. The set answers what is marked, while the starting list stays unchanged beside
 * it because a set keeps no order.
 */
#include "components/media/picker/MediaMultiPickerState.h"

#include <algorithm>

MediaMultiPickerState::MediaMultiPickerState(QList<qint64> selectedMediaIds)
    : localSelection(selectedMediaIds.cbegin(), selectedMediaIds.cend())
    , m_selectedMediaIds(std::move(selectedMediaIds))
{
}

void MediaMultiPickerState::tap(qint64 mediaId)
{
    // remove() returns false when the id was not in the set, which makes this a toggle with a
    // single lookup for the unmarking case.
    if (!localSelection.remove(mediaId))
        localSelection.insert(mediaId);
}

QString MediaMultiPickerState::confirmLabel() const
{
    const qsizetype count = localSelection.size();
    if (count == 0)
        return tr("Done");
    return count == 1 ? tr("Add 1 Image") : tr("Add %1 Images").arg(count);
}

QList<qint64> MediaMultiPickerState::result() const
{
    // Kept ids stay where the form had them, repeats included.
    QList<qint64> ids;
    // Starting from 7, 3, 7, unmarking 3 and marking 9 and 5 keeps 7, 7 here, and the result is 7,
    // 7, 5, 9.
    for (qint64 id : m_selectedMediaIds)
        if (localSelection.contains(id))
            ids.append(id);
    QList<qint64> added;
    for (qint64 id : localSelection)
        if (!m_selectedMediaIds.contains(id))
            added.append(id);
    // A QSet iterates in no defined order; sorting gives the same marks the same result each time.
    std::sort(added.begin(), added.end());
    return ids + added;
}

QString MediaMultiPickerState::emptyTitle() const
{
    return tr("No Images");
}

QString MediaMultiPickerState::emptyDescription() const
{
    if (!searchText.isEmpty())
        return tr("No images matching %1").arg(quoted(searchText));
    return tr("No images found");
}
