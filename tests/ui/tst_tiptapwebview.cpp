#include "components/TipTapEditorController.h"
#include "components/TipTapWebView.h"
#include "support/EditorPageTest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

using EditorPageTest::evaluate;
using EditorPageTest::startTimeoutMs;
using EditorPageTest::timeoutMs;

class TestTipTapWebView : public QObject
{
    Q_OBJECT

    struct Editor
    {
        TipTapEditorController controller;
        std::unique_ptr<TipTapWebView> view;
    };

    // A shown web view on the editor page, optionally with text set before it loads.
    static std::unique_ptr<Editor> makeEditor(const QString &markdown = {})
    {
        auto editor = std::make_unique<Editor>();
        editor->view = std::make_unique<TipTapWebView>(&editor->controller);
        editor->view->resize(600, 300);
        editor->view->setMarkdown(markdown);
        editor->view->show();
        return editor;
    }

    static QString pageMarkdown(TipTapWebView *view)
    {
        return evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")).toString();
    }

private slots:
    void roundTripsMarkdownExactly_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("empty") << QString();
        QTest::newRow("paragraphs") << QStringLiteral("First paragraph.\n\nSecond paragraph.");
        QTest::newRow("headings") << QStringLiteral("# One\n\n## Two\n\n### Three\n\nText");
        QTest::newRow("emphasis") << QStringLiteral("Some **bold**, *italic*, ~~struck~~ and `code`.");
        QTest::newRow("link") << QStringLiteral("See [the site](https://example.com/a_b?x=1&y=2) now.");
        QTest::newRow("image") << QStringLiteral("![A cat](https://example.com/cat.png)");
        QTest::newRow("bullet list") << QStringLiteral("- one\n- two\n- three");
        QTest::newRow("ordered list") << QStringLiteral("1. one\n2. two\n3. three");
        QTest::newRow("nested list") << QStringLiteral("- one\n  - inner\n- two");
        QTest::newRow("task list") << QStringLiteral("- [ ] open\n- [x] done");
        QTest::newRow("blockquote") << QStringLiteral("> Quoted text\n\nAfter");
        QTest::newRow("code block") << QStringLiteral("```js\nconst a = '<b>' && 1;\n```");
        QTest::newRow("horizontal rule") << QStringLiteral("Above\n\n---\n\nBelow");
        QTest::newRow("table") << QStringLiteral("| Name | Price |\n| --- | --- |\n| Tea | 3 |\n| Cake | 4 |");
        QTest::newRow("ampersand and less-than") << QStringLiteral("Fish & chips, 1 < 2");
        QTest::newRow("underscores in words") << QStringLiteral("Use snake_case_names here");
        QTest::newRow("html entity") << QStringLiteral("Caf&eacute; &copy; 2024");
        QTest::newRow("hard break") << QStringLiteral("Line one  \nLine two");
        QTest::newRow("backslash hard break") << QStringLiteral("Line one\\\nLine two");
        QTest::newRow("unicode") << QStringLiteral("Grüße 👋🏽 — “quoted” ✓");
        QTest::newRow("escaped markup") << QStringLiteral("\\# not a heading, \\*not emphasis\\*");
        QTest::newRow("blank lines kept") << QStringLiteral("\n\nOne\n\n\n\nTwo\n\n- a\n- b\n");
        QTest::newRow("document") << QStringLiteral(
            "# Spring menu\n\nOur *new* menu has **three** courses & a dessert_of_the_day.\n\n"
            "| Course | Price |\n|:--|--:|\n| Soup | 5 |\n\n"
            "1. Order at the bar\n2. Take a seat\n\n> Best in town.\n\n"
            "```\nnot *markup*\n```\n\nVisit <https://example.com>.\n");
    }

    void roundTripsMarkdownExactly()
    {
        QFETCH(QString, markdown);
        auto editor = makeEditor(markdown);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        const QString back = pageMarkdown(editor->view.get());
        QCOMPARE(back, markdown);
        QCOMPARE(checked.first().first().toBool(), true);
        QVERIFY(edits.isEmpty());
    }

    // Typing rewrites only the block it changes, in plain style.
    void typingRewritesOnlyTheTouchedBlock_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ampersand and less-than") << QStringLiteral("Fish & chips, 1 < 2")
                                                 << QStringLiteral("AFish & chips, 1 < 2");
        QTest::newRow("underscores in words") << QStringLiteral("snake_case and _emphasis_")
                                              << QStringLiteral("Asnake_case and *emphasis*");
        QTest::newRow("entity") << QStringLiteral("&copy; 2024 &amp; &lt;b&gt;") << QStringLiteral("A© 2024 & &lt;b>");
        QTest::newRow("later blocks untouched")
            << QStringLiteral("One\n\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nsnake\\_case  \nend\n")
            << QStringLiteral("AOne\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nsnake\\_case  \nend\n");
        QTest::newRow("start of line stays text") << QStringLiteral("\\# title") << QStringLiteral("A# title");
    }

    void typingRewritesOnlyTheTouchedBlock()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        auto editor = makeEditor(markdown);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        typeAtStart(editor->view.get(), QStringLiteral("A"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        QCOMPARE(edits.first().first().toString(), expected);
        QCOMPARE(editor->view->markdown(), expected);
    }

private:
    static void typeAtStart(TipTapWebView *view, const QString &text)
    {
        QWidget *input = EditorPageTest::focusEditor(view);
        QVERIFY(input && input->hasFocus());
        QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(input, text);
    }
};

EDITOR_PAGE_TEST_MAIN(TestTipTapWebView)
#include "tst_tiptapwebview.moc"
