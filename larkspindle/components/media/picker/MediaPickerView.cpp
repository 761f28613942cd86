/*
 * Connects the picker's state, its panel and the sheet around them. A tap goes from the panel to
 * the state, the panel redraws from it, and selectionChanged then lets the sheet enable or disable
 * its confirm button. Confirming runs the form's callback and then the dismiss action, which
 * present points at the sheet.
 */
#include "components/media/picker/MediaPickerView.h"

#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "components/media/picker/MediaPickerPanel.h"

#include <QPointer>
#include <QVBoxLayout>

MediaPickerView::MediaPickerView(const Website &website, std::optional<qint64> selectedMediaId, MediaType mediaType,
                                 OnSelect onSelect, QWidget *parent)
    : QWidget(parent)
    , m_state(mediaType, selectedMediaId)
    , m_onSelect(std::move(onSelect))
    , m_panel(new MediaPickerPanel(website, m_state))
{
    setObjectName(QStringLiteral("mediaPickerView"));
    m_dismiss = [this] { window()->close(); };
    connect(m_panel, &MediaPickerPanel::itemTapped, this, [this](qint64 mediaId) {
        // The state must change first, since refresh and the listeners of selectionChanged read
        // it.
        m_state.tap(mediaId);
        m_panel->refresh();
        emit selectionChanged();
    });
    connect(m_panel, &MediaPickerPanel::selectionChanged, this, &MediaPickerView::selectionChanged);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

DialogSheet *MediaPickerView::present(QWidget *over, const Website &website, std::optional<qint64> selectedMediaId,
                                      MediaType mediaType, OnSelect onSelect)
{
    auto *view = new MediaPickerView(website, selectedMediaId, mediaType, std::move(onSelect));
    auto *sheet = new DialogSheet(tr("Select Media"), view, over);
    sheet->setObjectName(QStringLiteral("mediaPickerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContentScrollsItself(true);
    sheet->setCancel(tr("Cancel"), [sheet] { sheet->dismiss(); });
    sheet->setConfirm(tr("Select"), [view] { view->confirm(); });
    sheet->setPrimaryAction(QStringLiteral("plus"), [view] { view->panel()->showUploadSheet(); });
    // Replaces the constructor's default, which closes the window the view sits in.
    view->setDismissAction([sheet] { sheet->dismiss(); });
    const auto syncConfirm = [sheet, view] { sheet->setConfirmDisabled(view->state().isConfirmDisabled()); };
    connect(view, &MediaPickerView::selectionChanged, sheet, syncConfirm);
    // No tap has happened yet, so the button's first state is set by hand: enabled when the form
    // came with an id, disabled otherwise.
    syncConfirm();
    SheetPresentationModifier::apply(sheet, {SheetDetent::Large});
    sheet->open();
    return sheet;
}

void MediaPickerView::setDismissAction(std::function<void()> dismiss)
{
    m_dismiss = std::move(dismiss);
}

void MediaPickerView::confirm()
{
    if (m_state.isConfirmDisabled())
        return;
    // The callback is the form's code and may delete this view; the guard then turns null and
    // m_dismiss is not touched.
    QPointer<MediaPickerView> self(this);
    // Runs once: the picker closes right after.
    if (const std::optional<Media> chosen = m_state.confirmedMedia(); chosen && m_onSelect)
        std::exchange(m_onSelect, nullptr)(*chosen);
    if (self && m_dismiss)
        m_dismiss();
}
