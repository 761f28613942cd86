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

// Receives the links that would open in the default browser.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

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

    // What the page's setContent receives, recorded from now on.
    static void recordSetContent(TipTapWebView *view)
    {
        evaluate(view->page(), QStringLiteral(
            "window.received = []; const setContent = editorBridge.setContent;"
            " editorBridge.setContent = (text) => { window.received.push(text); return setContent(text); };"));
    }

    void textArrivesInThePageUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("He said \"hi\" and 'bye' `x`");
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\to \\n is not a line break \\\\");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\n\n");
        QTest::newRow("closing script tag") << QStringLiteral("</script><script>window.hacked = 1</script>");
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
        QTest::newRow("template syntax") << QStringLiteral("${window.hacked = 1}");
    }

    void textArrivesInThePageUnchanged()
    {
        QFETCH(QString, text);
        auto editor = makeEditor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->isReady(), startTimeoutMs);
        recordSetContent(editor->view.get());
        editor->view->setMarkdown(text);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(editor->view->page(), QStringLiteral("window.received.length")).toInt(), 1,
                                  timeoutMs);
        QCOMPARE(evaluate(editor->view->page(), QStringLiteral("window.received[0]")).toString(), text);
        QVERIFY(evaluate(editor->view->page(), QStringLiteral("window.hacked === undefined")).toBool());
    }

    void loadSendsTheTextOfThatMoment()
    {
        auto editor = makeEditor(QStringLiteral("first"));
        QSignalSpy sent(editor->view.get(), &TipTapWebView::contentSent);
        editor->view->setMarkdown(QStringLiteral("second"));
        editor->view->setMarkdown(QStringLiteral("third"));
        QVERIFY(sent.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, startTimeoutMs);
        QCOMPARE(sent.first().first().toString(), QStringLiteral("third"));
        QTRY_COMPARE_WITH_TIMEOUT(pageMarkdown(editor->view.get()), QStringLiteral("third"), timeoutMs);

        // An empty text is sent on load as well.
        auto empty = makeEditor();
        QSignalSpy emptySent(empty->view.get(), &TipTapWebView::contentSent);
        QTRY_COMPARE_WITH_TIMEOUT(emptySent.size(), 1, startTimeoutMs);
        QCOMPARE(emptySent.first().first().toString(), QString());
    }

    void pageEditsAreNotEchoed()
    {
        auto editor = makeEditor(QStringLiteral("Hello"));
        QSignalSpy sent(editor->view.get(), &TipTapWebView::contentSent);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, startTimeoutMs);
        typeAtStart(editor->view.get(), QStringLiteral("A"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        QCOMPARE(edits.first().first().toString(), QStringLiteral("AHello"));

        // The form writing the page's text back sends nothing; another text is sent once.
        editor->view->setMarkdown(QStringLiteral("AHello"));
        QCOMPARE(sent.size(), 1);
        editor->view->setMarkdown(QStringLiteral("Other"));
        editor->view->setMarkdown(QStringLiteral("Other"));
        QCOMPARE(sent.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(pageMarkdown(editor->view.get()), QStringLiteral("Other"), timeoutMs);
        QCOMPARE(edits.size(), 1);
    }

    void reportsHeightAndIgnoresMalformedMessages()
    {
        auto editor = makeEditor(QStringLiteral("Short"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->contentHeight() > 0, startTimeoutMs);
        QSignalSpy heights(editor->view.get(), &TipTapWebView::contentHeightChanged);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        evaluate(editor->view->page(), QStringLiteral(
            "editorHost.postMessage('heightChanged', 'tall');"
            " editorHost.postMessage('contentChanged', 42);"
            " editorHost.postMessage('somethingElse', 'text');"
            " editorHost.postMessage('contentChanged', 'marker');"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        QCOMPARE(edits.first().first().toString(), QStringLiteral("marker"));
        QVERIFY(heights.isEmpty());

        const double shortHeight = editor->view->contentHeight();
        editor->view->setMarkdown(QStringList(20, QStringLiteral("Paragraph")).join(QStringLiteral("\n\n")));
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->contentHeight() > shortHeight * 5, timeoutMs);
    }

    void refusesNavigationAndOpensFollowedLinksOutside()
    {
        LinkCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto editor = makeEditor(QStringLiteral("Go to [the site](https://example.com/page) now"));
        TipTapWebView *view = editor->view.get();
        QTRY_VERIFY_WITH_TIMEOUT(view->isReady(), startTimeoutMs);
        const QUrl editorUrl = view->url();

        QSignalSpy refused(view->page(), SIGNAL(navigationRefused(QUrl)));
        view->load(QUrl(QStringLiteral("https://example.org/")));
        evaluate(view->page(), QStringLiteral("location.href = 'https://example.net/elsewhere'"));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, timeoutMs);
        QCOMPARE(view->url(), editorUrl);
        QCOMPARE(evaluate(view->page(), QStringLiteral("typeof editorBridge")).toString(), QStringLiteral("object"));
        // Qt reports a script's navigation like a followed link, so only the typed address is known unopened.
        QVERIFY(!catcher.urls.contains(QUrl(QStringLiteral("https://example.org/"))));
        catcher.urls.clear();

        // A plain click only places the cursor; Ctrl+click opens the link in the browser.
        const QVariantList rect = evaluate(view->page(), QStringLiteral(
            "(() => { const r = document.querySelector('a').getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")).toList();
        QCOMPARE(rect.size(), 2);
        const QPoint linkCenter(qRound(rect[0].toDouble()), qRound(rect[1].toDouble()));
        QWidget *input = EditorPageTest::focusEditor(view);
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, linkCenter);
        QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, linkCenter);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, timeoutMs);
        QCOMPARE(catcher.urls.first(), QUrl(QStringLiteral("https://example.com/page")));
        QCOMPARE(view->url(), editorUrl);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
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
