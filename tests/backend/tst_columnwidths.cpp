// How wide the columns are, against the local backend: in the home window the
// sidebar and every section's list keep their minimum, opening and maximum
// widths, and the window's smallest size leaves every column its minimum; the
// screens that stand on their own set no width for their lists. Pictures of
// the home window with a list, the sign-in screen, the profile sheet, the
// user form's photo and the tag and testimonial screens, in both palettes, at
// the smallest size and 1400 wide.
#include "components/form/ContentFormView.h"
#include "components/list/ListColumnBase.h"
#include "components/widgets/DialogSheet.h"
#include "platform/Theme.h"
#include "services/AuthManager.h"
#include "services/PopoutWindowTracker.h"
#include "services/UnsavedChangesManager.h"
#include "support/TestMain.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"
#include "support/SectionTestHelpers.h"
#include "support/ShellFixtures.h"
#include "support/SignedInTest.h"
#include "views/events/EventsView.h"
#include "views/home/HomeView.h"
#include "views/login/LoginView.h"
#include "views/options/OptionSplitViews.h"
#include "views/orders/OrdersView.h"
#include "views/podcast/PodcastEpisodesView.h"
#include "views/posts/PostsView.h"
#include "views/products/ProductsView.h"
#include "views/profile/ProfileView.h"
#include "views/tags/TagsView.h"
#include "views/testimonials/TestimonialsView.h"
#include "views/users/UserFormView.h"
#include "views/users/UsersView.h"

#include <QJsonObject>
#include <QListView>
#include <QListWidget>
#include <QSplitter>
#include <QTest>

#include <memory>

using namespace SectionTestHelpers;

namespace {

// The website id given to the fixture for the screens built on their own and for the profile
// sheet; the home window takes its website from the signed-in session instead.
constexpr qint64 bakery = 1;

// The widget may be a list column itself or only hold one. findChild searches descendants and
// leaves out the object it is called on, hence the cast first. A null widget gives null, so the
// call can be polled while a section is still opening.
ListColumnBase *listIn(QWidget *widget)
{
    if (auto *column = qobject_cast<ListColumnBase *>(widget))
        return column;
    return widget ? widget->findChild<ListColumnBase *>() : nullptr;
}

} // namespace

// Two kinds of window are measured: a whole home window from openHome, and a single screen from
// makeScreen. Both get the fixture's environment, and both are owned by the test function that
// opens them, so nothing of one row's windows is left for the next.
class ColumnWidthsTest : public SignedInTest
{
    Q_OBJECT

    std::unique_ptr<PopoutWindowTracker> tracker = std::make_unique<PopoutWindowTracker>();

    // Gives back null when the window never shows, because QVERIFY leaves by a plain return and
    // cannot be used in a function with a result. Callers check the pointer, then poll for the
    // list, which may come some time after the section is requested.
    std::unique_ptr<HomeView> openHome(SidebarItem section, QSize size = {1200, 800})
    {
        ViewEnvironment environment = fixture->environment();
        // The environment takes a plain pointer; the tracker belongs to the test object and so
        // outlives the home windows, which are local to the test functions.
        environment.popoutWindowTracker = tracker.get();
        const AuthState session = fixture->authManager()->authState();
        auto home = std::make_unique<HomeView>(environment, session.user(), session.websiteWithPermission());
        home->resize(size);
        home->show();
        if (!QTest::qWaitForWindowExposed(home.get()))
            return nullptr;
        // Asked for once the window is on screen, so the section opens in a window that already
        // has its size.
        home->requestSectionChange(section);
        return home;
    }

    // Looked up by object name, so that a splitter inside a section's own screen is not taken for
    // the window's. Its widgets are, in order, sidebar, list and detail.
    static QSplitter *splitterOf(HomeView &home) { return home.findChild<QSplitter *>(QStringLiteral("homeSplitter")); }

