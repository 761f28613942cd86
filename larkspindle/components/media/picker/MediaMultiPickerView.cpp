/*
 * Joins the picker's selection state to the panel that displays it and hands the chosen ids back
 * through a callback. A tap in the panel changes the state, the panel repaints from it, and
 * selectionChanged tells the surrounding sheet to renew its confirm button. Confirming passes on
 * the result and then dismisses.
 */
#include "components/media/picker/MediaMultiPickerView.h"

#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "platform/Theme.h"
#include "components/media/library/MediaGridView.h"
#include "components/media/picker/MediaPickerPanel.h"
#include "components/media/images/MediaThumbnailPainter.h"

#include <QPointer>
#include <QVBoxLayout>

MediaMultiPickerView::MediaMultiPickerView(const Website &website, QList<qint64> selectedMediaIds, OnSelect onSelect,
                                           QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(selectedMediaIds))
    , m_onSelect(std::move(onSelect))
    , m_panel(new MediaPickerPanel(website, m_state))
{
    setObjectName(QStringLiteral("mediaMultiPickerView"));
    // Closing the enclosing window is the default; present() replaces it with the sheet's own
    // dismissal.
    m_dismiss = [this] { window()->close(); };
    // The blue check over the thumbnail's own selected state.
    m_panel->grid()->setOverlayPainter([](QPainter *painter, const QRect &tile, const Media &, bool isSelected) {
        if (isSelected)
            MediaThumbnailPainter::paintSelectionMark(painter, tile, Theme::blue());
    });
    // The state has to change before the refresh, since the repaint reads the marks from it, and
    // before the signal, whose listener reads the new count.
    connect(m_panel, &MediaPickerPanel::itemTapped, this, [this](qint64 mediaId) {
        m_state.tap(mediaId);
        m_panel->refresh();
        emit selectionChanged();
    });
    connect(m_panel, &MediaPickerPanel::selectionChanged, this, &MediaMultiPickerView::selectionChanged);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

DialogSheet *MediaMultiPickerView::present(QWidget *over, const Website &website, QList<qint64> selectedMediaIds,
                                           OnSelect onSelect)
{
    auto *view = new MediaMultiPickerView(website, std::move(selectedMediaIds), std::move(onSelect));
    auto *sheet = new DialogSheet(tr("Select Images"), view, over);
    sheet->setObjectName(QStringLiteral("mediaMultiPickerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContentScrollsItself(true);
    sheet->setCancel(tr("Cancel"), [sheet] { sheet->dismiss(); });
    sheet->setPrimaryAction(QStringLiteral("plus"), [view] { view->panel()->showUploadSheet(); });
    view->setDismissAction([sheet] { sheet->dismiss(); });
    // The label carries the number of marked images, so it is set again on each selection change.
    // The direct call below covers the starting selection, for which no signal is sent.
    const auto syncConfirm = [sheet, view] { sheet->setConfirm(view->state().confirmLabel(), [view] { view->confirm(); }); };
    connect(view, &MediaMultiPickerView::selectionChanged, sheet, syncConfirm);
    syncConfirm();
    SheetPresentationModifier::apply(sheet, {SheetDetent::Large});
    sheet->open();
    return sheet;
}

void MediaMultiPickerView::setDismissAction(std::function<void()> dismiss)
{
    m_dismiss = std::move(dismiss);
}

void MediaMultiPickerView::confirm()
{
    // The callback is the caller's code and may destroy this view, so the members are touched
    // again only if the guard still holds.
    QPointer<MediaMultiPickerView> self(this);
    // Emptying m_onSelect before the call means a second confirm, even one made from inside the
    // callback, delivers nothing more and only dismisses.
    if (m_onSelect)
        std::exchange(m_onSelect, nullptr)(m_state.result());
    if (self && m_dismiss)
        m_dismiss();
}
