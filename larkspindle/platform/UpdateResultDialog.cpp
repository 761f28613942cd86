/*
 * Builds a message box for the result of an update check, all in the constructor: properties
 * common to the outcomes first, then the icon and texts that result.outcome selects.
 */
#include "platform/UpdateResultDialog.h"

UpdateResultDialog::UpdateResultDialog(const Updater::CheckResult &result, QWidget *parent)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("updateResultDialog"));
    // The box deletes itself when closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Software Update"));
    setStandardButtons(QMessageBox::Ok);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextBrowserInteraction);

    using Outcome = Updater::CheckResult::Outcome;
    switch (result.outcome) {
    case Outcome::UpdateAvailable:
        setIcon(QMessageBox::Information);
        setText(tr("A new version of Larkspindle is available."));
        // The values are escaped because the text holds markup. One arg call fills the places in a
        // single pass, so a %3 inside a version string would not be replaced by the link.
        setInformativeText(tr("Version %1 is available; you have %2.<br><a href=\"%3\">Get Larkspindle %1</a>")
                               .arg(result.latestVersion.toHtmlEscaped(), result.currentVersion.toHtmlEscaped(),
                                    result.url.toString(QUrl::FullyEncoded).toHtmlEscaped()));
        break;
    case Outcome::UpToDate:
        setIcon(QMessageBox::Information);
        setText(tr("You're up to date!"));
        setInformativeText(tr("Larkspindle %1 is currently the newest version available.")
                               .arg(result.currentVersion.toHtmlEscaped()));
        break;
    case Outcome::Failed:
        setIcon(QMessageBox::Warning);
        setText(tr("Update Error!"));
        setInformativeText(result.errorMessage.toHtmlEscaped());
        break;
    }
}
