/*
 * Drives a form's header bar, save button and save toast as real widgets and reads back their
 * looks, geometry and timing. Each test makes a SaveState before the widgets that use it, so the
 * state outlives them, then flips its saving and succeeded flags and checks how the widgets
 * respond. Functions ending in _data fill a table, and the test of the same name runs once per
 * row. Effects that need the event loop are awaited with the QTRY macros, while a plain check
 * right after a change demands the effect at once.
 */
#include "components/widgets/ElidedLabel.h"
#include "components/form/FormHeaderBar.h"
#include "components/form/FormHeaderBarModifier.h"
#include "components/form/SaveButton.h"
#include "components/form/SaveState.h"
#include "components/widgets/ToastView.h"
#include "platform/Theme.h"
#include "support/DarkPalette.h"
#include "support/KeyboardRing.h"
#include "support/ScreenPictures.h"
#include "support/TestMain.h"
#include "support/TestPalettes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVariantAnimation>
#include <QVBoxLayout>

// Catches "open in browser" requests so tests never launch one.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name "open" passed to setUrlHandler, so it must stay an
    // invokable slot taking one QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TestFormHeaderBar : public QObject
{
    Q_OBJECT

    // Fills `form` as a post's form, shows it and reports a save: returns once
    // the toast has slid out to its place below the header.
    static void showWithTheToast(FormHeaderBarModifier &form, SaveState &state)
    {
        form.headerBar()->setIcon(QStringLiteral("doc.text"), Theme::blue());
        form.headerBar()->setTitle(QStringLiteral("Spring opening hours"));
        form.headerBar()->setSubtitle(QStringLiteral("Post · draft"));
        form.headerBar()->setSaveLabel(QStringLiteral("Save"));
        form.headerBar()->setViewOnWebsiteURL(QUrl(QStringLiteral("https://example.com/blog/spring")));
        form.setContent(new QTextEdit(QStringLiteral("Content of the form")));
        form.resize(720, 360);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The flag is raised once the form exists and is on screen, because the toast answers to
        // the change; a flag set before the form was built shows none.
        state.setSaveSucceeded(true);
        // Polls until the slide ends at y 80. A failed check here returns from this helper alone,
        // so a caller with more to do must ask QTest::currentTestFailed().
        QTRY_COMPARE(form.toast()->y(), 80);
    }

private slots:
    void saveButtonLooks_data()
    {
        QTest::addColumn<bool>("saveDisabled");
        QTest::addColumn<bool>("isSaving");
        QTest::addColumn<bool>("saveSucceeded");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("green");
        // In each row the first three values are the inputs and the last three the expected look.
        // This is the one row that expects an enabled button.
        QTest::newRow("ready") << false << false << false << true << true << false;
        QTest::newRow("refused") << true << false << false << false << false << false;
        QTest::newRow("saving") << false << true << false << true << false << false;
        // A running save outranks the refusal: the button stays prominent although saveDisabled is
        // set, unlike in the idle "refused" row.
        QTest::newRow("refused while saving") << true << true << false << true << false << false;
        QTest::newRow("succeeded") << false << false << true << true << false << true;
        QTest::newRow("refused after success") << true << false << true << true << false << true;
        // Success outranks saving too, so the button is green even while isSaving is still true.
        QTest::newRow("succeeded while saving") << false << true << true << true << false << true;
    }

    void saveButtonLooks()
    {
        QFETCH(bool, saveDisabled);
        QFETCH(bool, isSaving);
        QFETCH(bool, saveSucceeded);
        SaveState state;
        SaveButton button(&state);
        button.setLabel(QStringLiteral("Save"));
        button.setSaveDisabled(saveDisabled);
        // The flags change after the button was built, so the button has to follow the state's
        // changes and not just read it once at construction.
        state.setSaving(isSaving);
        state.setSaveSucceeded(saveSucceeded);
        QTEST(button.isProminent(), "prominent");
        QTEST(button.isEnabled(), "enabled");
        // Checked in both directions: a row that does not expect green fails if the tint equals
        // the success colour.
        QTEST(button.tint() == Theme::success(), "green");
        QCOMPARE(button.text(), QStringLiteral("Save"));
    }

    void saveButtonKeepsItsWidthAcrossStates()
    {
        SaveState state;
        SaveButton button(&state);
        button.setLabel(QStringLiteral("Create"));
        // The idle width is the reference. A button that grew or shrank with its state would shift
        // its neighbours in the header row each time a save starts or ends.
        const int idle = button.sizeHint().width();
        state.setSaving(true);
        QCOMPARE(button.sizeHint().width(), idle);
        state.setSaving(false);
        state.setSaveSucceeded(true);
        QCOMPARE(button.sizeHint().width(), idle);
    }

    void theKeyboardShowsOnSaveAndCreate_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("label");
        // Crosses every palette with both labels, and the row name joins the two so that a failure
        // tells which pair broke.
        for (const auto &[name, palette] : TestPalettes::all()) {
            for (const QString label : {QStringLiteral("Save"), QStringLiteral("Create")})
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(label)) << palette << label;
        }
    }

    // The filled button shows plainly that it has the keyboard, in every
    // palette, and keeps its size doing so.
    void theKeyboardShowsOnSaveAndCreate()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, label);
        const QPalette before = QApplication::palette();
        // The guard also runs when a QVERIFY below returns early, so a failing row cannot leave
        // its palette to the tests after it.
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        SaveState state;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *header = new FormHeaderBar(&state, &window);
        header->setTitle(QStringLiteral("Spring opening hours"));
        header->setSaveLabel(label);
        auto *field = new QLineEdit(&window);
        layout->addWidget(header);
        layout->addWidget(field);
        window.resize(640, 200);
        window.show();
        window.activateWindow();
        // A widget gets keyboard focus only in the active window, so being exposed would not be
        // enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *save = header->findChild<SaveButton *>(QStringLiteral("saveButton"));
        QVERIFY(save->isEnabled() && save->isProminent());
        const QSize size = save->size();
        const qreal mark = keyboardMarkContrast(save, field);
        // Prints the measured contrast when it falls below 3, since the bare condition would not
        // tell by how much.
        QVERIFY2(mark >= 3, qPrintable(QString::number(mark)));
        QCOMPARE(save->size(), size);
        // Equality with the hint as well shows that the layout gave the button exactly the size it
        // asks for, with no change hidden by spare room.
        QCOMPARE(save->sizeHint(), size);
    }

    // Each change of the flags cross-fades the icon over 0.2 seconds, easing in
    // and out: right after the change the old icon still shows, half-way both
    // show, at the end only the new one.
    void saveButtonCrossFadesItsIcon_data()
    {
        QTest::addColumn<bool>("savingBefore");
        QTest::addColumn<bool>("succeededBefore");
        QTest::addColumn<bool>("savingAfter");
        QTest::addColumn<bool>("succeededAfter");
        QTest::newRow("a save starts") << false << false << true << false;
        QTest::newRow("the save succeeds") << true << false << false << true;
        QTest::newRow("the success look ends") << false << true << false << false;
        QTest::newRow("a save fails") << true << false << false << false;
    }

    void saveButtonCrossFadesItsIcon()
    {
        QFETCH(bool, savingBefore);
        QFETCH(bool, succeededBefore);
        QFETCH(bool, savingAfter);
        QFETCH(bool, succeededAfter);
        // Renders the icon as the button would show it, greyed when disabled, at a fixed pixel
        // ratio and in one image format, so that two results can be compared pixel by pixel.
        const auto shownIcon = [](SaveButton &button) {
            return button.icon()
                .pixmap(button.iconSize(), 1.0, button.isEnabled() ? QIcon::Normal : QIcon::Disabled)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The icons at rest, from buttons made in each state.
        SaveState beforeState;
        beforeState.setSaving(savingBefore);
        beforeState.setSaveSucceeded(succeededBefore);
        // Built after the flags are set, so its icon is already the resting one and no fade is
        // involved.
        SaveButton restingBefore(&beforeState);
        SaveState afterState;
        afterState.setSaving(savingAfter);
        afterState.setSaveSucceeded(succeededAfter);
        SaveButton restingAfter(&afterState);
        const QImage oldIcon = shownIcon(restingBefore);
        const QImage newIcon = shownIcon(restingAfter);
        // Without a difference between the two icons the comparisons below would prove nothing.
        QVERIFY(oldIcon != newIcon);

        SaveState state;
        state.setSaving(savingBefore);
        state.setSaveSucceeded(succeededBefore);
        SaveButton button(&state);
        QCOMPARE(shownIcon(button), oldIcon);
        state.setSaving(savingAfter);
        // The two setters pass through a state in between: in "the save succeeds", saving goes
        // true to false first, which looks idle, and then succeeded goes to true. The fade must
        // still start from the original icon and not from the idle one.
        state.setSaveSucceeded(succeededAfter);
        QVariantAnimation *swap = button.iconSwap();
        QCOMPARE(swap->state(), QAbstractAnimation::Running);
        QCOMPARE(swap->duration(), 200);
        // A linear curve would give 0.25 here and 0.75 below, so the limits of 0.2 and 0.8 demand
        // a slow start and a slow end.
        QVERIFY(swap->easingCurve().valueForProgress(0.25) < 0.2);
        QVERIFY(swap->easingCurve().valueForProgress(0.75) > 0.8);
        // No event loop has run since the change, so the animation is still at its very start.
        QCOMPARE(shownIcon(button), oldIcon);
        // Moves the animation by hand to 100 of its 200 ms, which avoids sleeping and makes the
        // half-way picture independent of the machine's speed.
        swap->setCurrentTime(100);
        const QImage halfWay = shownIcon(button);
        QVERIFY(halfWay != oldIcon);
        QVERIFY(halfWay != newIcon);
        swap->setCurrentTime(200);
        // Reaching the full duration stops the animation by itself.
        QCOMPARE(swap->state(), QAbstractAnimation::Stopped);
        QCOMPARE(shownIcon(button), newIcon);
    }

    void saveButtonFollowsTheAccentColour()
    {
        SaveState state;
        QWidget form;
        auto *button = new SaveButton(&state, &form);
        const QPalette original = QApplication::palette();
        QPalette changed = original;
        // The three bytes 0x12, 0x34 and 0x56 read as #123456 in the style sheet, a colour easy to
        // search for there.
        changed.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
        QApplication::setPalette(changed);
        QCOMPARE(button->tint(), QColor(0x12, 0x34, 0x56));
        QVERIFY(button->styleSheet().contains(QStringLiteral("#123456")));
        // Putting the palette back doubles as the second half of the test: the style sheet must be
        // rebuilt again and must not keep the old colour.
        QApplication::setPalette(original);
        QVERIFY(!button->styleSheet().contains(QStringLiteral("#123456")));
    }

    void pressingSaveStartsTheActionAfterThePressReturns()
    {
        SaveState state;
        FormHeaderBar bar(&state);
        int runs = 0;
        bar.setSaveAction([&]() -> QCoro::Task<void> {
            ++runs;
            co_return;
        });
        QTest::mouseClick(bar.saveButton(), Qt::LeftButton);
        // mouseClick delivers press and release before it returns, so a count of 0 shows that the
        // action was not run inside the click. The next line lets the event loop run and expects
        // it exactly once.
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        // The button never changes the form's flags itself.
        QVERIFY(!state.isSaving());
        QVERIFY(!state.saveSucceeded());
    }

    void websiteButtonOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QUrl() << false;
        QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/blog/hello")) << true;
        QTest::newRow("http") << QUrl(QStringLiteral("http://example.com/")) << true;
        QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/passwd")) << false;
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)")) << false;
    }

    void websiteButtonOpensOnlyWebAddresses()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, shown);
        UrlCatcher catcher;
        // Both web schemes are routed to the catcher, so a click is recorded in its list and no
        // browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");

        SaveState state;
        FormHeaderBar bar(&state);
        // Fixes the width that the last geometry check relies on: in a bar 700 wide the save
        // button's right() is 700 - 16 - 1 = 683, as QRect::right() is the last pixel inside.
        bar.resize(700, bar.sizeHint().height());
        bar.setViewOnWebsiteURL(url);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        auto *button = bar.findChild<QPushButton *>(QStringLiteral("viewOnWebsiteButton"));
        QVERIFY(button);
        // isVisible() is false for any child of a hidden window, so this check means something
        // only because the bar was shown first.
        QCOMPARE(button->isVisible(), shown);
        QCOMPARE(button->toolTip(), QStringLiteral("View on website"));
        if (shown) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Comparing the whole list proves that one click opens one address, unchanged.
            QCOMPARE(catcher.opened, QList<QUrl>{url});
            QVERIFY(button->geometry().right() < bar.saveButton()->geometry().left());
        }
        // The save button always ends the row, inset 16 from the edge.
        QCOMPARE(bar.saveButton()->geometry().right(), bar.width() - 16 - 1);
        // The handlers belong to the process and point at a local object, so they are taken off
        // before it goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void longSubtitleIsCutWhileTheTitleWraps()
    {
        SaveState state;
        FormHeaderBar bar(&state);
        const QString longText = QStringLiteral("A rather long piece of text that goes on ").repeated(6);
        bar.setTitle(longText);
        bar.setSubtitle(longText);
        // heightForWidth() returns a negative number when a widget's height does not depend on its
        // width; 200 then stands in.
        bar.resize(500, bar.heightForWidth(500) > 0 ? bar.heightForWidth(500) : 200);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        auto *title = bar.findChild<QLabel *>(QStringLiteral("formHeaderTitle"));
        auto *subtitle = bar.findChild<ElidedLabel *>(QStringLiteral("formHeaderSubtitle"));
        // Higher than two lines of text means the title wrapped to at least a third; the wait
        // gives the layout time to settle.
        QTRY_VERIFY(title->height() > 2 * title->fontMetrics().height());
        // U+2026 is the ellipsis that marks the cut, and a height below two lines confirms that
        // the subtitle did not wrap.
        QVERIFY(subtitle->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(subtitle->height() < 2 * subtitle->fontMetrics().height());
    }

    void toastFollowsTheSuccessFlag()
    {
        SaveState state;
        FormHeaderBarModifier form(&state);
        form.setContent(new QTextEdit);
        form.resize(700, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.showToast());
        QVERIFY(!form.toast()->isVisible());

        QElapsedTimer clock;
        // Started just before the flag is raised, so the time measured below covers the toast's
        // whole life.
        clock.start();
        state.setSaveSucceeded(true);
        QVERIFY(form.showToast());
        QVERIFY(form.toast()->isVisible());
        QCOMPARE(form.toast()->message(), QStringLiteral("Saved successfully"));
        QCOMPARE(form.toast()->iconName(), QStringLiteral("checkmark.circle.fill"));
        QVERIFY(!form.headerBar()->saveButton()->isEnabled());

        // The form clearing the flag early ends the success look at once, not the toast.
        state.setSaveSucceeded(false);
        QVERIFY(form.headerBar()->saveButton()->isEnabled());
        QVERIFY(form.showToast());
        // Shown 80 below the top edge once it has slid in.
        QTRY_COMPARE(form.toast()->y(), 80);

        // The 4000 ms is only an upper limit for the wait. The line after it sets the lower one: a
        // toast that left before toastDurationMs would fail there.
        QTRY_VERIFY_WITH_TIMEOUT(!form.showToast(), 4000);
        QVERIFY(clock.elapsed() >= FormHeaderBarModifier::toastDurationMs);
        // Waited for separately, since the widget may stay visible for a while after showToast()
        // has turned false.
        QTRY_VERIFY(!form.toast()->isVisible());
    }

    void successClearsTheFlagTwoSecondsLater()
    {
        SaveState state;
        // The form is never shown here, so clearing the flag must not depend on a visible window.
        FormHeaderBarModifier form(&state);
        state.setSaveSucceeded(true);
        QTRY_VERIFY_WITH_TIMEOUT(!state.saveSucceeded(), 4000);
        // Not awaited: by the time the flag is cleared the toast must already be over.
        QVERIFY(!form.showToast());
    }

    void aFlagAlreadySetWhenShownShowsNoToast()
    {
        SaveState state;
        // Raised before the form is built, so the form sees no change from false to true.
        state.setSaveSucceeded(true);
        FormHeaderBarModifier form(&state);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.showToast());
        QVERIFY(!form.toast()->isVisible());
    }

    void aClosedFormStillClearsTheFlagOnTime()
    {
        SaveState state;
        auto *form = new FormHeaderBarModifier(&state);
        state.setSaveSucceeded(true);
        // Deleted while the flag is still set. The flag must survive that and yet be cleared
        // later, so the clearing cannot hang on the form's lifetime.
        delete form;
        QVERIFY(state.saveSucceeded());
        QTRY_VERIFY_WITH_TIMEOUT(!state.saveSucceeded(), 4000);
    }

    void headerKeepsItsHeightAndTheContentTakesTheRest()
    {
        SaveState state;
        FormHeaderBarModifier form(&state);
        form.headerBar()->setTitle(QStringLiteral("A title long enough to need a second line in a narrow form ").repeated(3));
        auto *content = new QTextEdit;
        form.setContent(content);
        form.resize(480, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        auto *title = form.findChild<QLabel *>(QStringLiteral("formHeaderTitle"));
        // The title must get at least the height its wrapped text needs at the width it was given,
        // or its last line would be cut off.
        QTRY_VERIFY(title->height() >= title->heightForWidth(title->width()));
        QCOMPARE(form.headerBar()->y(), 0);
        // QRect::bottom() is the last row inside, so + 1 is the first row below the header.
        // Likewise the content's bottom in a form 600 high is 599.
        QCOMPARE(content->y(), form.headerBar()->geometry().bottom() + 1);
        QCOMPARE(content->geometry().bottom(), form.height() - 1);

        // Replacing the content keeps it below the header.
        auto *replacement = new QTextEdit;
        form.setContent(replacement);
        // Awaited because the new content gets its place when the layout next runs.
        QTRY_COMPARE(replacement->y(), form.headerBar()->geometry().bottom() + 1);
        QCOMPARE(replacement->geometry().bottom(), form.height() - 1);
    }

    void toastSlidesOutBelowTheHeader()
    {
        SaveState state;
        FormHeaderBarModifier form(&state);
        showWithTheToast(form, state);
    }

    void picturesOfTheHeaderWithItsToast_data()
    {
        addPaletteRows();
    }

    // A form's header bar with the save toast slid out beneath it.
    void picturesOfTheHeaderWithItsToast()
    {
        QFETCH(bool, dark);
        // A named local, so that it lasts until the picture has been saved.
        const PaletteScope palette(dark);
        SaveState state;
        FormHeaderBarModifier form(&state);
        showWithTheToast(form, state);
        // Stops here if the helper failed, so that no picture is saved of a form whose toast is
        // not in place.
        if (QTest::currentTestFailed())
            return;
        // The palette is part of the file name, so the two pictures do not overwrite each other.
        QVERIFY(ScreenPictures::save(form, QStringLiteral("form-header-bar-%1.png").arg(dark ? "dark" : "light")));
    }
};

LARKSPINDLE_TEST_MAIN(TestFormHeaderBar)
#include "tst_formheaderbar.moc"
