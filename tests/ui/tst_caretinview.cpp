#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/EditorPageTest.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWindow>
#include <QtMath>

#include <memory>
#include <optional>

using EditorPageTest::evaluate;
using EditorPageTest::shortParagraphs;
using EditorPageTest::startTimeoutMs;
using EditorPageTest::timeoutMs;
using EditorPageTest::waitUntil;
using EditorPageTest::webView;
using Tab = MarkdownEditorField::EditorTab;

namespace {

// Where the caret stands: in the form's view, in its text (from the text's
// top, whatever scrolls it), the paragraph it is in, and whether it ends a
// selection; and how many characters of its paragraph's text come before it.
struct Caret
{
    QRect inView;
    double inText = 0;
    int paragraph = -1;
    bool selects = false;
    int column = -1;
};

// A post's form as the application shows one: a title above the body, more
// of the form below it, about 500 points high.
struct Form
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    MarkdownEditorField *field = new MarkdownEditorField(QStringLiteral("Body"));
    QWidget *below = nullptr;
    QWidget *input = nullptr;
    // The rich editor's caret reports as the form gets them: how many, and the last.
    int reports = 0;
    QRect lastReport;

    // Counts the reports of the rich editor's page from now on.
    void watchReports()
    {
        QObject::connect(webView(*field), &TipTapWebView::caretMoved, area.get(), [this](const QRect &caret) {
            ++reports;
            lastReport = caret;
        });
    }

    // Whether the form has been told where the rich editor's caret stands
    // now: its page's last report names the place the editor gives the caret
    // (nothing to tell in the source editor). A move or a scroll the page has
    // still to tell of puts the caret elsewhere than the last report.
    bool caretTold() const
    {
        if (field->selectedTab() == Tab::Source)
            return true;
        const QVariantList at = evaluate(webView(*field)->page(), QStringLiteral(R"JS((() => {
            const view = document.querySelector('.ProseMirror').editor.view;
            const rect = view.coordsAtPos(view.state.selection.head);
            return [rect.left, rect.top, rect.bottom];
        })())JS")).toList();
        if (at.size() != 3)
            return false;
        // As the view reads a report: the page's pixels are the view's points.
        const QRect told(QPoint(qFloor(at.at(0).toDouble()), qFloor(at.at(1).toDouble())),
                         QPoint(qCeil(at.at(0).toDouble()), qCeil(at.at(2).toDouble())));
        return reports > 0 && lastReport == told;
    }

    // Waits until the page has reported its caret more than `reportsBefore`
    // times and told where it stands now.
    bool caretToldAfter(int reportsBefore) const
    {
        return waitUntil([this, reportsBefore] {
            return field->selectedTab() == Tab::Source || (reports > reportsBefore && caretTold());
        }, timeoutMs);
    }
    bool waitForCaretTold() const { return caretToldAfter(0); }

    QScrollBar *bar() const { return area->verticalScrollBar(); }
    int viewHeight() const { return area->viewport()->height(); }
    QTextEdit *source() const { return field->findChild<QTextEdit *>(QStringLiteral("markdownSourceEditor")); }

    std::optional<Caret> caret() const
    {
        if (field->selectedTab() == Tab::Source) {
            QTextEdit *editor = source();
            const QRect rect = editor->cursorRect();
            return Caret{QRect(editor->viewport()->mapTo(area->viewport(), rect.topLeft()), rect.size()),
                         double(rect.top()), editor->textCursor().blockNumber() / 2,
                         editor->textCursor().hasSelection(), editor->textCursor().positionInBlock()};
        }
        TipTapWebView *view = webView(*field);
        const QVariantList at = evaluate(view->page(), QStringLiteral(R"JS((() => {
            const s = getSelection();
            if (!s.focusNode) return null;
            const r = document.createRange();
            r.setStart(s.focusNode, s.focusOffset);
            const node = s.focusNode.nodeType === 1 ? s.focusNode : s.focusNode.parentElement;
            const rect = r.getClientRects()[0] || node.getBoundingClientRect();
            const block = node.closest('.ProseMirror > *');
            const index = block ? Array.prototype.indexOf.call(block.parentElement.children, block) : -1;
            let column = -1;
            if (block) {
                const before = document.createRange();
                before.setStart(block, 0);
                before.setEnd(s.focusNode, s.focusOffset);
                column = before.toString().length;
            }
            return [rect.top, rect.bottom, scrollY, index, !s.isCollapsed, column];
        })())JS")).toList();
        if (at.size() != 6)
            return std::nullopt;
        // The page's pixels are the view's points.
        const QPoint top = view->mapTo(area->viewport(), QPoint(0, qFloor(at.at(0).toDouble())));
        return Caret{QRect(top, QSize(1, qCeil(at.at(1).toDouble() - at.at(0).toDouble()))),
                     at.at(0).toDouble() + at.at(2).toDouble(), at.at(3).toInt(), at.at(4).toBool(), at.at(5).toInt()};
    }

    bool caretInView() const
    {
        const std::optional<Caret> at = caret();
        return at && at->inView.top() >= 0 && at->inView.bottom() <= viewHeight();
    }

    // Whether the caret's line stands clear of the view's edges by the room
    // kept there (12 points), give or take the rounding of the page's pixels.
    bool caretClearOfEdges() const
    {
        constexpr int room = 12;
        const std::optional<Caret> at = caret();
        return at && at->inView.top() >= room - 2 && at->inView.bottom() < viewHeight() - room + 2;
    }

    // The editor shown: the rich editor's view or the source editor.
    QWidget *editor() const
    {
        return field->selectedTab() == Tab::Source ? static_cast<QWidget *>(source()) : webView(*field);
    }

    // Where the editor stands in the form's view.
    QRect editorInView() const
    {
        return QRect(editor()->mapTo(area->viewport(), QPoint(0, 0)), editor()->size());
    }

    // Where the line of `paragraph` (from the text's top) stands in the form's view.
    QRect lineInView(int paragraph) const
    {
        if (field->selectedTab() == Tab::Source) {
            QTextEdit *editor = source();
            QTextCursor at(editor->document()->findBlockByNumber(paragraph * 2));
            const QRect rect = editor->cursorRect(at);
            return QRect(editor->viewport()->mapTo(area->viewport(), rect.topLeft()), rect.size());
        }
        TipTapWebView *view = webView(*field);
        const QVariantList rect = evaluate(view->page(), QStringLiteral(R"JS((() => {
            const block = document.querySelector('.ProseMirror').children[%1];
            const r = document.createRange();
            r.selectNodeContents(block);
            const line = r.getClientRects()[0];
            return [line.left, line.top, line.width, line.height];
        })())JS").arg(paragraph)).toList();
        if (rect.size() != 4)
            return {};
        return QRect(view->mapTo(area->viewport(), QPoint(qFloor(rect.at(0).toDouble()), qFloor(rect.at(1).toDouble()))),
                     QSize(qCeil(rect.at(2).toDouble()), qCeil(rect.at(3).toDouble())));
    }

    // What the editor shown has selected.
    QString selectedText() const
    {
        if (field->selectedTab() == Tab::Source)
            return source()->textCursor().selectedText();
        return evaluate(webView(*field)->page(), QStringLiteral("getSelection().toString()")).toString();
    }

    // Whether the form has laid out the editor at its text's height.
    bool laidOut() const
    {
        const int wanted = field->selectedTab() == Tab::Source
                               ? qCeil(source()->document()->size().height())
                               : std::min(qCeil(field->webViewHeight()), field->maximumEditorHeight());
        QWidget *content = area->widget();
        return editor()->height() >= std::max(wanted, MarkdownEditorField::minimumEditorHeight)
               && below->y() >= editor()->mapTo(content, QPoint(0, editor()->height())).y()
               && content->height() > below->geometry().bottom();
    }

    // Sets the form's scroll bar to `value`, which it must reach.
    bool scrollTo(int value) const
    {
        bar()->setValue(value);
        return bar()->value() == value;
    }

    // Waits until the caret is in `paragraph` (any, for -1) and its line in the form's view.
    bool caretShownIn(int paragraph) const
    {
        return waitUntil([this, paragraph] {
            const std::optional<Caret> at = caret();
            return at && (paragraph < 0 || at->paragraph == paragraph);
        }, timeoutMs) && waitUntil([this] { return caretInView(); }, timeoutMs);
    }

    QString describe() const
    {
        const std::optional<Caret> at = caret();
        if (!at)
            return QStringLiteral("no caret");
        return QStringLiteral("caret in paragraph %1 at %2..%3 of a view %4 high, the form at %5 of %6")
            .arg(at->paragraph)
            .arg(at->inView.top())
            .arg(at->inView.bottom())
            .arg(viewHeight())
            .arg(bar()->value())
            .arg(bar()->maximum());
    }
};

