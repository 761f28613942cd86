#include "app/AboutBox.h"
#include "components/list/ListColumnDelegate.h"
#include "platform/ApplicationStyle.h"
#include "platform/Theme.h"
#include "services/AuthManager.h"
#include "support/DarkPalette.h"
#include "support/ShellFixtures.h"
#include "support/TestMain.h"
#include "support/TestPalettes.h"
#include "views/login/LoginView.h"
#include "views/login/WebsiteRow.h"
#include "views/login/WebsiteSelectorView.h"
#include "views/posts/PostListRow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>

using namespace ShellFixtures;

// The sign-in screen, the website selector, the About box and the post list's
// rows in the light and the dark palette: their keyboard behaviour where it
// belongs to the screen, and pictures of each for reviewers (taken by the
// pictures command, kept with the test results under artifacts/).
class TestScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendClient> m_client;
    std::unique_ptr<AuthManager> m_authManager;
    QPalette m_original;

    static void save(QWidget *widget, const QString &file)
    {
        QDir().mkpath(QStringLiteral("artifacts"));
        QVERIFY(widget->grab().save(QDir(QStringLiteral("artifacts")).filePath(file)));
    }

    static void addPalettes()
    {
        addPaletteRows();
    }

    // Set before a screen is built: screens take some colours when built.
    static QString usePalette(bool dark)
    {
        QApplication::setPalette(dark ? TestPalettes::dark() : TestPalettes::light());
        return dark ? QStringLiteral("-dark") : QString();
    }

    // The sign-in screen shown and active, the address field focused.
    static void showSignIn(LoginView &view)
    {
        view.resize(900, 760);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.findChild<QLineEdit *>(QStringLiteral("emailField"))->hasFocus());
    }

    // Sends a code with the button; the offline backend fails.
    static void sendThatFails(LoginView &view)
    {
        QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("admin@example.com"));
        QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("continueButton")), Qt::LeftButton);
        QTRY_VERIFY(view.errorMessage().has_value());
        QTRY_VERIFY(!view.isLoading());
    }

    // The selector of an admin's website and an editor's, shown and active.
    std::unique_ptr<WebsiteSelectorView> showSelector()
    {
        const auto admin = website(3, 1, QStringLiteral("Fern & Field Journal"), PermissionType::Admin);
        const auto editor = website(5, 2, QStringLiteral("Harbour Bakery"), PermissionType::User);
        auto selector = std::make_unique<WebsiteSelectorView>(
            ViewEnvironment{m_authManager.get()}, user(1, QStringLiteral("ada@example.com"), QStringLiteral("Ada")),
            QList<WebsiteWithPermission>{admin, editor});
        selector->resize(900, 700);
        selector->show();
        QApplication::setActiveWindow(selector.get());
        if (!QTest::qWaitForWindowActive(selector.get()))
            return nullptr;
        return selector;
    }

    // Twelve rows, plain, draft and being edited by someone else, the
    // fourth to sixth selected: more than fit, so the list shows its scroll bar.
    static void showPostRows(QListWidget &list, QList<PostListRow> &rows)
    {
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        for (int index = 0; index < 12; ++index) {
            PostListRow row;
            row.post.id = index + 1;
            row.post.title = QStringLiteral("Spring opening hours %1").arg(index + 1);
            row.post.excerpt = QStringLiteral("From March the shop opens an hour earlier on weekdays.");
            row.post.publishDate = QStringLiteral("2026-03-01T09:00:00Z");
            row.post.draft = index % 3 == 1;
            row.tagCount = index % 3 == 0 ? 2 : 0;
            if (index % 3 == 2) {
                DocumentLock lock;
                DocumentLockUser holder;
                holder.firstName = QStringLiteral("Ada");
                holder.lastName = QStringLiteral("Lovelace");
                lock.lockedByUser = holder;
                row.lock = lock;
            }
            row.isSelected = index >= 3 && index < 6;
            rows.append(row);
            list.addItem(QString());
        }
        auto *delegate = new ListColumnDelegate(
            [&rows](QPainter *painter, const QStyleOptionViewItem &option, int index) {
                rows.at(index).paint(painter, option.rect, option.palette, {}, {});
            },
            [&rows](const QStyleOptionViewItem &, int index) { return QSize(320, rows.at(index).height(320)); },
            &list);
        list.setItemDelegate(delegate);
        for (int index = 3; index < 6; ++index)
            list.item(index)->setSelected(true);
        list.resize(380, 640);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }

