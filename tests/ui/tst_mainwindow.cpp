/*
 * Runs the whole application object against an offline client and checks its windows: where they
 * open, what comes back after a restart, and who is asked before unsaved edits are lost. A sign-in
 * is imitated by setting the state on the authentication manager, which makes the windows change
 * their screens. A restart is imitated by a second LarkspindleApp on the same settings object, so
 * that object has to outlive both. Dialogs are answered directly where the call returns, and by a
 * timer where the code under test waits for the answer.
 */
#include "app/ContentView.h"
#include "app/LarkspindleApp.h"
#include "app/MainWindow.h"
#include "app/PopoutWindow.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "platform/Theme.h"
#include "platform/Updater.h"
#include "services/WindowRestoration.h"
#include "services/AuthManager.h"
#include "support/ShellFixtures.h"
#include "support/TestSupport.h"
#include "views/home/HomeView.h"
#include "views/itemwindow/ItemEditorWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the "Discard Changes?" dialogs in the order they come up, with the
// given buttons, while the code under test waits in an event loop of its own.
struct DialogAnswers
{
    // Object names of the buttons still to be clicked. An empty list afterwards proves that every
    // expected dialog came up.
    QStringList buttons;
    // Where each answered dialog was shown, in the order of the answers.
    QStringList answeredIn;
    QTimer timer;

    // shownDialog returns the dialog now on screen, or null, and writes the name of its window
    // into where.
    DialogAnswers(std::function<QMessageBox *(QString &where)> shownDialog, QStringList answers)
        : buttons(std::move(answers))
    {
        timer.setInterval(10);
        // The lambda keeps a pointer to this object, which holds because the timer is a member and
        // stops when the object goes. That is why the tests put a DialogAnswers in a block of its
        // own.
        QObject::connect(&timer, &QTimer::timeout, [this, shownDialog] {
            QString where;
            QMessageBox *dialog = shownDialog(where);
            // With no dialog up it simply tries again on the next tick. With no answers left it
            // leaves further dialogs open, so an unexpected question is not clicked away.
            if (!dialog || buttons.isEmpty())
                return;
            answeredIn << where;
            // The name is taken off the list before the click, because the click can bring up the
            // next dialog and let the timer fire again before it returns.
            dialog->findChild<QPushButton *>(buttons.takeFirst())->click();
        });
        timer.start();
    }
};

// Whether this process has one screen of `pixels` at `scale`; where it does
// not, the test's current row runs again in a process of its own that has,
// and fails with what that child's checks said.
bool onScreenOfItsOwn(QSize pixels, double scale)
{
    // Set only for the child process. It keeps the child from starting a child of its own.
    const QString marker = QStringLiteral("LARKSPINDLE_TEST_ONE_SCREEN");
    if (qEnvironmentVariableIsSet(qPrintable(marker))) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Qt reports sizes after scaling: 1920 × 1080 pixels at scale 1.5 make a screen of 1280 ×
        // 720.
        if (QGuiApplication::screens().size() != 1 || screen->geometry().size() != (QSizeF(pixels) / scale).toSize()) {
            // qFail() is called directly because the QFAIL macro contains a plain return, which
            // does not compile in a function returning bool.
            QTest::qFail("the platform did not make the screen asked for", __FILE__, __LINE__);
            return false;
        }
        return true;
    }
    // Has to live until the child has ended, since the directory and the configuration in it are
    // removed with this object.
    QTemporaryDir directory;
    QFile configuration(directory.filePath(QStringLiteral("screen.json")));
    if (!configuration.open(QIODevice::WriteOnly)) {
        QTest::qFail("no room for the screen's configuration", __FILE__, __LINE__);
        return false;
    }
    configuration.write(QStringLiteral(R"({"screens": [{"name": "only", "x": 0, "y": 0, "width": %1, "height": %2,
                                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .toUtf8());
    // Closed before the child starts, so that everything written is in the file when the child
    // reads it.
    configuration.close();
    const QString platform = QStringLiteral("offscreen:configfile=") + configuration.fileName();
    passInAProcessOfItsOwn({{QStringLiteral("QT_QPA_PLATFORM"), platform},
                            {QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale)},
                            {marker, QStringLiteral("1")}},
                           60000);
    // False even when the child passed: the checks have already run there, and the caller has to
    // return without repeating them on this screen.
    return false;
}

// The window's frame lies within the available area of its screen.
bool wholeOnItsScreen(const QWidget *window)
{
    // Uses the frame, so a title bar pushed off the screen counts as a failure too.
    return window->screen()->availableGeometry().contains(window->frameGeometry());
}

} // namespace

// A test sets up its own client, settings and application, in that order. As locals they are
// destroyed in reverse, so the application never outlives the settings and the client it was
// given.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the run. It holds their settings files and the update feed, and is
    // removed at the end.
    QTemporaryDir m_dir;

    std::unique_ptr<QSettings> freshSettings()
    {
        // Counts up across tests and rows (settings-1.ini, settings-2.ini and so on), so no test
        // finds what another one remembered.
        static int counter = 0;
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++counter)),
                                           QSettings::IniFormat);
    }

    // Null unless the dialog is visible. An answered dialog may exist hidden for a while, and must
    // not be taken for a new question.
    static QMessageBox *discardDialog(MainWindow *window)
    {
        QWidget *screen = window->contentView()->currentScreen();
        auto *dialog = screen ? screen->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")) : nullptr;
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Finds the button by its object name, so the wording on the button does not matter. The
    // dialog must be up, as there is no null check.
    static void answer(QMessageBox *dialog, const QString &button)
    {
        dialog->findChild<QPushButton *>(button)->click();
    }

    static QStringList menuTexts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }

private slots:
    void showsTheSignInScreenWithoutAStoredSession()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        // An empty URL means that there is no update feed, and so no request for one in the tests
        // that are about something else.
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *window = app.openMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Larkspindle"));
        QCOMPARE(window->objectName(), QStringLiteral("mainWindow"));
        // Polled, because the sign-in screen may come up only after the window has been opened.
        QTRY_COMPARE(window->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));
    }

    void updateCommandFollowsTheAboutItem_data()
    {
        QTest::addColumn<bool>("withFeed");
        QTest::newRow("no feed: disabled") << false;
        QTest::newRow("local feed: enabled") << true;
    }

    void updateCommandFollowsTheAboutItem()
    {
        QFETCH(bool, withFeed);
        QUrl feed;
        if (withFeed) {
            QFile file(m_dir.filePath(QStringLiteral("feed.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Version 99.0 is well above the 1.0 given to the updater below, so the check has an
            // update to report.
            file.write("{\"version\": \"99.0\", \"url\": \"https://example.com/larkspindle\"}");
            feed = QUrl::fromLocalFile(file.fileName());
        }
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(feed, QStringLiteral("1.0")), settings.get());
        MainWindow *window = app.openMainWindow();

        auto *menu = window->menuBar()->findChild<QMenu *>(QStringLiteral("applicationMenu"));
        QVERIFY(menu);
        // The order matters as well as the texts: the update command has to come directly after
        // the About item, and the lookup by position below relies on it.
        QCOMPARE(menuTexts(menu), (QStringList{QStringLiteral("About Larkspindle"), QStringLiteral("Check for Updates…"),
                                               QStringLiteral("---"), QStringLiteral("Quit Larkspindle")}));
        QAction *check = menu->actions().at(1);
        QCOMPARE(check->objectName(), QStringLiteral("checkForUpdatesAction"));
        QCOMPARE(check->isEnabled(), withFeed);
        if (!withFeed)
            return;

        // Busy while the feed is read, enabled again afterwards, and the
        // result shows in the updater's own window.
        check->trigger();
        // Checked with no event loop in between, so the action has to be disabled by the trigger
        // itself. A second check cannot be started while one is running.
        QVERIFY(!check->isEnabled());
        QTRY_VERIFY(check->isEnabled());
        QWidget *dialog = nullptr;
        // The result is a top-level window, so all of the application's windows are searched. The
        // assignment inside the condition keeps the widget that was found for the checks that
        // follow.
        QTRY_VERIFY((dialog = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("updateResultDialog") && widget->isVisible())
                    return widget;
            }
            return static_cast<QWidget *>(nullptr);
        }()));
        QVERIFY(dialog->findChildren<QLabel *>().size() > 0);
        // The version may stand in any label of the dialog, so the test does not depend on its
        // layout.
        bool mentionsVersion = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            mentionsVersion = mentionsVersion || label->text().contains(QLatin1String("99.0"));
        QVERIFY(mentionsVersion);
        dialog->close();
    }

    void windowsOpenWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        // Sizes are in device pixels. After scaling the rows give screens 768, 720, 540, 720, 480
        // and 1440 high.
        QTest::newRow("1366 × 768") << QSize(1366, 768) << 1.0;
        QTest::newRow("1920 × 1080 at scale 1.5") << QSize(1920, 1080) << 1.5;
        QTest::newRow("1920 × 1080 at scale 2") << QSize(1920, 1080) << 2.0;
        QTest::newRow("1280 × 720") << QSize(1280, 720) << 1.0;
        QTest::newRow("1280 × 720 at scale 1.5") << QSize(1280, 720) << 1.5;
        QTest::newRow("2560 × 1440") << QSize(2560, 1440) << 1.0;
    }

    // The first time, the main window opens at 1,200 × 800 and a pop-out at
    // 900 × 700 where the screen has room, centred, and within the screen's
    // available area where it has not; the sign-in card shows whole.
    void windowsOpenWithinTheScreen()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        // Outside the child this is false, with the row already decided by the child's result.
        if (!onScreenOfItsOwn(pixels, scale))
            return;
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        MainWindow *window = app.openMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(wholeOnItsScreen(window), qPrintable(QStringLiteral("%1 %2 %3 × %4 on %5 × %6")
                                                          .arg(window->frameGeometry().x())
                                                          .arg(window->frameGeometry().y())
                                                          .arg(window->frameGeometry().width())
                                                          .arg(window->frameGeometry().height())
                                                          .arg(available.width())
                                                          .arg(available.height())));
        // Room is judged by height alone, with 100 to spare. An 800-high window needs 900 and a
        // 700-high one 800, so of these rows only 2560 × 1440 can have room for either.
        const auto roomFor = [&](QSize size) { return size.height() + 100 <= available.height(); };
        if (roomFor(QSize(1200, 800))) {
            QCOMPARE(window->size(), QSize(1200, 800));
            // The distance is horizontal plus vertical and may reach 40, which leaves some play
            // for the frame and for rounding.
            QVERIFY((window->frameGeometry().center() - available.center()).manhattanLength() <= 40);
        } else {
            // Fitted: only the frame's width is left of the screen's height.
            QVERIFY(window->frameGeometry().height() > available.height() - 50);
        }
        QTRY_COMPARE(window->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));
        auto *card = window->findChild<QWidget *>(QStringLiteral("loginCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        // The visible region leaves out whatever a parent cuts off, so it equals the whole
        // rectangle only when no part of the card is clipped.
        QCOMPARE(card->visibleRegion().intersected(card->rect()), QRegion(card->rect()));
        // The taller card of the code's step does not make the window taller than the screen.
        window->findChild<QWidget *>(QStringLiteral("emailStep"))->hide();
        // The steps are swapped by hand, because an offline client cannot send the code that would
        // lead here.
        window->findChild<QWidget *>(QStringLiteral("codeStep"))->show();
        auto *code = window->findChild<QWidget *>(QStringLiteral("codeStep"));
        // Waits until the layout has given the taller step its space. Checked earlier, the window
        // would still have its old size.
        QTRY_VERIFY(code->height() > 0 && card->height() >= card->minimumSizeHint().height());
        QVERIFY(wholeOnItsScreen(window));

        // The window is opened before any sign-in, which is enough for checking its size and
        // place.
        PopoutWindow *popout = app.openPopoutWindow(ItemWindowData{7, ItemType::Post, 42});
        QVERIFY(QTest::qWaitForWindowExposed(popout));
        QVERIFY(wholeOnItsScreen(popout));
        if (roomFor(QSize(900, 700)))
            QCOMPARE(popout->size(), QSize(900, 700));
        popout->close();

        // Signed in, with a form's column beside the list, it stays within the
        // screen; where the screen has room the columns keep their minimums.
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        // Read without waiting: the home screen has to be current as soon as the state has been
        // set.
        auto *home = qobject_cast<HomeView *>(window->contentView()->currentScreen());
        QVERIFY(home);
        QTRY_VERIFY(home->isVisible() && home->isThreeColumn());
        // Polled, since the new screen's minimum sizes reach the window only when its layout has
        // run.
        QTRY_VERIFY2(wholeOnItsScreen(window), qPrintable(QStringLiteral("%1 × %2 on %3 × %4")
                                                              .arg(window->frameGeometry().width())
                                                              .arg(window->frameGeometry().height())
                                                              .arg(available.width())
                                                              .arg(available.height())));
        // Its columns too: none reaches past the window's right edge.
        QTRY_VERIFY2(home->mapTo(window, QPoint(home->width(), 0)).x() <= window->width(),
                     qPrintable(QStringLiteral("%1 wide in %2").arg(home->width()).arg(window->width())));
        auto *detail = home->findChild<QWidget *>(QStringLiteral("detailColumnHost"));
        auto *splitter = home->findChild<QSplitter *>(QStringLiteral("homeSplitter"));
        QCOMPARE(splitter->widget(0)->minimumWidth(), Theme::sidebarMinimumWidth);
        QCOMPARE(home->listColumn()->minimumWidth(), Theme::listColumnMinimumWidth);
        // Holds for the rows that come out at 1366 × 768, 1280 × 720 and 2560 × 1440. On the 960 ×
        // 540 and 853 × 480 screens the full minimums are not demanded.
        if (available.width() >= 1200 && available.height() >= 700) {
            QCOMPARE(detail->minimumWidth(), Theme::detailColumnMinimumWidth);
            QCOMPARE(home->minimumHeight(), 520);
        }
        // At the window's smallest every column gets its minimum.
        window->resize(window->minimumSize());
        QTRY_COMPARE(window->size(), window->minimumSize());
        QVERIFY(wholeOnItsScreen(window));
        // The detail column must have its minimum and also end inside the home screen, so a column
        // that is wide enough but cut off at the right does not pass.
        QTRY_VERIFY(detail->width() >= detail->minimumWidth() && detail->geometry().right() < home->width());
        // The sidebar and the list sit exactly at their minimums, so any width left over belongs
        // to the detail column.
        QCOMPARE(splitter->sizes().mid(0, 2), (QList<int>{Theme::sidebarMinimumWidth, Theme::listColumnMinimumWidth}));
    }

    void windowsComeBackAsTheyWereLeft_data()
    {
        QTest::addColumn<bool>("popout");
        QTest::addColumn<bool>("maximized");
        // Both kinds of window, each moved and each maximised, make four rows.
        for (const bool popout : {false, true}) {
            const char *kind = popout ? "pop-out window" : "main window";
            QTest::addRow("%s moved and resized", kind) << popout << false;
            QTest::addRow("%s maximised", kind) << popout << true;
        }
    }

    // What the user made of a window at the last quit comes back at the next start.
    void windowsComeBackAsTheyWereLeft()
    {
        QFETCH(bool, popout);
        QFETCH(bool, maximized);
        auto settings = freshSettings();
        const ItemWindowData tag{7, ItemType::Tag, 3};
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Small and near the corner of the available area, so that it differs from the default
        // place and fits on the screen as it is.
        const QRect left(available.topLeft() + QPoint(40, 60), QSize(640, 520));
        // The second start: a pop-out has to come back by restoreWindows() alone. value(0) gives
        // null when none came back, which the caller checks, where at(0) would stop the run.
        const auto windowOf = [&](LarkspindleApp &app) -> QWidget * {
            MainWindow *main = app.openMainWindow();
            if (!popout)
                return main;
            app.restoreWindows();
            return app.popoutWindows().value(0);
        };
        {
            // The first run lives in this block, so its application is gone before the second one
            // reads the same settings.
            auto client = ShellFixtures::offlineClient();
            LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
            if (popout)
                app.openPopoutWindow(tag);
            // In the pop-out rows no main window is opened in the first run.
            QWidget *window = popout ? static_cast<QWidget *>(app.popoutWindows().value(0)) : app.openMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // If the window happened to open at this place already, the comparison after the
            // restart would prove nothing.
            QVERIFY(window->geometry() != left);
            window->setGeometry(left);
            // Waits until the move has arrived, since quitting earlier could store the former
            // place.
            QTRY_COMPARE(window->geometry(), left);
            // Maximised after the move, so that the window has this rectangle to go back to.
            if (maximized) {
                window->showMaximized();
                QTRY_VERIFY(window->isMaximized());
            }
            app.quit();
        }
        // Lets events left over from the quit run out before the second start.
        QApplication::processEvents();

        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        QWidget *window = windowOf(app);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->isMaximized(), maximized);
        // For a maximised window this is the rectangle it returns to; for the others it is where
        // it stands. One check covers both.
        QCOMPARE(window->normalGeometry(), left);
        if (maximized) {
            window->showNormal();
            QTRY_COMPARE(window->geometry(), left);
        }
    }

    void keptPlacesOffTheScreenAreFitted_data()
    {
        QTest::addColumn<bool>("popout");
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QSize>("size");
        // The places are computed from the real screen, so the rows stay beyond its edges whatever
        // its size.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        for (const bool popout : {false, true}) {
            const char *kind = popout ? "pop-out window" : "main window";
            QTest::addRow("%s on a screen that is gone", kind)
                << popout << QRect(available.right() + 1500, available.top() + 100, 620, 500) << QSize(620, 500);
            QTest::addRow("%s above and left of every screen", kind)
                << popout << QRect(-3000, -2000, 620, 500) << QSize(620, 500);
            // No size is expected here: an invalid QSize tells the test to skip that comparison,
            // as the fitted size depends on the screen.
            QTest::addRow("%s larger than the screen", kind)
                << popout << QRect(available.topLeft(), available.size() + QSize(600, 400)) << QSize();
        }
    }

    // A kept place on a screen that is not there any more, or larger than the
    // screen is now, is fitted into the available area of the screen.
    void keptPlacesOffTheScreenAreFitted()
    {
        QFETCH(bool, popout);
        QFETCH(QRect, kept);
        QFETCH(QSize, size);
        auto settings = freshSettings();
        const ItemWindowData tag{7, ItemType::Tag, 3};
        // Writes what an earlier run would have left, before the application is created on the
        // same settings.
        WindowRestoration restoration(settings.get());
        if (popout) {
            // The list decides which pop-outs come back and the place where they go. Without the
            // list entry the stored place would have no window.
            restoration.setPopoutWindows({tag});
            restoration.setPopoutWindowPlace(tag, WindowPlacement::Place{kept, false});
        } else {
            restoration.setMainWindowPlace(WindowPlacement::Place{kept, false});
        }
        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        // Opened in every row. In the pop-out rows the variable is then pointed at the restored
        // pop-out, and the checks below apply to that one.
        QWidget *window = app.openMainWindow();
        if (popout) {
            app.restoreWindows();
            window = app.popoutWindows().value(0);
            QVERIFY(window);
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(wholeOnItsScreen(window));
        // A window that merely lay off the screen is moved but not shrunk: 620 × 500 has to stay
        // 620 × 500.
        if (size.isValid())
            QCOMPARE(window->size(), size);
    }

    void keptPlacesFittedOntoASmallerScreenOpenOffEachOther_data()
    {
        QTest::addColumn<QList<QRect>>("kept");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("held"); // kept for their user, who signs in after the start
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(620, 500);
        // QRect::right() is the last column inside the rectangle, so adding 1 gives the first
        // position beyond the screen.
        const QPoint beyond(available.right() + 1, available.bottom() + 1);
        // The windows are 620 wide and start 700 apart, so they did not touch on the larger
        // screen. Simply pushing each one back to the edge would put all three in the same spot.
        const QList<QRect> alongTheEdge{QRect(QPoint(beyond.x() + 200, available.top() + 60), size),
                                        QRect(QPoint(beyond.x() + 900, available.top() + 60), size),
                                        QRect(QPoint(beyond.x() + 1600, available.top() + 60), size)};
        for (const bool held : {false, true}) {
            const char *when = held ? ", held until their user signs in" : "";
            QTest::addRow("along the right edge of a larger screen%s", when) << alongTheEdge << false << held;
            // Here both coordinates lie beyond the screen, so the windows would collide in the
            // corner.
            QTest::addRow("in the lower right corner of a larger screen%s", when)
                << QList<QRect>{QRect(beyond + QPoint(300, 200), size), QRect(beyond + QPoint(1000, 700), size)}
                << false << held;
            // Where the user left them on this screen, even over each other.
            QTest::addRow("places that fit, one over the other%s", when)
                << QList<QRect>{QRect(available.topLeft() + QPoint(40, 60), size),
                                QRect(available.topLeft() + QPoint(40, 60), size)}
                << true << held;
        }
        // Outside the loop, so this case runs only without a held user, which makes seven rows in
        // all.
        QTest::newRow("each larger than this screen")
            << QList<QRect>{QRect(available.topLeft(), available.size() + QSize(400, 300)),
                            QRect(available.topLeft() + QPoint(500, 0), available.size() + QSize(400, 300))}
            << false << false;
    }

    // Pop-out windows kept apart on a larger screen are all moved into this
    // one's area, at their kept sizes; none opens on top of another there.
    // Places that fit are kept as they were.
    void keptPlacesFittedOntoASmallerScreenOpenOffEachOther()
    {
        QFETCH(QList<QRect>, kept);
        QFETCH(bool, fit);
        QFETCH(bool, held);
        auto settings = freshSettings();
        WindowRestoration restoration(settings.get());
        QList<ItemWindowData> windows;
        // Ids 3, 4 and 5 make the windows distinct items. Website 11 is the one that the user
        // signs in to below.
        for (qsizetype i = 0; i < kept.size(); ++i)
            windows.append(ItemWindowData{11, ItemType::Tag, 3 + i});
        // With user 1 recorded, the windows belong to that user, which the held rows depend on.
        restoration.setPopoutWindows(windows, held ? std::optional<qint64>(1) : std::nullopt);
        for (qsizetype i = 0; i < kept.size(); ++i)
            restoration.setPopoutWindowPlace(windows.at(i), WindowPlacement::Place{kept.at(i), false});
        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        app.openMainWindow();
        app.restoreWindows();
        // Signing out closes the restored windows, and the sign-in as user 1 opens them again. The
        // second opening must spread them just as the first would.
        if (held) {
            app.authManager()->setAuthState(AuthState::unauthenticated());
            QTRY_VERIFY(app.popoutWindows().isEmpty());
            app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                             ShellFixtures::website(11, 1, QStringLiteral("One"))));
        }
        const QList<PopoutWindow *> opened = app.popoutWindows();
        QCOMPARE(opened.size(), kept.size());
        // Screen size less 100 each way. A kept size must be preserved only if it fits into this;
        // a larger one may have been reduced.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(100, 100);
        for (qsizetype i = 0; i < opened.size(); ++i) {
            PopoutWindow *window = opened.at(i);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(wholeOnItsScreen(window));
            if (fit) {
                QCOMPARE(window->geometry(), kept.at(i));
                // Places that fitted may overlap, so the distance check is skipped for them.
                continue;
            }
            // Each at its own kept size where the screen has room for it.
            if (kept.at(i).size().boundedTo(room) == kept.at(i).size())
                QCOMPARE(window->size(), kept.at(i).size());
            // A title bar's height at the least between any two windows' corners.
            for (qsizetype j = 0; j < i; ++j) {
                const QPoint apart = window->geometry().topLeft() - opened.at(j)->geometry().topLeft();
                // Horizontal and vertical offset are added: 24 straight down is enough, and so is
                // 12 each way.
                QVERIFY2(apart.manhattanLength() >= 24,
                         qPrintable(QStringLiteral("window %1 opened %2, %3 from window %4")
                                        .arg(i)
                                        .arg(apart.x())
                                        .arg(apart.y())
                                        .arg(j)));
            }
        }
        // Their places are still kept for the next start.
        for (qsizetype i = 0; i < windows.size(); ++i)
            QVERIFY(WindowRestoration(settings.get()).popoutWindowPlace(windows.at(i)).has_value());
    }

    void everyMainWindowShowsTheSameSession()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *first = app.openMainWindow();
        MainWindow *second = app.openMainWindow();
        QTRY_COMPARE(first->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));
        QTRY_COMPARE(second->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));

        // One change on the shared manager has to reach both windows.
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        // Compared without waiting, so both windows must switch within the call that sets the
        // state.
        QCOMPARE(first->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        QCOMPARE(second->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        // The windows share the session, not the widgets: each has a home screen of its own.
        QVERIFY(first->contentView()->currentScreen() != second->contentView()->currentScreen());
        QCOMPARE(app.mainWindows().size(), 2);
        second->close();
        QTRY_COMPARE(app.mainWindows().size(), 1);
    }

    void leavingWithUnsavedEditsAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closing the window") << "close";
        QTest::newRow("the quit command") << "quit";
    }

    void leavingWithUnsavedEditsAsksFirst()
    {
        QFETCH(QString, how);
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *window = app.openMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        QTRY_COMPARE(window->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        // The guard may be destroyed with its window once the edits are discarded. The QPointer
        // then turns null, which the last check of this test allows for.
        QPointer<UnsavedChangesManager> guard = window->unsavedChangesManager();
        guard->setHasUnsavedChanges(true);
        QAction *quit = window->findChild<QAction *>(QStringLiteral("quitAction"));
        QCOMPARE(quit->shortcut(), QKeySequence(QKeySequence::Quit));
        // Both ways out must lead to the same dialog and obey the same answers.
        const auto leave = [&] {
            if (how == QLatin1String("close"))
                window->close();
            else
                quit->trigger();
        };

        leave();
        QTRY_VERIFY(discardDialog(window));
        answer(discardDialog(window), QStringLiteral("cancelButton"));
        QTRY_VERIFY(!discardDialog(window));
        // Gives a close that was wrongly left pending the chance to happen, so that the checks
        // below would notice it.
        QApplication::processEvents();
        QCOMPARE(app.mainWindows().size(), 1);
        QVERIFY(window->isVisible());
        // Cancelling must leave the edits marked as unsaved, or the second attempt would close
        // without a question.
        QVERIFY(guard->hasUnsavedChanges());

        leave();
        QTRY_VERIFY(discardDialog(window));
        answer(discardDialog(window), QStringLiteral("discardButton"));
        QTRY_COMPARE(app.mainWindows().size(), 0);
        QVERIFY(!guard || !guard->hasUnsavedChanges());
    }

    void endingTheDesktopSessionAsksAboutUnsavedEdits()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *window = app.openMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        QTRY_COMPARE(window->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        UnsavedChangesManager *guard = window->unsavedChangesManager();
        // Stands for the session manager's permission to talk to the user, which the application
        // asks for before it shows a dialog.
        const auto mayInteract = [] { return true; };

        // Nothing pending: the session may end without a question.
        QVERIFY(app.confirmEndingSession(mayInteract));
        QVERIFY(!discardDialog(window));

        // The answer is given while the session manager waits.
        guard->setHasUnsavedChanges(true);
        const auto shown = [window](QString &where) {
            where = QStringLiteral("main");
            return discardDialog(window);
        };
        {
            // Has to exist before the call: confirmEndingSession() does not return until the
            // dialog is answered, so only the timer can click.
            DialogAnswers answers(shown, {QStringLiteral("cancelButton")});
            QVERIFY(!app.confirmEndingSession(mayInteract));
            // Shows that the refusal came from an answered dialog, not from a call that never
            // asked.
            QVERIFY(answers.buttons.isEmpty());
        }
        QVERIFY(guard->hasUnsavedChanges());
        QCOMPARE(app.mainWindows().size(), 1);

        {
            DialogAnswers answers(shown, {QStringLiteral("discardButton")});
            QVERIFY(app.confirmEndingSession(mayInteract));
            QVERIFY(answers.buttons.isEmpty());
        }
        // Still guarded until the application really quits: another program may yet cancel the logout.
        QVERIFY(guard->hasUnsavedChanges());
        // Agreeing to the end of the session does not close any window yet.
        QVERIFY(window->isVisible());

        // Where the session does not let the app ask, it cannot be held back.
        QVERIFY(app.confirmEndingSession([] { return false; }));
        // With permission refused the call must answer yes without a dialog, even though the edits
        // are still unsaved.
        QVERIFY(!discardDialog(window));
        // Leaves no edits pending when the application is destroyed at the end of the test.
        guard->setHasUnsavedChanges(false);
    }

    // The desktop session's end asks the pop-out windows too; an allowed one
    // that is then cancelled leaves nothing half-quit: the forms stay guarded
    // and the remembered pop-out windows follow the open ones.
    void endingTheDesktopSessionAsksEveryWindow()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *window = app.openMainWindow();
        const ItemWindowData tag{7, ItemType::Tag, 1};
        // A QPointer, because the window deletes itself after closing and the test checks for
        // exactly that at its end.
        QPointer<PopoutWindow> popout = app.openPopoutWindow(tag);
        UnsavedChangesManager *popoutGuard = popout->unsavedChangesManager();
        popoutGuard->setHasUnsavedChanges(true);
        // The lambda has its own copy of the QPointer, which turns null along with the window. A
        // pop-out's dialog comes from its editor, not from a current screen as in the main window.
        const auto shown = [popout](QString &where) {
            where = QStringLiteral("popout");
            return popout ? popout->editor()->discardDialog() : nullptr;
        };
        const auto mayInteract = [] { return true; };

        {
            DialogAnswers answers(shown, {QStringLiteral("cancelButton")});
            QVERIFY(!app.confirmEndingSession(mayInteract));
            // Exactly one question, asked in the pop-out: the main window has no edits and must
            // stay silent.
            QCOMPARE(answers.answeredIn, QStringList{QStringLiteral("popout")});
        }
        QVERIFY(popoutGuard->hasUnsavedChanges());
        QVERIFY(popout->isVisible());

        {
            DialogAnswers answers(shown, {QStringLiteral("discardButton")});
            QVERIFY(app.confirmEndingSession(mayInteract));
            QCOMPARE(answers.answeredIn, QStringList{QStringLiteral("popout")});
        }
        // The user said "Discard", but the edits must still be there, because the session may go
        // on after all.
        QVERIFY(popoutGuard->hasUnsavedChanges());
        QVERIFY(!window->unsavedChangesManager()->hasUnsavedChanges());

        // The logout did not happen: opening and closing windows is remembered as before.
        const ItemWindowData event{7, ItemType::Event, 2};
        // Quitting keeps open windows on the remembered list, while closing one takes it off. If
        // the application still believed it was quitting, this event window would stay on the
        // list.
        app.openPopoutWindow(event)->close();
        QTRY_COMPARE(app.popoutWindows().size(), 1);
        QCOMPARE(WindowRestoration(settings.get()).popoutWindows(), QList<ItemWindowData>{tag});
        // The guard still reports unsaved edits, so an ordinary close would stop at the dialog.
        popout->closeWithoutAsking();
        QTRY_VERIFY(!popout);
        QVERIFY(WindowRestoration(settings.get()).popoutWindows().isEmpty());
    }

    // Each main window has a guard of its own: a "Discard" in one leaves the
    // other's edits guarded.
    void eachMainWindowKeepsItsOwnGuard()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        MainWindow *first = app.openMainWindow();
        MainWindow *second = app.openMainWindow();
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        QTRY_COMPARE(second->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        // The separation starts here: two guard objects, so clearing one cannot touch the other.
        QVERIFY(first->unsavedChangesManager() != second->unsavedChangesManager());
        first->unsavedChangesManager()->setHasUnsavedChanges(true);
        second->unsavedChangesManager()->setHasUnsavedChanges(true);

        second->close();
        QTRY_VERIFY(discardDialog(second));
        // The question belongs to the window being closed and must not come up in the other one.
        QVERIFY(!discardDialog(first));
        answer(discardDialog(second), QStringLiteral("discardButton"));
        QTRY_COMPARE(app.mainWindows().size(), 1);
        QVERIFY(first->unsavedChangesManager()->hasUnsavedChanges());

        // The first window still asks before its edits go.
        first->close();
        QTRY_VERIFY(discardDialog(first));
        answer(discardDialog(first), QStringLiteral("cancelButton"));
        QTRY_VERIFY(!discardDialog(first));
        QVERIFY(first->isVisible());
        // Clears the edits, so that nothing is pending when the application goes.
        first->unsavedChangesManager()->setHasUnsavedChanges(false);
    }

    void quittingAsksEveryWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("quit") << "quit";
        QTest::newRow("sign out") << "signOut";
    }

    // Quit and Sign Out ask each window with edits in turn, and discard nothing
    // before all said "Discard": a "Cancel" in a later window leaves every form
    // guarded, the earlier ones included.
    void quittingAsksEveryWindow()
    {
        QFETCH(QString, how);
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        QPointer<MainWindow> first = app.openMainWindow();
        QPointer<MainWindow> second = app.openMainWindow();
        app.authManager()->setAuthState(AuthState::ready(ShellFixtures::user(1, QStringLiteral("a@example.com")),
                                                         ShellFixtures::website(11, 1, QStringLiteral("One"))));
        QTRY_COMPARE(second->contentView()->currentScreen()->objectName(), QStringLiteral("homeView"));
        const ItemWindowData tag{11, ItemType::Tag, 1};
        QPointer<PopoutWindow> popout = app.openPopoutWindow(tag);
        // All three windows have edits, so each of them has to be asked.
        for (UnsavedChangesManager *guard : {first->unsavedChangesManager(), second->unsavedChangesManager(),
                                             popout->unsavedChangesManager()})
            guard->setHasUnsavedChanges(true);
        // Quit is triggered in the first window and Sign Out in the second, so the asking order
        // can be seen to depend on the command and not just on the order of opening.
        const auto leave = [&] {
            if (how == QLatin1String("quit")) {
                first->findChild<QAction *>(QStringLiteral("quitAction"))->trigger();
                return;
            }
            auto *home = qobject_cast<HomeView *>(second->contentView()->currentScreen());
            home->findChild<QAction *>(QStringLiteral("signOutAction"))->trigger();
        };
        // Looks through the windows in turn and reports the one whose dialog is up. The QPointers
        // are tested first, because windows disappear while the timer is still running.
        const auto shown = [&](QString &where) -> QMessageBox * {
            if (QMessageBox *dialog = first ? discardDialog(first) : nullptr) {
                where = QStringLiteral("first");
                return dialog;
            }
            if (QMessageBox *dialog = second ? discardDialog(second) : nullptr) {
                where = QStringLiteral("second");
                return dialog;
            }
            where = QStringLiteral("popout");
            return popout ? popout->editor()->discardDialog() : nullptr;
        };
        // Sign Out asks its own window first.
        const QString asker = how == QLatin1String("quit") ? QStringLiteral("first") : QStringLiteral("second");
        const QString other = how == QLatin1String("quit") ? QStringLiteral("second") : QStringLiteral("first");

        {
            // "Discard" in the first question and "Cancel" in the next: the earlier answer must
            // not have taken effect by then.
            DialogAnswers answers(shown, {QStringLiteral("discardButton"), QStringLiteral("cancelButton")});
            leave();
            // Polled, because leave() may return while the questions are still going on.
            QTRY_VERIFY(answers.buttons.isEmpty());
            QCOMPARE(answers.answeredIn, (QStringList{asker, other}));
        }
        QApplication::processEvents();
        QVERIFY(first && second && popout);
        // A cancelled Sign Out must not have ended the session on the way.
        QVERIFY(app.authManager()->authState().isSignedIn());
        for (UnsavedChangesManager *guard : {first->unsavedChangesManager(), second->unsavedChangesManager(),
                                             popout->unsavedChangesManager()})
            QVERIFY(guard->hasUnsavedChanges());
        QString nowhere;
        // The round stops at the "Cancel": no dialog is left open, and the pop-out was never
        // asked.
        QVERIFY(!shown(nowhere));

        {
            DialogAnswers answers(shown, {QStringLiteral("discardButton"), QStringLiteral("discardButton"),
                                          QStringLiteral("discardButton")});
            leave();
            QTRY_VERIFY(answers.buttons.isEmpty());
            // The pop-out comes last, after both main windows, whichever command was used.
            QCOMPARE(answers.answeredIn, (QStringList{asker, other, QStringLiteral("popout")}));
        }
        // Both ways end with the pop-out closed, by quitting or by signing out.
        QTRY_VERIFY(!popout);
        if (how == QLatin1String("quit")) {
            QTRY_VERIFY(!first && !second);
            // A window closed by quitting is still remembered, even though its edits were
            // discarded.
            QCOMPARE(WindowRestoration(settings.get()).popoutWindows(), QList<ItemWindowData>{tag});
        } else {
            QVERIFY(!app.authManager()->authState().isSignedIn());
            QTRY_COMPARE(first->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));
            QCOMPARE(second->contentView()->currentScreen()->objectName(), QStringLiteral("loginView"));
            // After signing out the windows stay open at the sign-in screen, so their guards must
            // be cleared for the next user.
            QVERIFY(!first->unsavedChangesManager()->hasUnsavedChanges());
            QVERIFY(!second->unsavedChangesManager()->hasUnsavedChanges());
        }
    }

    void oneDefaultSizedPopoutWindowPerValue()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        // The same id under two types: a window must be looked up by its whole value, not by the
        // number alone.
        const ItemWindowData post{7, ItemType::Post, 42};
        const ItemWindowData tag{7, ItemType::Tag, 42};

        PopoutWindow *window = app.openPopoutWindow(post);
        // Opening the same item again returns the existing window, so one item cannot be edited in
        // two pop-outs.
        QCOMPARE(app.openPopoutWindow(post), window);
        QVERIFY(app.openPopoutWindow(tag) != window);
        // Two windows, not three, because the repeated call did not add one.
        QCOMPARE(app.popoutWindows().size(), 2);
        // 900 × 700 where the screen has room (see windowsOpenWithinTheScreen).
        QCOMPARE(window->size(), QSize(900, 700).boundedTo(window->size()));
        QVERIFY(wholeOnItsScreen(window));
        // The tracker's keys are made of type and id, such as "post:42", without the website.
        QCOMPARE(app.popoutWindowTracker()->openPopoutItems(),
                 (QSet<QString>{QStringLiteral("post:42"), QStringLiteral("tag:42")}));
        // The pop-out keeps its own guard, apart from the main window's.
        QVERIFY(window->editor()->unsavedChangesManager() != app.openMainWindow()->unsavedChangesManager());

        window->close();
        QTRY_COMPARE(app.popoutWindows().size(), 1);
        // Closing a pop-out also removes its key, and the other item with the id 42 stays tracked.
        QCOMPARE(app.popoutWindowTracker()->openPopoutItems(), QSet<QString>{QStringLiteral("tag:42")});
    }

    void popoutWindowsOpenAtQuitComeBack()
    {
        auto settings = freshSettings();
        const ItemWindowData episode{3, ItemType::PodcastEpisode, 5};
        const ItemWindowData product{3, ItemType::Product, 9};
        {
            auto client = ShellFixtures::offlineClient();
            LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
            app.openPopoutWindow(episode);
            PopoutWindow *closed = app.openPopoutWindow(ItemWindowData{3, ItemType::Post, 1});
            app.openPopoutWindow(product);
            closed->close(); // closed by the user: not remembered
            // Waits until the closed window has left the list, so that quit() finds just the two
            // that should come back.
            QTRY_COMPARE(app.popoutWindows().size(), 2);
            app.quit();
        }
        QApplication::processEvents();

        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        app.restoreWindows();
        QList<ItemWindowData> restored;
        for (PopoutWindow *window : app.popoutWindows())
            restored << window->windowData();
        // The lists are compared in order: the windows come back in the sequence in which they
        // were opened.
        QCOMPARE(restored, (QList<ItemWindowData>{episode, product}));
        // Restored windows are entered in the tracker just like newly opened ones.
        QCOMPARE(app.popoutWindowTracker()->openPopoutItems(),
                 (QSet<QString>{QStringLiteral("podcastEpisode:5"), QStringLiteral("product:9")}));
    }

    // Quitting with unsaved edits in a pop-out window asks in that window first.
    void quitAsksAboutAPopoutWindowsEdits()
    {
        auto client = ShellFixtures::offlineClient();
        auto settings = freshSettings();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        const ItemWindowData tag{7, ItemType::Tag, 1};
        // No main window is open here, so a pop-out has to be asked about even when it is the
        // application's only window.
        QPointer<PopoutWindow> window = app.openPopoutWindow(tag);
        window->unsavedChangesManager()->setHasUnsavedChanges(true);

        app.quit();
        // The dialog is already up when quit() returns, so the test can click it directly, without
        // a timer.
        QVERIFY(window->editor()->discardDialog());
        answer(window->editor()->discardDialog(), QStringLiteral("cancelButton"));
        // Cancelling stops the quit and keeps the window with its edits.
        QVERIFY(window && window->isVisible());
        QVERIFY(window->unsavedChangesManager()->hasUnsavedChanges());

        // The second attempt has to ask again, since the first one was cancelled.
        app.quit();
        answer(window->editor()->discardDialog(), QStringLiteral("discardButton"));
        QTRY_VERIFY(!window);
        // The window went by quitting, so it is still listed for the next start.
        QCOMPARE(WindowRestoration(settings.get()).popoutWindows(), QList<ItemWindowData>{tag});
    }

    void unreadableRememberedValuesAreSkipped()
    {
        auto settings = freshSettings();
        // Three entries: the first spells its type in a way that is not recognised, the second has
        // no website id, and the third is complete.
        settings->setValue(QStringLiteral("WindowRestoration/popoutWindows"),
                           QByteArray("[{\"websiteId\":1,\"itemType\":\"podcast_episode\",\"itemId\":2},"
                                      "{\"itemType\":\"post\",\"itemId\":2},"
                                      "{\"websiteId\":1,\"itemType\":\"event\",\"itemId\":4}]"));
        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        // Each call swallows one matching warning and fails the test if it does not appear, so
        // there is one call for each of the two entries that cannot be read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not restoring a pop-out window")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not restoring a pop-out window")));
        app.restoreWindows();
        // A bad entry costs only itself; the good one after it is still restored.
        QCOMPARE(app.popoutWindows().size(), 1);
        QCOMPARE(app.popoutWindows().first()->windowData(), (ItemWindowData{1, ItemType::Event, 4}));
    }
    void restoredWindowsWaitForTheirUser_data()
    {
        QTest::addColumn<qint64>("signingIn");
        // In these rows the sign-in stops before a website is chosen, which must already be enough
        // to recognise the user.
        QTest::addColumn<bool>("atTheChoice");   // the sign-in ends at the website choice
        QTest::newRow("the same user comes back") << qint64(1) << false;
        QTest::newRow("another user") << qint64(2) << false;
        QTest::newRow("the same user comes back to the website choice") << qint64(1) << true;
        QTest::newRow("another user at the website choice") << qint64(2) << true;
    }

    // The stored session is refused at launch: the restored windows of its
    // user close at the sign-in screen; they come back for that user, also
    // while a website is still to be chosen, and another user never sees them.
    void restoredWindowsWaitForTheirUser()
    {
        QFETCH(qint64, signingIn);
        QFETCH(bool, atTheChoice);
        auto settings = freshSettings();
        const ItemWindowData tag{1, ItemType::Tag, 4};
        // Stored for user 1, as if that user had been signed in at the last quit.
        WindowRestoration(settings.get()).setPopoutWindows({tag}, 1);
        auto client = ShellFixtures::offlineClient();
        LarkspindleApp app(*client, new Updater(QUrl(), QStringLiteral("1.0")), settings.get());
        app.restoreWindows();
        // The window opens before the session has been checked; the refusal comes next.
        QCOMPARE(app.popoutWindows().size(), 1);

        app.authManager()->setAuthState(AuthState::unauthenticated());
        QTRY_VERIFY(app.popoutWindows().isEmpty());
        // Closed on the screen but still on the list: a refused session must not cost the user the
        // remembered windows.
        QCOMPARE(WindowRestoration(settings.get()).popoutWindows(), QList<ItemWindowData>{tag});

        const AppUser user = ShellFixtures::user(signingIn, QStringLiteral("a@example.com"));
        const WebsiteWithPermission one = ShellFixtures::website(11, 1, QStringLiteral("One"));
        // Two websites are offered for the choice and none is chosen, so the window for website 1
        // is handled on the strength of the user alone.
        if (atTheChoice)
            app.authManager()->setAuthState(
                AuthState::needsWebsiteSelection(user, {one, ShellFixtures::website(12, 2, QStringLiteral("Two"))}));
        else
            app.authManager()->setAuthState(AuthState::ready(user, one));
        if (signingIn == 1) {
            // Compared without waiting, so the windows have to come back within the call that sets
            // the state.
            QCOMPARE(app.popoutWindows().size(), 1);
            QCOMPARE(app.popoutWindows().first()->windowData(), tag);
            QCOMPARE(WindowRestoration(settings.get()).popoutWindows(), QList<ItemWindowData>{tag});
            // The list stays tied to user 1 after the windows have reopened.
            QCOMPARE(WindowRestoration(settings.get()).popoutWindowsUser(), std::optional<qint64>(1));
        } else {
            // Gives a window opened by mistake the time to appear before its absence is checked.
            QApplication::processEvents();
            QVERIFY(app.popoutWindows().isEmpty());
            // For another user the list is dropped as well, so these windows do not return at a
            // later start either.
            QVERIFY(WindowRestoration(settings.get()).popoutWindows().isEmpty());
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