// Lets the event loop run for `ms` milliseconds: the user's pace, as a
// pointer held still.
void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Lets the event loop run the calls queued so far and those they queue in
// turn: the form follows a caret report, or a change of its own size, a turn
// or two after it came.
void letQueuedCallsRun()
{
    for (int turn = 0; turn < 3; ++turn) {
        bool ran = false;
        QTimer::singleShot(0, qApp, [&ran] { ran = true; });
        waitUntil([&ran] { return ran; }, timeoutMs);
    }
}

// The form follows a caret that moved under the mouse once the mouse has
// settled: no button held, and none let go of within a double click's time.
// Started right after a release, this waits that time on a timer of the same
// event loop as the form's, which fires after the form's own: by its end, the
// form has begun to follow, if it follows at all.
class MouseSettling
{
public:
    MouseSettling()
    {
        m_timer.setSingleShot(true);
        m_timer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    bool wait() { return waitUntil([this] { return !m_timer.isActive(); }, timeoutMs); }

private:
    QTimer m_timer;
};

// The form with `text` in its body, in `tab`'s editor, which has the
// keyboard with the caret on the text's first line; the form at its top.
std::unique_ptr<Form> makeForm(const QString &text, Tab tab)
{
    auto form = std::make_unique<Form>();
    form->area->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLineEdit(QStringLiteral("Title")));
    layout->addWidget(form->field);
    form->below = new QWidget;
    form->below->setFixedHeight(600);
    // A field of the form's below the body.
    new QLineEdit(QStringLiteral("Below"), form->below);
    layout->addWidget(form->below);
    form->area->setWidget(content);
    form->area->resize(640, 500);
    form->field->setText(text);
    form->area->show();
    form->area->activateWindow();
    if (!QTest::qWaitForWindowActive(form->area.get()))
        return nullptr;
    if (tab == Tab::Source) {
        form->field->setSelectedTab(Tab::Source);
        if (!waitUntil([&form] { return form->source() && form->source()->isVisible(); }, startTimeoutMs))
            return nullptr;
        form->source()->setFocus();
        form->input = form->source();
    } else {
        form->input = EditorPageTest::focusAtEnd(*form->field, text);
        if (!form->input)
            return nullptr;
        form->watchReports();
        // The page's editor puts back a caret that moves to the text's start
        // right after it took the focus, unless asked to take it.
        evaluate(webView(*form->field)->page(), QStringLiteral("editorBridge.takeFocus()"));
    }
    QTest::keyClick(form->input, Qt::Key_Home, Qt::ControlModifier);
    if (!form->caretShownIn(0) || !waitUntil([&form] { return form->laidOut(); }, timeoutMs))
        return nullptr;
    // The page has told of the caret's last move (a short text shows the
    // caret on its first line before the page told of any move), and the
    // form has followed it.
    if (!form->waitForCaretTold())
        return nullptr;
    letQueuedCallsRun();
    form->bar()->setValue(0);
    return form;
}

// The form of the current row, in its mode with its text, at its screen's
// scale; null where the row ran in a process of its own at that scale (and
// was judged there) or where the form did not come up (the row failed).
std::unique_ptr<Form> rowForm()
{
    QFETCH(double, scale);
    QFETCH(Tab, tab);
    QFETCH(int, paragraphs);
    if (!EditorPageTest::drawsAtScale(scale))
        return nullptr;
    auto form = makeForm(shortParagraphs(paragraphs), tab);
    if (!form)
        QTest::qFail("the form did not come up with the caret on its first line", __FILE__, __LINE__);
    return form;
}

// The mouse as the window system reports it: each press, move and release
// reaches the widget under the pointer with the buttons held after it, and
// the application's own state of the buttons follows. Events are stamped
// `gap` milliseconds apart, whatever time passes between them, so that two
// presses at one place are a double click wherever a loaded machine keeps
// the test.
class RealMouse
{
public:
    explicit RealMouse(QWidget *widget)
        : m_widget(widget)
    {
    }