private slots:
    void initTestCase()
    {
        m_original = QApplication::palette();
        // Drawn in the application's own style, as its windows are.
        ApplicationStyle::install();
    }

    void init()
    {
        m_client = offlineClient();
        m_authManager = std::make_unique<AuthManager>(*m_client);
    }

    void cleanup()
    {
        m_authManager.reset();
        m_client.reset();
        QApplication::setPalette(m_original);
    }

    void signInScreen_data() { addPalettes(); }
    void signInScreen()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        LoginView view(ViewEnvironment{m_authManager.get()});
        showSignIn(view);
        if (QTest::currentTestFailed())
            return;

        // The button sends; the offline backend fails and the message shows above the address.
        sendThatFails(view);
        if (QTest::currentTestFailed())
            return;
        const QColor error = view.findChild<QLabel *>(QStringLiteral("errorLabel"))->palette().color(QPalette::WindowText);
        QCOMPARE(error, Theme::red());
    }

    // The sign-in screen as it opens, and with the message of a failed send.
    void picturesOfTheSignInScreen_data() { addPalettes(); }
    void picturesOfTheSignInScreen()
    {
        QFETCH(bool, dark);
        const QString suffix = usePalette(dark);
        LoginView view(ViewEnvironment{m_authManager.get()});
        showSignIn(view);
        if (QTest::currentTestFailed())
            return;
        save(&view, QStringLiteral("sign-in%1.png").arg(suffix));
        sendThatFails(view);
        if (QTest::currentTestFailed())
            return;
        save(&view, QStringLiteral("sign-in-error%1.png").arg(suffix));
    }

    void websiteSelector_data() { addPalettes(); }
    void websiteSelector()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        const auto shown = showSelector();
        QVERIFY(shown);
        WebsiteSelectorView &selector = *shown;
        const QList<WebsiteRow *> rows = selector.findChildren<WebsiteRow *>();
        QCOMPARE(rows.size(), 2);

        // Tab reaches the rows, and the focused one shows a ring in the accent colour.
        const QImage before = rows.first()->grab().toImage();
        rows.first()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rows.first()->hasFocus());
        QVERIFY(rows.first()->focusPolicy() & Qt::TabFocus);
        const QImage focused = rows.first()->grab().toImage();
        QVERIFY(before != focused);
        const QPoint edge(rows.first()->width() / 2, 1);
        const QColor ring = focused.pixelColor(edge * focused.devicePixelRatio());
        QVERIFY2(Theme::contrastRatio(ring, Theme::accent()) < 1.3, qPrintable(ring.name()));
    }

    // The website selector, its first row focused.
    void picturesOfTheWebsiteSelector_data() { addPalettes(); }
    void picturesOfTheWebsiteSelector()
    {
        QFETCH(bool, dark);
        const QString suffix = usePalette(dark);
        const auto selector = showSelector();
        QVERIFY(selector);
        WebsiteRow *first = selector->findChild<WebsiteRow *>();
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        save(selector.get(), QStringLiteral("website-selector%1.png").arg(suffix));
    }

    void aboutBox_data() { addPalettes(); }
    void aboutBox()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        AboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QStringLiteral("About Larkspindle"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("aboutName"))->text(), QStringLiteral("Larkspindle"));
        QVERIFY(box.findChild<QLabel *>(QStringLiteral("aboutVersion"))->text().startsWith(QLatin1String("Version ")));
        // The app's own icon, drawn (not a stock symbol).
        const QImage icon = box.findChild<QLabel *>(QStringLiteral("aboutIcon"))->pixmap().toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.width(), int(64 * icon.devicePixelRatio()));
        QVERIFY(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)) > 0);
        // Room for the whole title in a bold title-bar font.
        QFont bold = box.font();
        bold.setBold(true);
        QVERIFY(box.width() > QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 96);
        box.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!box.isVisible());
    }

    void picturesOfTheAboutBox_data() { addPalettes(); }
    void picturesOfTheAboutBox()
    {
        QFETCH(bool, dark);
        const QString suffix = usePalette(dark);
        AboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        save(&box, QStringLiteral("about%1.png").arg(suffix));
    }

    // The post list's rows as its delegate paints them: plain, draft, being
    // edited by someone else, and each of those selected; more than fit, so
    // the list shows its scroll bar too.
    void postRows_data() { addPalettes(); }
    void postRows()
    {
        QFETCH(bool, dark);
        usePalette(dark);
        QListWidget list;
        QList<PostListRow> rows;
        showPostRows(list, rows);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(list.verticalScrollBar()->isVisible());
    }

    void picturesOfThePostRows_data() { addPalettes(); }
    void picturesOfThePostRows()
    {
        QFETCH(bool, dark);
        const QString suffix = usePalette(dark);
        QListWidget list;
        QList<PostListRow> rows;
        showPostRows(list, rows);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(list.verticalScrollBar()->isVisible());
        save(&list, QStringLiteral("post-rows%1.png").arg(suffix));
    }
};

LARKSPINDLE_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
