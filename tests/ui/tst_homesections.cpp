/*
 * Checks two decisions of the home window without opening it. The first is which content the
 * detail column shows for a section, a create flag, a selected id and the sets of items open
 * elsewhere; the second is which entries the account menu holds for a number of websites. Both
 * work from tables, where each row names one rule and gives the inputs with the expected result,
 * so the rows together spell out which rule wins over which.
 */
#include "views/home/AccountMenuButton.h"
#include "views/home/DetailContent.h"
#include "views/home/HomeSections.h"

#include <QMenu>
#include <QTest>

namespace {
using Kind = DetailContent::Kind;
} // namespace

// The home window's decisions that need no window: what the detail column
// shows, and what the account menu offers.
class TestHomeSections : public QObject
{
    Q_OBJECT
private slots:
    void detailPrecedence_data()
    {
        QTest::addColumn<SidebarItem>("section");
        QTest::addColumn<bool>("creating");
        QTest::addColumn<qint64>("selected"); // 0: none
        QTest::addColumn<QStringList>("popouts");
        QTest::addColumn<QStringList>("otherWindows");
        QTest::addColumn<DetailContent>("expected");
        const QStringList none;
        // Here post 7 is both selected and open in a pop-out, and the create form still wins; it
        // carries no id.
        QTest::newRow("create wins over selection and pop-out")
            << SidebarItem::Posts << true << qint64(7) << QStringList{"post:7"} << none
            << DetailContent{Kind::CreateForm, {}};
        QTest::newRow("selected item open in a pop-out")
            << SidebarItem::Posts << false << qint64(7) << QStringList{"post:7"} << none
            << DetailContent{Kind::PopoutNotice, 7};
        // Open items are named "type:id". Episode 7 in a pop-out therefore does not block post 7,
        // although the ids are equal.
        QTest::newRow("keys are per type")
            << SidebarItem::Posts << false << qint64(7) << QStringList{"podcastEpisode:7"} << none
            << DetailContent{Kind::EditForm, 7};
        QTest::newRow("episode key")
            << SidebarItem::PodcastEpisodes << false << qint64(7) << QStringList{"podcastEpisode:7"} << none
            << DetailContent{Kind::PopoutNotice, 7};
        QTest::newRow("variant key")
            << SidebarItem::ProductVariants << false << qint64(2) << QStringList{"productVariant:2"} << none
            << DetailContent{Kind::PopoutNotice, 2};
        QTest::newRow("edit form") << SidebarItem::Tags << false << qint64(3) << none << none
                                   << DetailContent{Kind::EditForm, 3};
        QTest::newRow("nothing selected") << SidebarItem::Events << false << qint64(0) << none << none
                                          << DetailContent{Kind::EmptyState, {}};
        // The set does hold "user:4", the very item selected, and the edit form is expected all
        // the same: for users a pop-out entry does not count.
        QTest::newRow("users never show the notice")
            << SidebarItem::Users << false << qint64(4) << QStringList{"user:4", "post:4"} << none
            << DetailContent{Kind::EditForm, 4};
        QTest::newRow("orders show the detail")
            << SidebarItem::Orders << false << qint64(4) << QStringList{"order:4"} << none
            << DetailContent{Kind::EditForm, 4};
        QTest::newRow("open in another main window")
            << SidebarItem::Posts << false << qint64(7) << none << QStringList{"post:7"}
            << DetailContent{Kind::OtherWindowNotice, 7};
        // Tag 3 is in both sets, and the pop-out notice is the one expected.
        QTest::newRow("a pop-out window wins over another main window")
            << SidebarItem::Tags << false << qint64(3) << QStringList{"tag:3"} << QStringList{"tag:3"}
            << DetailContent{Kind::PopoutNotice, 3};
        QTest::newRow("another main window's keys are per type too")
            << SidebarItem::Posts << false << qint64(7) << none << QStringList{"user:7", "event:7"}
            << DetailContent{Kind::EditForm, 7};
        QTest::newRow("create wins over another main window")
            << SidebarItem::Events << true << qint64(7) << none << QStringList{"event:7"}
            << DetailContent{Kind::CreateForm, {}};
        // Unlike a pop-out entry, one from another main window does count for users and brings up
        // the notice.
        QTest::newRow("a user open in another main window")
            << SidebarItem::Users << false << qint64(4) << none << QStringList{"user:4"}
            << DetailContent{Kind::OtherWindowNotice, 4};
        // Orders ignore both sets: this row and the pop-out row above expect the same EditForm
        // content for order 4.
        QTest::newRow("orders only show: any window may")
            << SidebarItem::Orders << false << qint64(4) << none << QStringList{"order:4"}
            << DetailContent{Kind::EditForm, 4};
        QTest::newRow("media has no detail column") << SidebarItem::Media << false << qint64(0) << none << none
                                                    << DetailContent{Kind::Nothing, {}};
    }

    void detailPrecedence()
    {
        QFETCH(SidebarItem, section);
        QFETCH(bool, creating);
        QFETCH(qint64, selected);
        QFETCH(QStringList, popouts);
        QFETCH(QStringList, otherWindows);
        QFETCH(DetailContent, expected);
        // The table stores "none" as 0, while decide() takes an optional, so 0 becomes nullopt and
        // 7 becomes an id.
        const std::optional<qint64> selectedId = selected ? std::optional<qint64>(selected) : std::nullopt;
        const QSet<QString> open(popouts.begin(), popouts.end());
        const QSet<QString> elsewhere(otherWindows.begin(), otherWindows.end());
        QCOMPARE(DetailContent::decide(&HomeSections::section(section), creating, selectedId, open, elsewhere),
                 expected);
        // Repeated for every row: without a section the answer is Nothing, even when creating is
        // true or an item is selected. The extra parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        QCOMPARE(DetailContent::decide(nullptr, creating, selectedId, open, elsewhere),
                 (DetailContent{Kind::Nothing, {}}));
    }

    void accountMenuItems_data()
    {
        QTest::addColumn<int>("websites");
        QTest::addColumn<QStringList>("items");
        // With one website there is nothing to switch to, so the entry goes together with its
        // separator and no two separators end up side by side. From two on the menu stays the
        // same, whatever the count.
        QTest::newRow("one website") << 1 << QStringList{"Edit Profile", "-", "Sign Out"};
        QTest::newRow("two websites") << 2 << QStringList{"Edit Profile", "-", "Switch Website", "-", "Sign Out"};
        QTest::newRow("five websites") << 5 << QStringList{"Edit Profile", "-", "Switch Website", "-", "Sign Out"};
    }

    void accountMenuItems()
    {
        QFETCH(int, websites);
        QFETCH(QStringList, items);
        // The button takes a function that returns the count, not the number itself; this one
        // gives back the row's value.
        AccountMenuButton button([websites] { return qsizetype(websites); });
        QStringList shown;
        // Separators are written as "-", so one list comparison checks the entries, their order
        // and the grouping.
        for (QAction *action : button.menu()->actions())
            shown.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(shown, items);
    }
};

QTEST_MAIN(TestHomeSections)
#include "tst_homesections.moc"
