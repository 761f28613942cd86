/*
 * Sets up a window around a ContentView and routes its menu commands either to the shared
 * application object or to the window itself. The content gets a copy of the application's
 * environment that carries this window's own guard. The close handler consults that same guard,
 * and closing() is emitted only once a close has been accepted.
 */
#include "app/MainWindow.h"

#include "app/CheckForUpdatesView.h"
#include "app/ContentView.h"
#include "app/LarkspindleApp.h"
#include "app/TempDownloadCleanup.h"
#include "components/form/DiscardChangesDialog.h"
#include "services/UnsavedChangesManager.h"

#include <QCloseEvent>
#include <QMenuBar>

MainWindow::MainWindow(LarkspindleApp &app, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Larkspindle"));
    // An accepted close deletes the window, so it must be created with new, and pointers kept to
    // it need guarding.
    setAttribute(Qt::WA_DeleteOnClose);

    m_guard = new UnsavedChangesManager(this);
    ViewEnvironment environment = app.environment();
    // Set before the content is built, since the view receives the environment in its constructor.
    environment.unsavedChangesManager = m_guard;
    m_contentView = new ContentView(environment);
    // Each appearance of the content clears out old download leftovers.
    connect(m_contentView, &ContentView::appeared, this, [] { TempDownloadCleanup::startInBackground(); });
    setCentralWidget(m_contentView);
    buildMenus(app);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (DiscardChangesDialog::holdClose(m_guard, this, event))
        return;
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

void MainWindow::buildMenus(LarkspindleApp &app)
{
    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("Larkspindle"));
    appMenu->setObjectName(QStringLiteral("applicationMenu"));
    appMenu->setToolTipsVisible(true);   // a command that is off says why
    // Capturing this is sound because the action belongs to this window's menu and goes away with
    // it.
    QAction *about = appMenu->addAction(tr("About Larkspindle"), &app, [this, &app] { app.showAbout(this); });
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
    appMenu->addAction(new CheckForUpdatesView(app.updater(), appMenu));
    appMenu->addSeparator();
    // Goes through the application's own quit(), which asks about unsaved edits in all windows
    // first.
    QAction *quit = appMenu->addAction(tr("Quit Larkspindle"), &app, &LarkspindleApp::quit);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    QAction *newWindow = fileMenu->addAction(tr("New Window"), &app, [&app] { app.openMainWindow(); });
    newWindow->setObjectName(QStringLiteral("newWindowAction"));
    newWindow->setShortcut(QKeySequence::New);
    // QWidget::close() sends a close event, so this command also passes the unsaved-edits check.
    QAction *close = fileMenu->addAction(tr("Close Window"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("closeWindowAction"));
    close->setShortcut(QKeySequence::Close);
}