    // A screen that stands on its own, with its list.
    static std::unique_ptr<QWidget> makeScreen(const QString &name, const Website &website,
                                               const ViewEnvironment &environment)
    {
        if (name == QLatin1String("tags"))
            return std::make_unique<TagsView>(website, environment);
        if (name == QLatin1String("testimonials"))
            return std::make_unique<TestimonialsView>(website, environment);
        if (name == QLatin1String("posts"))
            return std::make_unique<PostsView>(website, environment);
        if (name == QLatin1String("products"))
            return std::make_unique<ProductsView>(website, environment);
        if (name == QLatin1String("variants"))
            return std::make_unique<ProductVariantsView>(website, environment);
        if (name == QLatin1String("shippingOptions"))
            return std::make_unique<ShippingOptionsView>(website, environment);
        if (name == QLatin1String("events"))
            return std::make_unique<EventsView>(website, environment);
        if (name == QLatin1String("episodes"))
            return std::make_unique<PodcastEpisodesView>(website, environment);
        if (name == QLatin1String("users"))
            return std::make_unique<UsersView>(website, environment);
        // The orders screen is also what an unknown name gets: a new row in
        // screensSetNoColumnWidth_data needs its own branch above, or it would measure orders
        // under another name.
        return std::make_unique<OrdersView>(website);
    }

private slots:
    void homeListColumns_data()
    {
        QTest::addColumn<SidebarItem>("section");
        for (const SidebarItem item : {SidebarItem::Posts, SidebarItem::Products, SidebarItem::ProductVariants,
                                       SidebarItem::ShippingOptions, SidebarItem::Events, SidebarItem::PodcastEpisodes,
                                       SidebarItem::Tags, SidebarItem::Testimonials, SidebarItem::Users,
                                       SidebarItem::Orders})
            QTest::newRow(qPrintable(SidebarItems::title(item))) << item;
    }

    // Sidebar: minimum 220, opening 240, maximum 280. List: 280, 320, 400.
    void homeListColumns()
    {
        QFETCH(SidebarItem, section);
        std::unique_ptr<HomeView> home = openHome(section);
        QVERIFY(home);
        // The list is polled for, as the section change need not have finished when openHome
        // returns.
        QTRY_VERIFY(listIn(home->listColumn()));
        QWidget *list = home->listColumn();
        // The limits have to be the same on the column the window hands out and on the list inside
        // it. If only one carried them, the other could still push the column wider or narrower.
        for (QWidget *column : {list, static_cast<QWidget *>(listIn(list))}) {
            QCOMPARE(column->minimumWidth(), 280);
            QCOMPARE(column->maximumWidth(), 400);
        }
        QSplitter *splitter = splitterOf(*home);
        // Index 0 is the sidebar; the comparison of the opening sizes takes the first two columns
        // and leaves out the detail column, which gets whatever remains of the 1200.
        QWidget *sidebar = splitter->widget(0);
        QCOMPARE(sidebar->minimumWidth(), 220);
        QCOMPARE(sidebar->maximumWidth(), 280);
        // As the window opens.
        QCOMPARE(splitter->sizes().mid(0, 2), (QList<int>{240, 320}));

        // The smallest window still gives every column its minimum, the
        // detail column included: the window is what gives. (The detail
        // column's minimum follows the screen: see the main window's tests.)
        const int handles = 2 * splitter->handleWidth();
        const int detailMinimum = splitter->widget(2)->minimumWidth();
        // A minimum of zero would make the sum below say nothing about the detail column, so it is
        // ruled out first.
        QVERIFY(detailMinimum > 0 && detailMinimum <= Theme::detailColumnMinimumWidth);
        // Three columns have two handles between them. With a detail minimum of 500 and handles 1
        // wide, say, the window's minimum would be 220 + 280 + 500 + 2 = 1002. The sum is exact,
        // so a margin around the splitter would break it.
        QCOMPARE(home->minimumWidth(), 220 + 280 + detailMinimum + handles);
        home->resize(home->minimumSize());
        // A shown window may take its new size only after the event loop has run, so the size is
        // waited for before the columns are read.
        QTRY_COMPARE(home->size(), home->minimumSize());
        // Both columns shrink from their opening 240 and 320 to their minimum. The brackets around
        // the list keep the comma in its braces from splitting the macro's arguments.
        QTRY_COMPARE(splitter->sizes().mid(0, 2), (QList<int>{220, 280}));
        QVERIFY(splitter->widget(2)->width() >= detailMinimum);
    }

