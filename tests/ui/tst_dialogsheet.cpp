/*
 * Drives a modal sheet through its public calls and checks what the user would see: which buttons
 * show, where Tab goes, how the body scrolls and how large the sheet opens. The tests reach the
 * sheet's inner widgets by object name, so renaming one of those breaks them. Most of them show
 * the sheet and wait for its window first, because visibility, focus and scroll ranges are settled
 * only then. The last test goes through SheetPresentationModifier, which sets modality and size
 * limits from the parent window before the sheet is shown.
 */
#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The tests use the result without a null check, so the sheet must own all three buttons from the
// start and hide the unused ones rather than leave them out.
QPushButton *button(DialogSheet &sheet, const char *name)
{
    return sheet.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestDialogSheet : public QObject
{
    Q_OBJECT
private slots:
    void buttonsAppearOnlyWithTheirActions_data()
    {
        QTest::addColumn<bool>("cancelLabel");
        QTest::addColumn<bool>("cancelAction");
        QTest::addColumn<bool>("confirmAction");
        QTest::addColumn<bool>("primaryAction");
        QTest::newRow("all") << true << true << true << true;
        // Cancel needs both its label and its action: this row has the label alone and the next
        // the action alone, and the button stays hidden in both.
        QTest::newRow("cancel label only") << true << false << true << false;
        QTest::newRow("cancel action only") << false << true << false << true;
        QTest::newRow("none") << false << false << false << false;
    }

    void buttonsAppearOnlyWithTheirActions()
    {
        QFETCH(bool, cancelLabel);
        QFETCH(bool, cancelAction);
        QFETCH(bool, confirmAction);
        QFETCH(bool, primaryAction);
        DialogSheet sheet(QStringLiteral("Select Media"), new QLabel(QStringLiteral("Body")));
        QStringList ran;
        // A missing label is passed as nullopt and a missing action as an empty function, so both
        // are given explicitly even in the row that sets nothing.
        sheet.setCancel(cancelLabel ? std::optional<QString>(QStringLiteral("Cancel")) : std::nullopt,
                        cancelAction ? DialogSheet::Action([&] { ran << QStringLiteral("cancel"); })
                                     : DialogSheet::Action());
        sheet.setConfirm(QStringLiteral("Select"),
                         confirmAction ? DialogSheet::Action([&] { ran << QStringLiteral("confirm"); })
                                       : DialogSheet::Action());
        if (primaryAction)
            sheet.setPrimaryAction(QStringLiteral("plus"), [&] { ran << QStringLiteral("primary"); });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        QCOMPARE(button(sheet, "sheetCancelButton")->isVisible(), cancelLabel && cancelAction);
        QCOMPARE(button(sheet, "sheetConfirmButton")->isVisible(), confirmAction);
        QCOMPARE(button(sheet, "sheetPrimaryButton")->isVisible(), primaryAction);
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Select Media"));

        QStringList expected;
        // Visibility is asked again before each click, so in the row with all actions a sheet that
        // closed itself on Cancel would leave out the other two. Running an action must therefore
        // leave the sheet open. The names stand in the same order as the entries added to the
        // expected list below.
        for (const char *name : {"sheetCancelButton", "sheetPrimaryButton", "sheetConfirmButton"}) {
            if (button(sheet, name)->isVisible())
                QTest::mouseClick(button(sheet, name), Qt::LeftButton);
        }
        if (cancelLabel && cancelAction)
            expected << QStringLiteral("cancel");
        if (primaryAction)
            expected << QStringLiteral("primary");
        if (confirmAction)
            expected << QStringLiteral("confirm");
        QCOMPARE(ran, expected);
    }

    void loadingTakesAllInputAndShowsASpinner()
    {
        auto *body = new QPushButton(QStringLiteral("Item"));
        DialogSheet sheet(QStringLiteral("Select Images"), body);
        int confirms = 0;
        int cancels = 0;
        sheet.setCancel(QStringLiteral("Cancel"), [&] { ++cancels; });
        sheet.setConfirm(QStringLiteral("Select"), [&] { ++confirms; });
        sheet.setPrimaryAction(QStringLiteral("plus"), [] {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(button(sheet, "sheetConfirmButton")->isEnabled());

        sheet.setLoading(true);
        // While loading, the spinner icon takes the place of the confirm text, which has to come
        // back afterwards.
        QVERIFY(button(sheet, "sheetConfirmButton")->text().isEmpty());
        QVERIFY(!button(sheet, "sheetConfirmButton")->icon().isNull());
        for (const char *name : {"sheetCancelButton", "sheetPrimaryButton", "sheetConfirmButton"})
            QVERIFY2(!button(sheet, name)->isEnabled(), name);
        QVERIFY(!body->isEnabled());
        // Escape must not get round the disabled cancel button: the action does not run and the
        // sheet stays open.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QCOMPARE(cancels, 0);
        QVERIFY(sheet.isVisible());

        sheet.setLoading(false);
        // Loading and the confirm lock are separate states: with loading over, the lock holds back
        // the confirm button alone, while Cancel and the body work again.
        sheet.setConfirmDisabled(true);
        QCOMPARE(button(sheet, "sheetConfirmButton")->text(), QStringLiteral("Select"));
        QVERIFY(!button(sheet, "sheetConfirmButton")->isEnabled());
        QVERIFY(button(sheet, "sheetCancelButton")->isEnabled());
        QVERIFY(body->isEnabled());
        // Escape acts as the cancel button.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(confirms, 0);
    }

    // Tab goes round the sheet's controls, each once, never to the page that
    // scrolls its body, whether the body is tall or short; a click on the
    // page still takes the keys that scroll it.
    void tabGoesRoundTheControlsNotTheBody_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("short body") << 1;
        QTest::newRow("tall body") << 200;
    }

    void tabGoesRoundTheControlsNotTheBody()
    {
        QFETCH(int, lines);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *first = new QLineEdit(content);
        first->setObjectName(QStringLiteral("first"));
        layout->addWidget(first);
        layout->addWidget(new QLabel(QStringLiteral("line\n").repeated(lines), content));
        auto *last = new QLineEdit(content);
        last->setObjectName(QStringLiteral("last"));
        layout->addWidget(last);
        DialogSheet sheet(QStringLiteral("Edit"), content);
        sheet.setCancel(QStringLiteral("Cancel"), [] {});
        sheet.setConfirm(QStringLiteral("Save"), [] {});
        sheet.resize(500, 400);
        sheet.show();
        sheet.activateWindow();
        // Qt reports a focus widget only within the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto *scroll = sheet.findChild<QScrollArea *>(QStringLiteral("sheetBody"));
        QVERIFY(scroll->focusPolicy() & Qt::ClickFocus);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            first->setFocus(Qt::TabFocusReason);
            QStringList reached;
            // The first field already has focus at the start, so the empty list lets the first
            // press through; after that the loop ends on returning to it. The limit of 12 stops a
            // round that never comes back.
            for (int presses = 0; presses < 12 && (reached.isEmpty() || QApplication::focusWidget() != first);
                 ++presses) {
                QTest::keyClick(QApplication::focusWidget(), key,
                                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                // Losing focus altogether is recorded as a stop of its own, so it shows up in the
                // joined list instead of crashing on a null widget.
                reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                        : QStringLiteral("nothing"));
            }
            const QString round = reached.join(QStringLiteral(" > "));
            QCOMPARE(reached.last(), QStringLiteral("first"));
            QVERIFY2(!reached.contains(QStringLiteral("sheetBody")), qPrintable(round));
            // The four stops are the last field, Cancel, Save and the first field again. No
            // primary action is set, so its button is not among them. Going backwards passes the
            // same number of stops.
            QCOMPARE(reached.size(), 4);
        }
    }

    void tallBodyScrollsShortBodyStaysAtTheTop()
    {
        auto *tall = new QLabel(QStringLiteral("line\n").repeated(200));
        DialogSheet tallSheet(QStringLiteral("Tall"), tall);
        tallSheet.resize(500, 400);
        tallSheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tallSheet));
        auto *scroll = tallSheet.findChild<QScrollArea *>(QStringLiteral("sheetBody"));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

        auto *shortBody = new QLabel(QStringLiteral("One line"));
        DialogSheet shortSheet(QStringLiteral("Short"), shortBody);
        shortSheet.resize(500, 400);
        shortSheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortSheet));
        QCOMPARE(shortSheet.findChild<QScrollArea *>(QStringLiteral("sheetBody"))->verticalScrollBar()->maximum(), 0);
        // The position is measured from the top of the sheet, header included. A body centred in
        // the 400 high sheet would start well below 120.
        QVERIFY(shortBody->mapTo(&shortSheet, QPoint(0, 0)).y() < 120);
    }

    // A grid scrolls itself: it fills the body however short its content, and
    // the body does not scroll around it.
    void contentThatScrollsItselfFillsTheBody()
    {
        auto *list = new QListWidget;
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("Item %1").arg(i));
        // The low minimum keeps the list from filling the body merely because it cannot be
        // smaller; its height has to come from the sheet's layout.
        list->setMinimumHeight(50);
        DialogSheet sheet(QStringLiteral("Grid"), list);
        sheet.setContentScrollsItself(true);
        sheet.resize(500, 400);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *body = sheet.findChild<QScrollArea *>(QStringLiteral("sheetBody"));
        // Layout settles through events, hence the retry. With a viewport 300 high, for example,
        // the list must be taller than 300 - 32 - 4 = 264.
        QTRY_VERIFY(list->height() > body->viewport()->height() - 2 * 16 - 4);
        QCOMPARE(body->verticalScrollBar()->maximum(), 0);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
    }

    void presentationIsWindowModalAndSizedFromTheParent_data()
    {
        QTest::addColumn<bool>("medium");
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QSize>("opened");
        QTest::addColumn<int>("shortest");
        // The parent less 40 on each side, opening at that full height.
        QTest::newRow("large only") << false << QSize(1200, 800) << QSize(1120, 720) << 720;
        // Half of 720 is 360, and half of 1120 in the next row is 560: the medium size sets the
        // shortest height, not the opening one.
        QTest::newRow("medium and large") << true << QSize(1200, 800) << QSize(1120, 720) << 360;
        QTest::newRow("medium, tall window") << true << QSize(1600, 1200) << QSize(1520, 1120) << 560;
        // A small window still gets a sheet its content fits in.
        QTest::newRow("small window") << true << QSize(560, 420) << QSize(520, 480) << 360;
        // The parent less 80 would be 480 by 340, so both small rows open at the larger 520 by 480
        // instead. Half of 480 is 240, yet the shortest height with medium allowed is 360. Without
        // medium it equals the opening height, so the height cannot change.
        QTest::newRow("small window, large only") << false << QSize(560, 420) << QSize(520, 480) << 480;
    }

    void presentationIsWindowModalAndSizedFromTheParent()
    {
        QFETCH(bool, medium);
        QFETCH(QSize, parent);
        QFETCH(QSize, opened);
        QFETCH(int, shortest);
        QMainWindow window;
        // The expected sizes are worked out from the parent, so the minimum keeps the window from
        // ending up smaller than the row asks for.
        window.setMinimumSize(parent);
        window.resize(parent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *sheet = new DialogSheet(QStringLiteral("Sheet"), new QLabel(QStringLiteral("Body")), &window);
        // The sheet deletes itself once closed, so the pointer must not be used after dismiss().
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QList<SheetDetent> detents{SheetDetent::Large};
        if (medium)
            detents.prepend(SheetDetent::Medium);
        // This comes before show(), since Qt does not apply a changed modality to a window that is
        // already visible.
        SheetPresentationModifier::apply(sheet, detents);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));

        QCOMPARE(window.size(), parent);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(sheet->isWindow());
        QCOMPARE(sheet->size(), opened);
        QCOMPARE(sheet->maximumHeight(), opened.height());
        // Only a sheet that allows the medium size can be made half as tall.
        QCOMPARE(sheet->minimumHeight(), shortest);
        sheet->dismiss();
        // Deletion on close is put off to the event loop, so the test waits until the window has
        // no sheet among its children.
        QTRY_VERIFY(window.findChildren<DialogSheet *>().isEmpty());
    }
};

QTEST_MAIN(TestDialogSheet)
#include "tst_dialogsheet.moc"