    void press(QPoint at, int gap = 100) { send(at, Qt::LeftButton, QEvent::MouseButtonPress, gap); }
    void moveTo(QPoint at, int gap = 20) { send(at, m_held, QEvent::MouseMove, gap); }
    void release(QPoint at, int gap = 100) { send(at, Qt::NoButton, QEvent::MouseButtonRelease, gap); }
    // The window system let go of the button without telling (it took the
    // pointer meanwhile): moves after carry no button.
    void loseRelease() { m_held = Qt::NoButton; }

private:
    void send(QPoint at, Qt::MouseButtons held, QEvent::Type type, int gap)
    {
        QWindow *window = m_widget->window()->windowHandle();
        const QPoint local = m_widget->mapTo(m_widget->window(), at);
        QTest::lastMouseTimestamp += gap;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), held,
                            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, Qt::NoModifier,
                            QTest::lastMouseTimestamp);
        m_held = held;
        QApplication::processEvents();
    }

    QWidget *m_widget;
    Qt::MouseButtons m_held;
};

} // namespace

class TestCaretInView : public QObject
{
    Q_OBJECT

    // Rows at screen scales 1 and 2, in both modes, with a text below the
    // rich editor's height limit and one past it (where its page scrolls
    // its own text, in a viewport still far taller than the form's).
    static void addRows()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        for (const double scale : {1.0, 2.0}) {
            for (const Tab tab : {Tab::Edit, Tab::Source}) {
                const char *mode = tab == Tab::Edit ? "Edit" : "Source";
                QTest::addRow("%s, 60 paragraphs, scale %g", mode, scale) << scale << tab << 60;
                QTest::addRow("%s, 400 paragraphs, scale %g", mode, scale) << scale << tab << 400;
            }
        }
    }

