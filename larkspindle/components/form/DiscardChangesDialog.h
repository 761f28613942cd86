#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ContentFormView;
class DialogSheet;
class QCloseEvent;
class QMessageBox;
class QWidget;
class UnsavedChangesManager;

// A window's "Discard Changes?" dialog, bound to that window's unsaved-changes
// guard: it shows while the guard asks, "Discard" answers confirmDiscard() and
// "Cancel" (or closing the dialog) cancelNavigation(). The dialog is a child of
// `host`, named "discardChangesDialog", its buttons "discardButton" and
// "cancelButton"; every showing starts on "Cancel".
class DiscardChangesDialog : public QObject
{
    Q_OBJECT
public:
    DiscardChangesDialog(UnsavedChangesManager *guard, QWidget *host);

    // A window closing while `guard` holds unsaved edits stays open and asks;
    // "Discard" closes it again. True when the close was held back.
    static bool holdClose(UnsavedChangesManager *guard, QWidget *window, QCloseEvent *event);

    // A sheet whose Escape and close button ask "Discard Changes?" first while
    // `hasUnsavedChanges` holds; its own cancel button leaves as labelled.
    // The rich editors' texts of `form` still on their way are taken first.
    // The edits count in the guard of the window under the sheet as well.
    static void guardSheet(DialogSheet *sheet, std::function<bool()> hasUnsavedChanges,
                           ContentFormView *form = nullptr);

    // The dialog while it is shown, else null.
    QMessageBox *shownDialog() const;

    // The question itself, over `parent`, not yet shown: its texts and its
    // "Discard" and "Cancel" buttons, "Cancel" the default and the escape.
    static QMessageBox *makeQuestion(QWidget *parent);

private:
    void show();

    QPointer<UnsavedChangesManager> m_guard;
    QWidget *m_host;
    QPointer<QMessageBox> m_dialog;
};
