#include "components/form/DiscardChangesDialog.h"

#include "components/form/ContentFormView.h"
#include "components/widgets/DialogSheet.h"
#include "services/UnsavedChangesManager.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

DiscardChangesDialog::DiscardChangesDialog(UnsavedChangesManager *guard, QWidget *host)
    : QObject(host)
    , m_guard(guard)
    , m_host(host)
{
    if (!guard)
        return;
    connect(guard, &UnsavedChangesManager::showingDiscardConfirmationChanged, this, [this](bool showing) {
        if (showing)
            show();
        else if (m_dialog)
            m_dialog->hide();
    });
}

bool DiscardChangesDialog::holdClose(UnsavedChangesManager *guard, QWidget *window, QCloseEvent *event)
{
    if (!guard || !guard->mayHaveUnsavedChanges())
        return false;
    event->ignore();
    QPointer<QWidget> target(window);
    guard->requestNavigation([target] {
        if (target)
            target->close();
    });
    return true;
}

void DiscardChangesDialog::guardSheet(DialogSheet *sheet, std::function<bool()> hasUnsavedChanges,
                                      ContentFormView *form)
{
    // The sheet's own guard and dialog: the window under it keeps its own.
    auto *guard = new UnsavedChangesManager(sheet);
    auto *dialog = new DiscardChangesDialog(guard, sheet);
    dialog->setObjectName(QStringLiteral("sheetDiscardChanges"));
    // The sheet's change test is read when asked, so it is read again once the texts are in.
    if (form) {
        guard->watchEditsOnTheirWay(
            form, [form] { return form->hasEditorTextsOnTheirWay(); },
            [form = QPointer<ContentFormView>(form), guard, hasUnsavedChanges]() -> QCoro::Task<void> {
                co_await form->takeEditorTexts();
                if (form)
                    guard->setHasUnsavedChanges(hasUnsavedChanges());
            });
    }
    // Every way out of the window under the sheet (closing it, quitting, signing
    // out or switching the website in any window) asks about the sheet's edits too.
    const QPointer<UnsavedChangesManager> window = UnsavedChangesManager::of(sheet);
    if (window) {
        window->watchSheetEdits(sheet, hasUnsavedChanges);
        if (form) {
            window->watchEditsOnTheirWay(
                form, [form] { return form->hasEditorTextsOnTheirWay(); },
                [form = QPointer<ContentFormView>(form)]() -> QCoro::Task<void> {
                    if (form)
                        co_await form->takeEditorTexts();
                });
        }
    }
    sheet->setLeaveCheck([sheet, guard, window,
                          hasUnsavedChanges = std::move(hasUnsavedChanges)](DialogSheet::Action leave) {
        // The window's "Discard" or reset while the sheet was open (quitting
        // closes the sheet too) gave up the sheet's edits with its own.
        if (window && window->gaveUpSheetEdits(sheet)) {
            leave();
            return;
        }
        guard->setHasUnsavedChanges(hasUnsavedChanges());
        guard->requestNavigation(std::move(leave));
    });
}

QMessageBox *DiscardChangesDialog::shownDialog() const
{
    return m_dialog && m_dialog->isVisible() ? m_dialog.data() : nullptr;
}

QMessageBox *DiscardChangesDialog::makeQuestion(QWidget *parent)
{
    auto *dialog = new QMessageBox(QMessageBox::Warning, tr("Discard Changes?"),
                                   tr("You have unsaved changes. Are you sure you want to discard them?"),
                                   QMessageBox::NoButton, parent);
    dialog->setObjectName(QStringLiteral("discardChangesDialog"));
    QPushButton *discard = dialog->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardButton"));
    QPushButton *cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    dialog->setEscapeButton(cancel);
    dialog->setDefaultButton(cancel);
    return dialog;
}

void DiscardChangesDialog::show()
{
    if (!m_dialog) {
        QMessageBox *dialog = makeQuestion(m_host);
        QPushButton *discard = dialog->findChild<QPushButton *>(QStringLiteral("discardButton"));
        connect(dialog, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *button) {
            if (!m_guard)
                return;
            if (button == discard)
                m_guard->confirmDiscard();
            else
                m_guard->cancelNavigation();
        });
        // Closed by the window manager rather than a button: the edits stay.
        connect(dialog, &QDialog::finished, this, [this] {
            if (m_guard && m_guard->showingDiscardConfirmation())
                m_guard->cancelNavigation();
        });
        m_dialog = dialog;
    }
    if (m_dialog->isVisible())
        return;
    // Return must never discard by accident, whichever button had the focus last time.
    m_dialog->setDefaultButton(m_dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")));
    m_dialog->open();
}