private slots:
    // Wherever the keys take the caret, its line comes into the form's view:
    // down a line at a time, to the text's end and start, typing and a new
    // paragraph at the end, a long paste, and an undo that takes it back far.
    void keysKeepTheCaretInView_data() { addRows(); }

    void keysKeepTheCaretInView()
    {
        QFETCH(Tab, tab);
        QFETCH(int, paragraphs);
        auto form = rowForm();
        if (!form)
            return;
        if (tab == Tab::Edit && paragraphs > 100)
            QTRY_VERIFY_WITH_TIMEOUT(form->field->webViewHeight() > form->field->maximumEditorHeight() + 1000,
                                     timeoutMs);
        QWidget *input = form->input;

        // Each paragraph a line and an empty line in the source.
        const int linesPerParagraph = tab == Tab::Source ? 2 : 1;
        for (int down = 1; down <= 20; ++down) {
            for (int line = 0; line < linesPerParagraph; ++line)
                QTest::keyClick(input, Qt::Key_Down);
            QVERIFY2(form->caretShownIn(down), qPrintable(form->describe()));
        }
        QVERIFY(form->bar()->value() > 0);
        // The form moved to keep the caret's line clear of the view's bottom.
        QVERIFY2(form->caretClearOfEdges(), qPrintable(form->describe()));

        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(paragraphs - 1), qPrintable(form->describe()));
        QTest::keyClicks(input, QStringLiteral(" typed"));
        QTest::keyClick(input, Qt::Key_Return);
        if (tab == Tab::Source)
            QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClicks(input, QStringLiteral("More"));
        QVERIFY2(form->caretShownIn(paragraphs), qPrintable(form->describe()));
        QTRY_VERIFY_WITH_TIMEOUT(form->field->text().endsWith(QStringLiteral(" typed\n\nMore")), timeoutMs);
        QVERIFY2(form->caretShownIn(paragraphs), qPrintable(form->describe()));

        QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(0), qPrintable(form->describe()));
        // And clear of its top, coming back up from far below.
        QVERIFY2(form->caretClearOfEdges(), qPrintable(form->describe()));
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(-1), qPrintable(form->describe()));
        QVERIFY2(form->caret()->paragraph >= paragraphs - 1, qPrintable(form->describe()));

        QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(0), qPrintable(form->describe()));
        QGuiApplication::clipboard()->setText(shortParagraphs(30) + QStringLiteral("\n\n"));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(30), qPrintable(form->describe()));
        QTRY_VERIFY_WITH_TIMEOUT(form->field->text().startsWith(shortParagraphs(30)), timeoutMs);
        QVERIFY2(form->caretShownIn(30), qPrintable(form->describe()));
    }

    // PageDown and PageUp move the caret by about the height the form shows
    // (not the editor's, which is as tall as the whole text), and the form
    // follows; with Shift they move the selection's end.
    void pageKeysMoveByWhatTheFormShows_data() { addRows(); }

    void pageKeysMoveByWhatTheFormShows()
    {
        QFETCH(int, paragraphs);
        auto form = rowForm();
        if (!form)
            return;
        QWidget *input = form->input;
        const double view = form->viewHeight();
        struct Press
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            // Up from the end, where the rich editor's page past its limit scrolls its own text.
            bool fromEnd = false;
        };
        for (const Press press : {Press{Qt::Key_PageDown, {}}, Press{Qt::Key_PageDown, {}}, Press{Qt::Key_PageUp, {}},
                                  Press{Qt::Key_PageDown, Qt::ShiftModifier}, Press{Qt::Key_PageUp, {}, true}}) {
            if (press.fromEnd) {
                QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
                QVERIFY2(form->caretShownIn(paragraphs - 1), qPrintable(form->describe()));
            }
            const Caret from = *form->caret();
            QTest::keyClick(input, press.key, press.modifiers);
            QVERIFY(waitUntil([&] { return form->caret() && form->caret()->paragraph != from.paragraph; }, timeoutMs));
            QVERIFY2(form->caretShownIn(-1), qPrintable(form->describe()));
            const Caret to = *form->caret();
            const double moved = (to.inText - from.inText) * (press.key == Qt::Key_PageDown ? 1 : -1);
            QVERIFY2(moved > 0.6 * view && moved < 1.05 * view,
                     qPrintable(QStringLiteral("moved %1 in a view %2 high").arg(moved).arg(view)));
            QCOMPARE(to.selects, press.modifiers.testFlag(Qt::ShiftModifier));
        }
        // At the text's end the caret goes no further, and the form keeps it
        // in view rather than moving on to what follows the field.
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(paragraphs - 1), qPrintable(form->describe()));
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(input, Qt::Key_PageDown);
            QVERIFY2(form->caretShownIn(paragraphs - 1), qPrintable(form->describe()));
        }
    }

    // A caret that moves within the form's view leaves the form where the
    // user put it, near the view's top or bottom edge too.
    void aCaretInViewLeavesTheForm_data() { addRows(); }

    void aCaretInViewLeavesTheForm()
    {
        QFETCH(Tab, tab);
        auto form = rowForm();
        if (!form)
            return;
        QWidget *input = form->input;
        const int linesPerParagraph = tab == Tab::Source ? 2 : 1;
        for (int down = 0; down < 20 * linesPerParagraph; ++down)
            QTest::keyClick(input, Qt::Key_Down);
        QVERIFY2(form->caretShownIn(20), qPrintable(form->describe()));
        // The caret's line just inside the view's bottom, then its top.
        for (const bool nearTop : {false, true}) {
            const Caret at = *form->caret();
            const int value = form->bar()->value() + at.inView.top()
                              - (nearTop ? 30 : form->viewHeight() - at.inView.height() - 30);
            form->bar()->setValue(value);
            QCOMPARE(form->bar()->value(), value);
            QVERIFY2(form->caretInView(), qPrintable(form->describe()));
            QSignalSpy moves(form->bar(), &QScrollBar::valueChanged);
            QTest::keyClick(input, Qt::Key_End);
            QTest::keyClicks(input, QStringLiteral("ab"));
            QTest::keyClick(input, Qt::Key_Left, Qt::ShiftModifier);
            QTRY_VERIFY_WITH_TIMEOUT(form->caret() && form->caret()->selects, timeoutMs);
            QTest::keyClick(input, Qt::Key_Home);
            QVERIFY(waitUntil([&] { return form->caret() && !form->caret()->selects; }, timeoutMs));
            // The page told of the caret's last move, and the form had its turn to follow it.
            QVERIFY2(form->waitForCaretTold(), qPrintable(form->describe()));
            letQueuedCallsRun();
            QVERIFY(moves.isEmpty());
            QCOMPARE(form->bar()->value(), value);
        }
    }

    // Past the rich editor's height limit its page shows a scroll bar of its
    // own. A press on it is the scroll bar's: its arrow, its track and its
    // thumb scroll the text; the caret stays where it was and the form too,
    // also when the press comes right after a key moved the caret, before a
    // busy page told of that move.
    void pressesOnThePagesScrollBarScrollItsText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        for (const double scale : {1.0, 2.0})
            QTest::addRow("400 paragraphs, scale %g", scale) << scale << Tab::Edit << 400;
    }

    void pressesOnThePagesScrollBarScrollItsText()
    {
        auto form = rowForm();
        if (!form)
            return;
        MarkdownEditorField *field = form->field;
        QTRY_VERIFY_WITH_TIMEOUT(field->webViewHeight() > field->maximumEditorHeight() + 1000, timeoutMs);
        TipTapWebView *view = webView(*field);
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), field->maximumEditorHeight(), timeoutMs);
        QWebEnginePage *page = view->page();
        // The page's measures, in its pixels, which are the view's points.
        const auto scrollY = [page] { return evaluate(page, QStringLiteral("scrollY")).toDouble(); };
        const QVariantList measures = evaluate(page, QStringLiteral(
            "[innerWidth - document.documentElement.clientWidth, innerHeight,"
            " document.scrollingElement.scrollHeight]")).toList();
        QCOMPARE(measures.size(), 3);
        const int barWidth = measures.at(0).toInt();
        const double shown = measures.at(1).toDouble();
        const double whole = measures.at(2).toDouble();
        QVERIFY2(barWidth > 4, qPrintable(QStringLiteral("a scroll bar %1 wide").arg(barWidth)));
        QVERIFY(whole > shown + 1000);
        const int x = view->width() - barWidth / 2 - 1;
        // The thumb's top and bottom in the view, with the page scrolled to `at`
        // (the arrows at the bar's ends are as tall as the bar is wide).
        const double track = shown - 2 * barWidth;
        const auto thumb = [&](double at) {
            return std::pair<double, double>{barWidth + track * at / whole, barWidth + track * (at + shown) / whole};
        };

        struct Press
        {
            const char *what;
            // Where the press is, in the view, with the page at `scrolled`.
            std::function<double(double scrolled)> at;
            // How far the pointer moves down before it lets go.
            int drag;
            // Which way the text scrolls.
            bool down;
            // Right after End, with the page too busy to have told of the caret's move.
            bool afterKey = false;
        };
        const QList<Press> presses{
            {"the lower arrow right after a key", [&](double) { return shown - barWidth / 2.0; }, 0, true, true},
            {"the lower arrow", [&](double) { return shown - barWidth / 2.0; }, 0, true},
            {"the track below the thumb", [&](double at) { return (thumb(at).second + shown - barWidth) / 2; }, 0, true},
            {"the thumb, dragged up", [&](double at) { return (thumb(at).first + thumb(at).second) / 2; }, -150, false},
            {"the upper arrow", [&](double) { return barWidth / 2.0; }, 0, false},
        };
        RealMouse mouse(form->area->viewport());
        for (const Press &press : presses) {
            if (press.afterKey) {
                // The caret's line whole in the page's view: End scrolls nothing.
                evaluate(page, QStringLiteral("scrollTo(0, 0)"));
                QVERIFY2(waitUntil([&] { return scrollY() == 0; }, timeoutMs) && form->waitForCaretTold(),
                         qPrintable(form->describe()));
            }
            const double from = scrollY();
            const int y = qRound(press.at(from));
            // The form shows that point of the bar, with room for the drag.
            const int formAt = qBound(0, form->bar()->value() + view->mapTo(form->area->viewport(), QPoint(x, y)).y()
                                             - form->viewHeight() / 2,
                                      form->bar()->maximum());
            QVERIFY(form->scrollTo(formAt));
            const QPoint point = view->mapTo(form->area->viewport(), QPoint(x, y));
            QVERIFY2(point.y() >= 0 && point.y() < form->viewHeight(), press.what);
            const int reportsBefore = form->reports;
            // The page takes the key and the press only once it goes on.
            std::optional<EditorPageTest::StalledPage> busy;
            if (press.afterKey) {
                busy.emplace(*field);
                QVERIFY(busy->isStalled());
                QTest::keyClick(form->input, Qt::Key_End);
            }
            mouse.press(point);
            for (int step = 1; step <= 5 && press.drag != 0; ++step)
                mouse.moveTo(point + QPoint(0, press.drag * step / 5));
            mouse.release(point + QPoint(0, press.drag));
            MouseSettling settling;
            if (busy)
                QVERIFY(busy->resume());
            QVERIFY2(waitUntil([&] { return scrollY() != from; }, timeoutMs),
                     qPrintable(QStringLiteral("%1: the text stands at %2").arg(press.what).arg(scrollY())));
            QVERIFY2((scrollY() > from) == press.down,
                     qPrintable(QStringLiteral("%1: from %2 to %3").arg(press.what).arg(from).arg(scrollY())));
            // The page told where the scroll (and the key) left its caret, the
            // mouse settled, and the form had its turn to follow.
            QVERIFY2(form->caretToldAfter(reportsBefore), qPrintable(QStringLiteral("%1: %2").arg(press.what, form->describe())));
            QVERIFY(settling.wait());
            letQueuedCallsRun();
            const std::optional<Caret> caret = form->caret();
            QVERIFY2(caret && caret->paragraph == 0 && !caret->selects,
                     qPrintable(QStringLiteral("%1: %2").arg(press.what, form->describe())));
            QVERIFY2(form->bar()->value() == formAt,
                     qPrintable(QStringLiteral("%1: %2").arg(press.what, form->describe())));
        }
    }

    // A resize keeps the form where the user was reading: a caret they had
    // scrolled out of view stays out of it, one in view stays in view. So
    // does a change of the rich editor's page alone (its text grew, an
    // image in it came): the page tells of its caret after each change of its
    // size, and is made to where the form's resize left its size as it was.
    void aResizeKeepsTheFormWhereTheUserReads_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("caretInView");
        QTest::addColumn<QSize>("shrink");
        for (const Tab tab : {Tab::Edit, Tab::Source}) {
            const char *mode = tab == Tab::Edit ? "Edit" : "Source";
            QTest::addRow("%s, scrolled away, narrower", mode) << 1.0 << tab << 60 << false << QSize(200, 0);
            QTest::addRow("%s, scrolled away, shorter", mode) << 1.0 << tab << 60 << false << QSize(0, 150);
            QTest::addRow("%s, scrolled away, wider and taller", mode) << 1.0 << tab << 60 << false << QSize(-200, -150);
            QTest::addRow("%s, caret near the bottom, shorter", mode) << 1.0 << tab << 60 << true << QSize(0, 150);
            QTest::addRow("%s, caret near the bottom, narrower and shorter", mode)
                << 1.0 << tab << 60 << true << QSize(200, 150);
        }
        QTest::newRow("Edit, scrolled away, the page alone") << 1.0 << Tab::Edit << 60 << false << QSize(0, 0);
        QTest::newRow("Edit, caret near the bottom, the page alone") << 1.0 << Tab::Edit << 60 << true << QSize(0, 0);
    }

    void aResizeKeepsTheFormWhereTheUserReads()
    {
        QFETCH(Tab, tab);
        QFETCH(bool, caretInView);
        QFETCH(QSize, shrink);
        auto form = rowForm();
        if (!form)
            return;
        QWidget *input = form->input;
        if (caretInView) {
            const int linesPerParagraph = tab == Tab::Source ? 2 : 1;
            for (int down = 0; down < 20 * linesPerParagraph; ++down)
                QTest::keyClick(input, Qt::Key_Down);
            QVERIFY2(form->caretShownIn(20), qPrintable(form->describe()));
            QVERIFY2(form->waitForCaretTold(), qPrintable(form->describe()));
            letQueuedCallsRun();
            // Its line 40 points above the view's bottom.
            const Caret at = *form->caret();
            QVERIFY(form->scrollTo(form->bar()->value() + at.inView.bottom() - (form->viewHeight() - 40)));
            QVERIFY2(form->caretInView(), qPrintable(form->describe()));
        } else {
            // Wheeled down to read, far from the caret on the first line.
            QVERIFY(form->scrollTo(900));
            QVERIFY2(!form->caretInView(), qPrintable(form->describe()));
        }
        const int value = form->bar()->value();
        const int reportsBefore = form->reports;
        const QSize size = form->area->size() - shrink;
        form->area->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(form->area->size(), size, timeoutMs);
        if (tab == Tab::Edit) {
            // The page has seen its new width, and tells of its caret again.
            TipTapWebView *view = webView(*form->field);
            QVERIFY(waitUntil([&] {
                return evaluate(view->page(), QStringLiteral("innerWidth")).toInt() == view->width();
            }, timeoutMs));
            evaluate(view->page(), QStringLiteral("dispatchEvent(new Event('resize'))"));
            QVERIFY2(form->caretToldAfter(reportsBefore), qPrintable(form->describe()));
        }
        // The form had its turn to follow the report, or its own resize.
        letQueuedCallsRun();
        if (caretInView) {
            QVERIFY2(form->caretShownIn(20), qPrintable(form->describe()));
            QVERIFY2(form->caretClearOfEdges(), qPrintable(form->describe()));
        } else {
            QVERIFY2(form->bar()->value() == value, qPrintable(form->describe()));
            QVERIFY2(!form->caretInView(), qPrintable(form->describe()));
        }
    }

    // A read-only source text (another editor holds the row) has no caret
    // the keys move: each PageDown and PageUp moves the form a page.
    void pageKeysInAReadOnlySourceMoveTheForm()
    {
        auto form = makeForm(shortParagraphs(60), Tab::Source);
        QVERIFY(form);
        form->field->setReadOnly(true);
        QVERIFY(form->source()->hasFocus());
        const int step = form->viewHeight() * 7 / 8;
        for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp,
                                  Qt::Key_PageUp}) {
            const int from = form->bar()->value();
            QTest::keyClick(form->source(), key);
            const int to = qBound(0, from + (key == Qt::Key_PageDown ? step : -step), form->bar()->maximum());
            QVERIFY(to != from);
            letQueuedCallsRun();
            QVERIFY2(form->bar()->value() == to,
                     qPrintable(QStringLiteral("from %1 to %2 rather than %3").arg(from).arg(form->bar()->value()).arg(to)));
        }
    }

    // PageDown takes the caret a page down the text and the form with it,
    // but the form goes no further than brings the editor's end to the
    // view's bottom (PageUp: its start to the top): a short text whose end is
    // in view keeps the title above it in view.
    void pageKeysMoveTheFormNoFurtherThanTheText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        for (const Tab tab : {Tab::Edit, Tab::Source}) {
            const char *mode = tab == Tab::Edit ? "Edit" : "Source";
            QTest::addRow("%s, 3 paragraphs, its end in view", mode) << 1.0 << tab << 3;
            QTest::addRow("%s, 18 paragraphs, its end below the view", mode) << 1.0 << tab << 18;
        }
    }

    void pageKeysMoveTheFormNoFurtherThanTheText()
    {
        QFETCH(int, paragraphs);
        auto form = rowForm();
        if (!form)
            return;
        const int step = form->viewHeight() * 7 / 8;
        for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp}) {
            const bool down = key == Qt::Key_PageDown;
            const int from = form->bar()->value();
            const QRect editor = form->editorInView();
            const int room = down ? editor.bottom() + 1 - form->viewHeight() : -editor.top();
            const int to = from + (down ? 1 : -1) * qBound(0, room, step);
            const int was = form->caret()->paragraph;
            QTest::keyClick(form->input, key);
            // The caret moves unless it stands at the text's end already (its start, going up).
            if (was != (down ? paragraphs - 1 : 0))
                QVERIFY(waitUntil([&] { return form->caret() && form->caret()->paragraph != was; }, timeoutMs));
            QVERIFY2(form->caretShownIn(-1), qPrintable(form->describe()));
            QVERIFY2(form->waitForCaretTold(), qPrintable(form->describe()));
            letQueuedCallsRun();
            // Give or take the room the form then keeps around the caret's line.
            QVERIFY2(form->caretClearOfEdges(), qPrintable(form->describe()));
            QVERIFY2(qAbs(form->bar()->value() - to) <= 12,
                     qPrintable(QStringLiteral("%1: from %2 to %3 rather than %4; %5")
                                    .arg(down ? "down" : "up")
                                    .arg(from)
                                    .arg(form->bar()->value())
                                    .arg(to)
                                    .arg(form->describe())));
        }
    }

    // The form never moves under a held mouse button: a double click on the
    // last line the form shows, within the room kept at the view's edge or
    // cut by it, selects the word it was given on; the form follows after.
    void aDoubleClickOnTheLastLineSelectsItsWord_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("cut");
        for (const double scale : {1.0, 2.0}) {
            for (const Tab tab : {Tab::Edit, Tab::Source}) {
                const char *mode = tab == Tab::Edit ? "Edit" : "Source";
                QTest::addRow("%s, a line near the edge, scale %g", mode, scale) << scale << tab << 60 << false;
                QTest::addRow("%s, a line cut by the edge, scale %g", mode, scale) << scale << tab << 60 << true;
            }
        }
    }

    void aDoubleClickOnTheLastLineSelectsItsWord()
    {
        QFETCH(bool, cut);
        auto form = rowForm();
        if (!form)
            return;
        constexpr int paragraph = 20;
        const QRect line = form->lineInView(paragraph);
        QVERIFY(line.height() > 0);
        // The line 4 points above the view's bottom, or its lower half below it.
        const int bottom = cut ? form->viewHeight() + line.height() / 2 : form->viewHeight() - 4;
        QVERIFY(form->scrollTo(form->bar()->value() + line.bottom() - bottom));
        const QRect shown = form->lineInView(paragraph);
        const int value = form->bar()->value();
        // Over the word "Paragraph", in the line's part the view shows.
        const QPoint point(shown.left() + 25, (shown.top() + std::min(shown.bottom(), form->viewHeight() - 1)) / 2);
        const auto formStays = [&](const char *when) {
            return form->bar()->value() == value ? true
                                                 : (qWarning("the form moved %s: %s", when, qPrintable(form->describe())),
                                                    false);
        };

        RealMouse mouse(form->area->viewport());
        // The two clicks come as a hand gives them, whatever the page is
        // doing: the page counts the time between them by its own clock.
        mouse.press(point, 1000);
        mouse.release(point);
        mouse.press(point);
        // The editor has selected the word there and told of it, and a form
        // that follows it under the button had its turn to.
        QVERIFY2(waitUntil([&] {
            const std::optional<Caret> caret = form->caret();
            return caret && caret->paragraph == paragraph && caret->selects;
        }, timeoutMs), qPrintable(form->describe()));
        QVERIFY2(form->waitForCaretTold(), qPrintable(form->describe()));
        letQueuedCallsRun();
        QVERIFY(formStays("under the second press"));
        mouse.release(point);
        QTRY_COMPARE_WITH_TIMEOUT(form->selectedText(), QStringLiteral("Paragraph"), timeoutMs);
        QCOMPARE(form->caret()->paragraph, paragraph);
        // Once the mouse has settled, the form brings the selection's end clear of the edge.
        QVERIFY2(waitUntil([&] { return form->caretClearOfEdges(); }, timeoutMs), qPrintable(form->describe()));
        QCOMPARE(form->selectedText(), QStringLiteral("Paragraph"));
    }

    // A selection dragged past the form's edge takes the form with it, under
    // the held button: the text below what the form showed can be reached,
    // and the selection covers what the pointer went over.
    void aSelectionDraggedPastTheEdgeReachesTheTextBelow_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        for (const double scale : {1.0, 2.0}) {
            QTest::addRow("Edit, scale %g", scale) << scale << Tab::Edit << 60;
            QTest::addRow("Source, scale %g", scale) << scale << Tab::Source << 60;
        }
    }

    void aSelectionDraggedPastTheEdgeReachesTheTextBelow()
    {
        auto form = rowForm();
        if (!form)
            return;
        int lastShown = 0;
        while (form->lineInView(lastShown + 1).bottom() < form->viewHeight())
            ++lastShown;
        const QRect first = form->lineInView(2);
        const QPoint start(first.left() + 1, first.center().y());
        RealMouse mouse(form->area->viewport());
        mouse.press(start, 1000);
        QVERIFY2(waitUntil([&] { return form->caret() && form->caret()->paragraph == 2; }, timeoutMs),
                 qPrintable(form->describe()));
        // The pointer held a little below the view's bottom, moving along it.
        for (int step = 0; step < 20 && (!form->caret() || form->caret()->paragraph <= lastShown + 3); ++step) {
            mouse.moveTo(QPoint(start.x() + 40 + step % 2, form->viewHeight() + 10));
            runFor(150);
        }
        QVERIFY2(form->caret() && form->caret()->paragraph > lastShown + 3, qPrintable(form->describe()));
        QVERIFY2(form->caretInView(), qPrintable(form->describe()));
        const Caret end = *form->caret();
        mouse.release(QPoint(start.x() + 40, form->viewHeight() + 10));
        const QString selected = form->selectedText();
        QVERIFY2(QRegularExpression(QStringLiteral("^P?aragraph 2\\b")).match(selected).hasMatch(), qPrintable(selected));
        QVERIFY2(selected.contains(QStringLiteral("Paragraph %1").arg(end.paragraph - 1)), qPrintable(selected));
    }

    // A press whose release never reached the application holds the form
    // only until the pointer moves with no button held.
    void aLostReleaseHoldsTheFormUntilThePointerMoves_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        QTest::addRow("Edit") << 1.0 << Tab::Edit << 60;
        QTest::addRow("Source") << 1.0 << Tab::Source << 60;
    }

    void aLostReleaseHoldsTheFormUntilThePointerMoves()
    {
        auto form = rowForm();
        if (!form)
            return;
        constexpr int paragraph = 20;
        const QRect line = form->lineInView(paragraph);
        QVERIFY(form->scrollTo(form->bar()->value() + line.bottom() - (form->viewHeight() - 4)));
        const QRect shown = form->lineInView(paragraph);
        const int value = form->bar()->value();
        const QPoint point(shown.left() + 25, shown.center().y());
        RealMouse mouse(form->area->viewport());
        mouse.press(point, 1000);
        QVERIFY2(waitUntil([&] { return form->caret() && form->caret()->paragraph == paragraph; }, timeoutMs),
                 qPrintable(form->describe()));
        // The page told of the move, and a form that follows it under the button had its turn to.
        QVERIFY2(form->waitForCaretTold(), qPrintable(form->describe()));
        letQueuedCallsRun();
        QCOMPARE(form->bar()->value(), value);
        mouse.loseRelease();
        mouse.moveTo(point + QPoint(0, -20));
        QVERIFY2(waitUntil([&] { return form->caretClearOfEdges(); }, timeoutMs), qPrintable(form->describe()));
    }

    // A click on "Source", then on "Edit" (or the other way round), keeps
    // the form where the user reads: the new editor's caret stands before
    // the same character of the text as the old one, and its line where the
    // old one's stood in the form's view (the two editors' lines differ in
    // height, and only the rich editor has a toolbar above its text), so
    // that what is typed next lands there and the form stays on. The mode
    // picker near the view's top (where it can be clicked), the caret on the
    // text's first line or further down; in a form that takes no keyboard
    // from a click, so that the editor left has it as it goes; and in a text
    // longer than the rich editor grows, whose page scrolls its own text.
    void aSwitchOfModesKeepsTheFormWhereTheUserReads_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("caretDown");
        QTest::addColumn<bool>("formTakesClicks");
        for (const double scale : {1.0, 2.0}) {
            for (const Tab tab : {Tab::Edit, Tab::Source}) {
                const char *mode = tab == Tab::Edit ? "from Edit" : "from Source";
                QTest::addRow("%s, the caret on the first line, scale %g", mode, scale) << scale << tab << 60 << 0 << true;
                QTest::addRow("%s, the caret further down, scale %g", mode, scale) << scale << tab << 60 << 8 << true;
                if (scale == 1.0) {
                    QTest::addRow("%s, the keyboard kept through the click", mode) << scale << tab << 60 << 8 << false;
                    QTest::addRow("%s, a text past the editor's height limit", mode) << scale << tab << 400 << 8 << true;
                }
            }
        }
    }

    void aSwitchOfModesKeepsTheFormWhereTheUserReads()
    {
        QFETCH(Tab, tab);
        QFETCH(int, caretDown);
        QFETCH(bool, formTakesClicks);
        auto form = rowForm();
        if (!form)
            return;
        if (!formTakesClicks)
            form->area->setFocusPolicy(Qt::NoFocus);
        MarkdownEditorField *field = form->field;
        for (int down = 0; down < caretDown * (tab == Tab::Source ? 2 : 1); ++down)
            QTest::keyClick(form->input, Qt::Key_Down);
        QVERIFY2(form->caretShownIn(caretDown), qPrintable(form->describe()));
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        // The paragraph of the caret and its place in it.
        const int paragraph = form->caret()->paragraph;
        const int column = form->caret()->column;
        for (const Tab to : {tab == Tab::Edit ? Tab::Source : Tab::Edit, tab}) {
            const char *mode = to == Tab::Source ? "Source" : "Edit";
            // The mode picker near the view's top, where the user clicks it,
            // and where the caret's line stands then.
            QVERIFY(form->scrollTo(picker->mapTo(form->area->widget(), QPoint(0, 0)).y() - 8));
            QVERIFY2(form->caretInView(), qPrintable(form->describe()));
            const int lineMiddle = form->caret()->inView.center().y();
            const QPoint click = picker->mapTo(form->area->viewport(), picker->tabRect(to == Tab::Source ? 1 : 0).center());
            RealMouse mouse(form->area->viewport());
            mouse.press(click, 1000);
            // The mode changes as the button goes down: a new rich editor is there.
            QCOMPARE(field->selectedTab(), to);
            std::unique_ptr<QSignalSpy> caretTold;
            if (to == Tab::Edit) {
                QVERIFY(webView(*field));
                caretTold = std::make_unique<QSignalSpy>(webView(*field), &TipTapWebView::caretMoved);
            }
            mouse.release(click);
            MouseSettling settling;
            // The new editor has the keyboard and has told where its caret is.
            if (to == Tab::Source) {
                QVERIFY(waitUntil([&] { return form->source() && form->source()->hasFocus(); }, timeoutMs));
            } else {
                QVERIFY(waitUntil([&] {
                    TipTapWebView *view = webView(*field);
                    return view->isReady() && view->focusProxy() && view->focusProxy()->hasFocus()
                           && EditorPageTest::pageEditorHasFocus(*field);
                }, startTimeoutMs));
                QVERIFY2(waitUntil([&] { return form->laidOut() && !caretTold->isEmpty(); }, timeoutMs),
                         qPrintable(QStringLiteral("Edit: the page told of no caret")));
            }
            // The form follows a caret once the mouse has settled after the
            // click (no second click can come any more: the double click's
            // time), and its layout has had its turns.
            QVERIFY(settling.wait());
            letQueuedCallsRun();
            // The line stands where it stood, or as near as the form goes.
            const auto kept = [&] {
                const std::optional<Caret> at = form->caret();
                if (!at || at->paragraph != paragraph || at->column != column)
                    return false;
                const int off = at->inView.center().y() - lineMiddle;
                return qAbs(off) <= 2 || (off < 0 && form->bar()->value() == 0)
                       || (off > 0 && form->bar()->value() == form->bar()->maximum());
            };
            waitUntil(kept, timeoutMs);
            QVERIFY2(kept(), qPrintable(QStringLiteral("%1: the caret was in paragraph %2 at %3, its line's middle at %4; %5")
                                            .arg(mode)
                                            .arg(paragraph)
                                            .arg(column)
                                            .arg(lineMiddle)
                                            .arg(form->describe())));
            QVERIFY2(form->caretInView(), qPrintable(form->describe()));
        }
    }

    // A switch of modes with the caret out of the form's view, as after the
    // writer typed at the end of a long text and wheeled up to the mode
    // picker: the new editor's caret stands before the same character, still
    // out of view, and the first line the form showed stays where it stood,
    // so the form stays on what the user reads. The first key typed lands
    // after the last word and brings the caret's line into view. Both ways,
    // with the letters typed at once, before the new editor shows, and in a
    // text longer than the rich editor grows, whose page scrolls its own text.
    void aSwitchOfModesLeavesACaretOutOfViewOnItsCharacter_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("typedAtOnce");
        for (const double scale : {1.0, 1.25, 2.0}) {
            for (const Tab tab : {Tab::Edit, Tab::Source}) {
                const char *mode = tab == Tab::Edit ? "from Edit" : "from Source";
                QTest::addRow("%s, scale %g", mode, scale) << scale << tab << 60 << false;
                if (scale == 1.0) {
                    QTest::addRow("%s, letters typed at once", mode) << scale << tab << 60 << true;
                    QTest::addRow("%s, a text past the editor's height limit", mode) << scale << tab << 400 << false;
                }
            }
        }
    }

    void aSwitchOfModesLeavesACaretOutOfViewOnItsCharacter()
    {
        QFETCH(Tab, tab);
        QFETCH(int, paragraphs);
        QFETCH(bool, typedAtOnce);
        auto form = rowForm();
        if (!form)
            return;
        MarkdownEditorField *field = form->field;
        QTest::keyClick(form->input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY2(form->caretShownIn(paragraphs - 1), qPrintable(form->describe()));
        int column = form->caret()->column;
        QVERIFY(column > 0);
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        QString expected = field->text();
        for (const Tab to : {tab == Tab::Edit ? Tab::Source : Tab::Edit, tab}) {
            const char *mode = to == Tab::Source ? "Source" : "Edit";
            const QString letters = to == Tab::Source ? QStringLiteral("XY") : QStringLiteral("Zw");
            // Wheeled up to the mode picker, near the view's top: the caret is far below.
            QVERIFY(form->scrollTo(picker->mapTo(form->area->widget(), QPoint(0, 0)).y() - 8));
            QVERIFY2(!form->caretInView(), qPrintable(form->describe()));
            // The first line of the text the form shows, and where it stands
            // (a page that scrolls its own text shows none above the view's top).
            int first = 0;
            while (first < paragraphs && form->lineInView(first).top() < std::max(0, form->editorInView().top()))
                ++first;
            const QRect firstLine = form->lineInView(first);
            QVERIFY2(firstLine.top() >= 0 && firstLine.bottom() < form->viewHeight(),
                     qPrintable(QStringLiteral("the first line shown at %1..%2")
                                    .arg(firstLine.top())
                                    .arg(firstLine.bottom())));
            const QPoint click = picker->mapTo(form->area->viewport(), picker->tabRect(to == Tab::Source ? 1 : 0).center());
            RealMouse mouse(form->area->viewport());
            mouse.press(click, 1000);
            QCOMPARE(field->selectedTab(), to);
            std::unique_ptr<QSignalSpy> caretTold;
            if (to == Tab::Edit) {
                QVERIFY(webView(*field));
                caretTold = std::make_unique<QSignalSpy>(webView(*field), &TipTapWebView::caretMoved);
                form->reports = 0;
                form->watchReports();
            }
            mouse.release(click);
            MouseSettling settling;
            if (typedAtOnce)
                QTest::keyClicks(QApplication::focusWidget(), letters);
            // The new editor has the keyboard and has told where its caret is.
            if (to == Tab::Source) {
                QVERIFY(waitUntil([&] { return form->source() && form->source()->hasFocus(); }, timeoutMs));
            } else {
                QVERIFY(waitUntil([&] {
                    TipTapWebView *view = webView(*field);
                    return view->isReady() && view->focusProxy() && view->focusProxy()->hasFocus()
                           && EditorPageTest::pageEditorHasFocus(*field);
                }, startTimeoutMs));
                QVERIFY2(waitUntil([&] { return form->laidOut() && !caretTold->isEmpty(); }, timeoutMs),
                         qPrintable(QStringLiteral("Edit: the page told of no caret")));
            }
            QVERIFY(settling.wait());
            letQueuedCallsRun();
            if (!typedAtOnce) {
                // The first line shown stands where it stood, or as near as the form goes.
                const auto kept = [&] {
                    const int off = form->lineInView(first).center().y() - firstLine.center().y();
                    return qAbs(off) <= 2 || (off < 0 && form->bar()->value() == 0);
                };
                waitUntil(kept, timeoutMs);
                const QRect line = form->lineInView(first);
                QVERIFY2(kept(),
                         qPrintable(QStringLiteral("%1: the first line shown, paragraph %2, went from %3..%4 to %5..%6; %7")
                                        .arg(mode)
                                        .arg(first)
                                        .arg(firstLine.top())
                                        .arg(firstLine.bottom())
                                        .arg(line.top())
                                        .arg(line.bottom())
                                        .arg(form->describe())));
                // The caret stands before the same character, still out of view.
                const std::optional<Caret> caret = form->caret();
                QVERIFY2(caret && caret->paragraph == paragraphs - 1 && caret->column == column,
                         qPrintable(QStringLiteral("%1: %2").arg(mode, form->describe())));
                QVERIFY2(!form->caretInView(), qPrintable(QStringLiteral("%1: %2").arg(mode, form->describe())));
                QTest::keyClicks(QApplication::focusWidget(), letters);
            }
            expected += letters;
            column += int(letters.size());
            QTRY_COMPARE_WITH_TIMEOUT(field->text(), expected, timeoutMs);
            // The letters brought the caret's line into view.
            QVERIFY2(form->caretShownIn(paragraphs - 1),
                     qPrintable(QStringLiteral("%1: %2").arg(mode, form->describe())));
        }
    }
};

EDITOR_PAGE_TEST_MAIN(TestCaretInView)
#include "tst_caretinview.moc"
