#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/EditorPageTest.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebEnginePage>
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
// selection.
struct Caret
{
    QRect inView;
    double inText = 0;
    int paragraph = -1;
    bool selects = false;
};

// A post's form as the application shows one: a title above the body, more
// of the form below it, about 500 points high.
struct Form
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    MarkdownEditorField *field = new MarkdownEditorField(QStringLiteral("Body"));
    QWidget *input = nullptr;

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
                         editor->textCursor().hasSelection()};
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
            return [rect.top, rect.bottom, scrollY, index, !s.isCollapsed];
        })())JS")).toList();
        if (at.size() != 5)
            return std::nullopt;
        // The page's pixels are the view's points.
        const QPoint top = view->mapTo(area->viewport(), QPoint(0, qFloor(at.at(0).toDouble())));
        return Caret{QRect(top, QSize(1, qCeil(at.at(1).toDouble() - at.at(0).toDouble()))),
                     at.at(0).toDouble() + at.at(2).toDouble(), at.at(3).toInt(), at.at(4).toBool()};
    }

    bool caretInView() const
    {
        const std::optional<Caret> at = caret();
        return at && at->inView.top() >= 0 && at->inView.bottom() <= viewHeight();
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
    auto *below = new QWidget;
    below->setFixedHeight(600);
    layout->addWidget(below);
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
        // The page's editor puts back a caret that moves to the text's start
        // right after it took the focus, unless asked to take it.
        evaluate(webView(*form->field)->page(), QStringLiteral("editorBridge.takeFocus()"));
    }
    QTest::keyClick(form->input, Qt::Key_Home, Qt::ControlModifier);
    if (!form->caretShownIn(0))
        return nullptr;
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
            // For as long as a move of the form would take to follow a caret that moved.
            QVERIFY(!waitUntil([&] { return !moves.isEmpty(); }, 500));
            QCOMPARE(form->bar()->value(), value);
        }
    }
};

EDITOR_PAGE_TEST_MAIN(TestCaretInView)
#include "tst_caretinview.moc"