    // The names are the ones makeScreen compares against, and have to be spelled the same in both
    // places.
    void screensSetNoColumnWidth_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"tags", "testimonials", "posts", "products", "variants", "shippingOptions",
                                   "events", "episodes", "users", "orders"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    // A screen of its own gives its list no width: the list takes what the
    // screen has for it, beyond the home window's limits both ways.
    void screensSetNoColumnWidth()
    {
        QFETCH(QString, screen);
        // The limits are read before the screen is shown, so they are what building the screen
        // left behind.
        std::unique_ptr<QWidget> view = makeScreen(screen, fixture->website(bakery), fixture->environment());
        ListColumnBase *column = listIn(view.get());
        QVERIFY(column);
        // A limit on a wrapper would hold the list back just as one on the list would, so the walk
        // goes up through the parents. It stops below the screen itself, or at a splitter, whose
        // own limits are no concern of the list's.
        for (QWidget *widget = column; widget && widget != view.get(); widget = widget->parentWidget()) {
            if (qobject_cast<QSplitter *>(widget))
                break;
            // Zero and QWIDGETSIZE_MAX are what Qt gives a widget on which nobody has set a width.
            QCOMPARE(widget->minimumWidth(), 0);
            QCOMPARE(widget->maximumWidth(), QWIDGETSIZE_MAX);
        }
        view->resize(1400, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        if (auto *splitter = view->findChild<QSplitter *>()) {
            // The two sizes add up to the 1400 of the screen, so the splitter has little to
            // rescale. 900 is far above the 400 the home window allows a list, and 250 further
            // down is below its 280.
            splitter->setSizes({900, 500});
            QVERIFY(column->width() > Theme::listColumnMaximumWidth);
            splitter->setSizes({250, 1150});
            QVERIFY(column->width() < Theme::listColumnMinimumWidth);
        } else {
            // With no splitter there is nothing to drag the list narrower with, so only the upper
            // limit can be tried, by the width the screen gives it.
            QVERIFY(column->width() > Theme::listColumnMaximumWidth);
        }
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    // The screens whose widths or pictures changed, at their smallest size and
    // 1400 wide, kept under artifacts/ for a person to look at.
    void pictures()
    {
        QFETCH(bool, dark);
        // Held until the end of the test, so all the windows below are built and drawn while it is
        // in place.
        const PaletteScope palette(dark);
        // Part of each file name, so that the run in one palette does not write over the pictures
        // of the other.
        const QString tone = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // A picture for the users list and the profile.
        Query picture = fixture->service().from(QStringLiteral("app_users"));
        // Written and awaited before the first window opens, so that the user's row already names
        // picture 7 when the list, the form and the profile load it.
        picture.update(QJsonObject{{"profile_picture", 7}}).eq(QStringLiteral("id"), 1);
        awaitTask(picture.executeWithoutResult());

        for (const SidebarItem section : {SidebarItem::Posts, SidebarItem::Users}) {
            std::unique_ptr<HomeView> home = openHome(section);
            QVERIFY(home);
            QTRY_VERIFY(listIn(home->listColumn()));
            ListColumnBase *list = listIn(home->listColumn());
            // A row can be clicked only once the list shows rows, and a first load from the
            // backend may take longer than the usual wait.
            QTRY_VERIFY_WITH_TIMEOUT(list->content() == ListColumnBase::Content::Rows, 15000);
            clickRow(list->listView(), 0);
            QTRY_VERIFY(home->detailColumn());
            // The detail column is not a content form in every section; where it is one, its load
            // has to finish, or the picture would show a form still filling.
            if (auto *form = qobject_cast<ContentFormView *>(home->detailColumn()))
                awaitLoad(*form->formController());
            const QString name = section == SidebarItem::Posts ? QStringLiteral("home-posts")
                                                                : QStringLiteral("home-users");
            // The row was clicked at the opening size; the same window is then taken small and
            // wide, giving for instance home-posts-min-dark.png and home-posts-1400-dark.png.
            home->resize(home->minimumSize());
            QTRY_COMPARE(home->size(), home->minimumSize());
            QTest::qWait(300);   // the pictures of the rows come in
            QVERIFY(ScreenPictures::save(*home, QStringLiteral("%1-min-%2.png").arg(name, tone)));
            home->resize(1400, 860);
            QTRY_COMPARE(home->width(), 1400);
            QVERIFY(ScreenPictures::save(*home, QStringLiteral("%1-1400-%2.png").arg(name, tone)));

            if (section == SidebarItem::Users) {
                // The user form's photo, and the profile sheet over the window.
                if (auto *form = qobject_cast<UserFormView *>(home->detailColumn())) {
                    QWidget *photo = form->findChild<QWidget *>(QStringLiteral("profilePicturePreview"));
                    // Visible is not yet drawn: the half second after this leaves time for the
                    // photo itself.
                    QTRY_VERIFY_WITH_TIMEOUT(photo && photo->isVisible(), 15000);
                    QTest::qWait(500);
                    QVERIFY(ScreenPictures::save(*form, QStringLiteral("user-form-%1.png").arg(tone)));
                }
                for (const QSize size : {home->minimumSize(), QSize(1400, 860)}) {
                    home->resize(size);
                    // Guarded, because the sheet is destroyed while this function still holds the
                    // pointer: it turns null then, which is what the wait after dismiss looks for.
                    QPointer<DialogSheet> sheet = ProfileView::present(
                        home.get(), fixture->authManager()->authState().user(), fixture->website(bakery), true,
                        [this] {
                            // Changes a copy made for the sheet alone; the fixture's environment
                            // keeps its manager. The lambda is called on the spot, just to build
                            // that copy as an argument.
                            ViewEnvironment environment = fixture->environment();
                            environment.unsavedChangesManager = nullptr;
                            return environment;
                        }());
                    auto *view = sheet->findChild<ProfileView *>();
                    QVERIFY(awaitLoad(*view->controller()));
                    // The load being done does not mean the picture is known, so the selected
                    // image is waited for separately.
                    QTRY_VERIFY_WITH_TIMEOUT(view->controller()->state().selectedImage().has_value(), 15000);
                    QTest::qWait(500);
                    QVERIFY(ScreenPictures::save(*sheet, QStringLiteral("profile-%1-%2.png")
                                                             .arg(size.width() == 1400 ? QStringLiteral("1400")
                                                                                       : QStringLiteral("min"),
                                                                  tone)));
                    sheet->dismiss();
                    // The old sheet must be gone before the next size opens another over the same
                    // window.
                    QTRY_VERIFY(!sheet);
                }
            }
        }

        {
            // Declared in order of need: the manager refers to the client and the screen to the
            // manager, so they are destroyed the other way round, screen first.
            std::unique_ptr<BackendClient> offline = ShellFixtures::offlineClient();
            AuthManager signedOut(*offline);
            LoginView login(ViewEnvironment{&signedOut});
            // The sign-in screen stands alone, so its smallest size is taken from its layout's
            // hint, where the home window has a minimum size of its own.
            for (const QSize size : {login.minimumSizeHint(), QSize(1400, 860)}) {
                login.resize(size);
                login.show();
                QVERIFY(QTest::qWaitForWindowExposed(&login));
                QVERIFY(ScreenPictures::save(login, QStringLiteral("sign-in-%1-%2.png")
                                                       .arg(size.width() == 1400 ? QStringLiteral("1400")
                                                                                 : QStringLiteral("min"),
                                                            tone)));
            }
        }

        for (const QString &screen : {QStringLiteral("tags"), QStringLiteral("testimonials")}) {
            std::unique_ptr<QWidget> view = makeScreen(screen, fixture->website(bakery), fixture->environment());
            ListColumnBase *column = listIn(view.get());
            QVERIFY(showScreen(*view, column, QSize(1400, 860)));
            // A row is opened first, so that the pictures show the detail beside the list and not
            // an empty pane.
            clickRow(column->listView(), 0);
            QTest::qWait(500);
            QVERIFY(ScreenPictures::save(*view, QStringLiteral("%1-1400-%2.png").arg(screen, tone)));
            // Asked for after the row is open, so the hint counts in the detail now showing.
            view->resize(view->minimumSizeHint());
            QTest::qWait(200);
            QVERIFY(ScreenPictures::save(*view, QStringLiteral("%1-min-%2.png").arg(screen, tone)));
        }
    }
};

LARKSPINDLE_TEST_MAIN(ColumnWidthsTest)
#include "tst_columnwidths.moc"
