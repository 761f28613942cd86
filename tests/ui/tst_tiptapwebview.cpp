/*
 * Runs the real editor page in a web view and checks what passes between it and the application:
 * Markdown in, edits, heights and followed links out. Most tests set a text, wait for the page to
 * report its round trip, then read the text back or send key events and compare the reported edit
 * with an exact string. The page answers asynchronously, so signal spies are in place before the
 * event loop runs and results are waited for, with a longer limit for the first load. Where
 * nothing is supposed to happen, a later event that must arrive marks the moment to look.
 */
#include "components/editor/TipTapEditorController.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/EditorPageTest.h"
#include "support/MarkdownSamples.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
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
    // Called by its name through the URL handler registration, so it has to stay a slot taking a
    // single QUrl.
    void open(const QUrl &url) { urls << url; }
};

// Each test builds its own editor, so no text, undo history or caret position carries over from
// one data row to the next.
class TestTipTapWebView : public QObject
{
    Q_OBJECT

    struct Editor
    {
        // Declared before the view, which is given a pointer to it: members are destroyed in
        // reverse order, so the view goes first and the controller outlives it.
        TipTapEditorController controller;
        std::unique_ptr<TipTapWebView> view;
    };

    // A shown web view on the editor page, optionally with text set before it loads.
    static std::unique_ptr<Editor> makeEditor(const QString &markdown = {})
    {
        auto editor = std::make_unique<Editor>();
        editor->view = std::make_unique<TipTapWebView>(&editor->controller);
        editor->view->resize(600, 300);
        // Set while the page is still loading; the view keeps the text and sends it once the page
        // is ready. Nothing is signalled before the event loop runs, so a caller can still attach
        // its spies after this returns.
        editor->view->setMarkdown(markdown);
        editor->view->show();
        return editor;
    }

    static QString pageMarkdown(TipTapWebView *view)
    {
        // Asks the page itself, not the view's copy of the text, so a difference between the two
        // shows up. An answer that is not text turns into an empty string.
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
        // The waving hand and its skin tone lie outside the basic plane and take two UTF-16 units
        // each, so positions counted in characters and in units differ here.
        QTest::newRow("unicode") << QStringLiteral("Grüße 👋🏽 — “quoted” ✓");
        QTest::newRow("escaped markup") << QStringLiteral("\\# not a heading, \\*not emphasis\\*");
        // Blank lines at the start, doubled between blocks and at the end belong to no block, yet
        // must come back in the same number.
        QTest::newRow("blank lines kept") << QStringLiteral("\n\nOne\n\n\n\nTwo\n\n- a\n- b\n");
        // CommonMark constructs, one kind per row.
        QTest::newRow("setext headings") << QStringLiteral("Title\n=====\n\nSub\n---\n\n# ATX #");
        // Number signs closing a heading are dropped as decoration when read, so the escaped ones
        // must keep their backslash or the heading would lose text.
        QTest::newRow("heading ending in number signs") << QStringLiteral("### foo \\###\n\n## bar #\\#");
        QTest::newRow("emphasis spellings")
            << QStringLiteral("*a* _b_ **c** __d__ ***e*** ~~f~~ `g` ``h ` i``");
        QTest::newRow("links and titles") << QStringLiteral("[a](/u \"t\") [b](</my url>) <a@b.example>");
        // A backslash inside an autolink is part of the address and escapes nothing, so it must be
        // neither removed nor doubled.
        QTest::newRow("autolink with backslash") << QStringLiteral("<https://example.com?find=\\*>");
        // Addresses typed bare must not come back wrapped in angle brackets or as bracketed links.
        QTest::newRow("bare address") << QStringLiteral("See https://example.com/x and www.example.com.");
        QTest::newRow("inline image") << QStringLiteral("My ![alt](/a.jpg \"t\") text");
        QTest::newRow("linked image") << QStringLiteral("[![alt](/img.png)](https://example.com) caption");
        QTest::newRow("inline html") << QStringLiteral("Press <kbd>Ctrl</kbd>+<kbd>C</kbd> <!-- note -->");
        QTest::newRow("html spanning lines")
            << QStringLiteral("Some <strong>bold\ntext</strong> and <a href=\"x\">a\nlink</a> end");
        QTest::newRow("html blocks") << QStringLiteral("<div>\nblock\n</div>\n\ntext\n\n<!-- one -->");
        QTest::newRow("soft breaks") << QStringLiteral("A hand-wrapped\nparagraph of\n  three lines");
        QTest::newRow("backslash escapes")
            << QStringLiteral("\\*a\\* \\_b\\_ \\# \\[c\\] 1\\. \\<d> \\` \\\\ \\!");
        // Each of these is a property that an ordinary JavaScript object inherits. Labels looked
        // up in such an object would seem to be defined although the text defines only the last
        // one.
        QTest::newRow("labels named like built-ins")
            << QStringLiteral("[constructor], [toString] and [hasOwnProperty] are text; [__proto__] is a link.\n\n"
                              "[__proto__]: /proto\n");
        // The references must return as written, not as the characters they stand for.
        QTest::newRow("character references") << QStringLiteral("&amp; &lt; &copy; &#35; &#x22; &nbsp;");
        // Another bullet character or number delimiter starts a new list, so these eight items
        // form four lists, the last counting from 7.
        QTest::newRow("list markers") << QStringLiteral("* a\n* b\n\n+ c\n+ d\n\n1) e\n2) f\n\n7. g\n8. h");
        QTest::newRow("loose list") << QStringLiteral("- a\n\n  more a\n- b\n\n1. one\n\n   para\n2. two");
        QTest::newRow("quote with list") << QStringLiteral("> quote\n> lazy\n>\n> - item");
        QTest::newRow("code blocks") << QStringLiteral("    indented\n    code\n\n~~~python\nx = 1\n~~~");
        QTest::newRow("thematic breaks") << QStringLiteral("***\n\n___\n\n- - -");
        QTest::newRow("table alignment") << QStringLiteral("| a | b |\n|:--|--:|\n| 1 | 2 |");
        QTest::newRow("crlf") << QStringLiteral("# Title\r\n\r\nOne\r\ntwo\r\n\r\n- a\r\n- b\r\n");
        // Two spaces make a hard break only when another line follows in the paragraph; here they
        // are plain trailing spaces and still have to be kept.
        QTest::newRow("last line ends in spaces") << QStringLiteral("First\n\nLast line  ");
        QTest::newRow("trailing spaces and blank lines") << QStringLiteral("Para   \n\n\nNext  \n\n");
        QTest::newRow("special spaces") << QStringLiteral("no\u00a0break and a\u2028separator");
        // Both lines read as the same level-one heading, so a spelling looked up by content alone
        // would give one of them the other's form.
        QTest::newRow("same heading twice") << QStringLiteral("Foo\n===\n\n# Foo");
        QTest::newRow("same blocks twice")
            << QStringLiteral("* one\n* two\n\nSee [a]\n\n* one\n* two\n\nSee [a]\n\n\n[a]: /a\n");
        // The first table interrupts a paragraph without a blank line. The last two lines hold
        // pipes but no valid delimiter row, so they remain a paragraph.
        QTest::newRow("table right after a paragraph")
            << QStringLiteral("Prices:\n| a | b |\n|--:|:--|\n| 1 | 2 |\n\nno | table\n|-- not a delimiter\n");
        // Each block is checked against the nodes it was read as in the whole text.
        QTest::newRow("task and bullet items in one list") << QStringLiteral("- [ ] open\n- plain\n- [x] done\n\nafter");
        QTest::newRow("definitions between blocks")
            << QStringLiteral("Intro [a]\n\n[a]: /x \"t\"\n\n- [a] item\n\n[b]: /y\n\n> quote [b]\n");
        QTest::newRow("lazy continuation lines") << QStringLiteral("> quote\nlazy line\n\n- item\nlazy too\n\nend");
        // A row of dashes directly below text underlines a heading and is no thematic break: this
        // reads as a paragraph, a level-two heading, a level-one heading and a paragraph.
        QTest::newRow("setext underline after a paragraph") << QStringLiteral("para\n\nTitle\n---\ntext\n===\n\nend");
        // An open comment runs past blank lines to the end of the text, so the text cannot be cut
        // into blocks at blank lines alone.
        QTest::newRow("unclosed html block at the end") << QStringLiteral("text\n\n<!-- open comment\n\nstill comment");
        QTest::newRow("open fence at the end") << QStringLiteral("text\n\n```\ncode never closed\n");
        QTest::newRow("blank lines inside and after blocks")
            << QStringLiteral("- a\n\n\n- b\n\n\n\n```\nx\n\n\n```\n\n\n![only an image](/i.png)\n\n\n");
        QTest::newRow("realistic post") << QStringLiteral(
            "Last week we finally opened the new workshop.\r\nIt took *months*, but it was worth it.\r\n\r\n"
            "![The new bench](/media/bench.jpg \"Our bench\")\r\n\r\n"
            "## What changed\r\n\r\n- More light\r\n- A <abbr title=\"Computer numerical control\">CNC</abbr> mill\r\n"
            "- Coffee, of course \\*\r\n\r\n"
            "Read the <https://example.com/story> or mail <team@example.com>.  \r\nThanks!\r\n");
        QTest::newRow("realistic release notes") << QStringLiteral(
            "<!-- release: 2.4 -->\n\n# Version 2.4\n\nFixes:\n\n1. Saving no longer\n   drops images.\n"
            "2. `Ctrl`+`S` works in\n   every form.\n\n> **Note:** update the app\n> before Friday.\n\n"
            "| Platform | Status |\n| --- | --- |\n| Linux | ✓ |\n\n[![Build](/badge.svg)](https://ci.example.com)\n");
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
        // The first wait covers starting the web engine and loading the page, hence the start
        // limit in place of the ordinary one.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        const QString back = pageMarkdown(editor->view.get());
        QCOMPARE(back, markdown);
        // The page's own verdict has to agree with the comparison above, since the application
        // sees only this flag.
        QCOMPARE(checked.first().first().toBool(), true);
        // Loading a text must not be reported as an edit, or merely opening a post would count as
        // changing it.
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
                                              << QStringLiteral("Asnake_case and _emphasis_");
        QTest::newRow("entity") << QStringLiteral("&copy; 2024 &amp; &lt;b&gt;")
                                << QStringLiteral("A&copy; 2024 &amp; &lt;b&gt;");
        // The first paragraph changes, while the three newlines after it, the tight table
        // delimiters, the escaped underscore and the trailing spaces further down must stay.
        QTest::newRow("later blocks untouched")
            << QStringLiteral("One\n\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nsnake\\_case  \nend\n")
            << QStringLiteral("AOne\n\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nsnake\\_case  \nend\n");
        // With the letter in front, the number sign no longer starts the line and cannot open a
        // heading, so the touched text is written without its backslash.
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
        // A single character, so exactly one edit is expected. If focusing fails inside the
        // helper, only the helper returns, and the wait below then fails too.
        typeAtStart(editor->view.get(), QStringLiteral("A"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        QCOMPARE(edits.first().first().toString(), expected);
        // The view's own copy must follow the edit as well, not just the signal.
        QCOMPARE(editor->view->markdown(), expected);
    }

    // One keystroke at the start of a stretch of text (the first match of
    // `at`) changes that block by that character only: everything else,
    // including what the editor has no rich form for, stays byte for byte.
    void keystrokeKeepsWhatItDidNotTouch_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QString>("expected");
        // Derives the expected text from the source by inserting the typed letter at the anchor,
        // so a row states only where to type. For the second "Foo" in "Foo\n===\n\n# Foo" the
        // first match is 0, the search resumes at 1 and finds 11, giving "# ZFoo". The page counts
        // occurrences in its shown text instead, so an anchor's first word must have the same
        // occurrence number there as the anchor has in the source.
        const auto row = [](const char *name, const QString &markdown, const QString &at, int occurrence = 0) {
            qsizetype position = markdown.indexOf(at);
            for (int i = 0; i < occurrence; ++i)
                position = markdown.indexOf(at, position + 1);
            // An anchor that is not in the text fails here and adds no row; the check returns from
            // the lambda only, so the following rows are still built.
            QVERIFY2(position >= 0, name);
            QTest::newRow(name) << markdown << at << occurrence << QString(markdown).insert(position, u'Z');
        };
        row("paragraph with image", QStringLiteral("My ![alt](/a.jpg \"t\") text"), QStringLiteral("text"));
        row("before an image", QStringLiteral("My ![alt](/a.jpg \"t\") text"), QStringLiteral("My"));
        row("linked image", QStringLiteral("[![alt](/img.png)](https://example.com) caption"),
            QStringLiteral("caption"));
        row("inline html", QStringLiteral("Press <kbd>Ctrl</kbd>+<kbd>C</kbd> now"), QStringLiteral("Press"));
        row("inside inline html", QStringLiteral("Press <kbd>Ctrl</kbd>+<kbd>C</kbd> now"), QStringLiteral("Ctrl"));
        row("html spanning lines",
            QStringLiteral("Some <strong>bold\ntext</strong> and <a href=\"x\">a\nlink</a> end"),
            QStringLiteral("end"));
        row("soft breaks", QStringLiteral("A hand-wrapped\nparagraph of\nthree lines"), QStringLiteral("three"));
        row("hard breaks", QStringLiteral("hard  \nbreak\\\nback"), QStringLiteral("back"));
        row("escapes in heading", QStringLiteral("### foo \\###"), QStringLiteral("foo"));
        row("escapes in paragraph", QStringLiteral("\\*not\\* a \\_b\\_ &copy; list"), QStringLiteral("list"));
        row("autolink", QStringLiteral("Go <https://example.com?find=\\*> now"), QStringLiteral("Go"));
        row("emphasis spelling", QStringLiteral("_one_ and __two__ end"), QStringLiteral("end"));
        // Starts inside the word, so the caret is within the emphasis and not on its edge, where
        // the letter could fall on either side: the result is "__tZwo__".
        row("inside emphasis", QStringLiteral("_one_ and __two__ end"), QStringLiteral("wo"));
        row("link with title", QStringLiteral("[a](</my url> \"t\") b"), QStringLiteral("b"));
        // The newline ties the anchor to the underlined heading; only the word before it is
        // searched for in the page.
        row("setext heading", QStringLiteral("Foo\n===\n\n# Foo"), QStringLiteral("Foo\n"));
        row("second of two equal headings", QStringLiteral("Foo\n===\n\n# Foo"), QStringLiteral("Foo"), 1);
        // Both paragraphs look the same, so the edit must be matched to the second by its place.
        // The first copy has to keep its underscores too.
        row("second of two equal blocks", QStringLiteral("_one_ [a]\n\n_one_ [a]\n\n[a]: /a\n"), QStringLiteral("one"), 1);
        row("html comments alike", QStringLiteral("a <!-- x -->\n\nb <!-- x -->"), QStringLiteral("b"));
        row("bullet item", QStringLiteral("* one\n* two\n\ntail  "), QStringLiteral("two"));
        row("ordered item", QStringLiteral("1) one\n2) two"), QStringLiteral("two"));
        row("task item", QStringLiteral("- [ ] open\n- [x] done"), QStringLiteral("done"));
        row("blockquote", QStringLiteral("> quote\n> lazy\n\nafter"), QStringLiteral("lazy"));
        // Typing inside the block must keep the tilde fence and the language name, not switch to
        // backticks.
        row("fenced code", QStringLiteral("~~~python\nx = 1\n~~~\n\nafter"), QStringLiteral("x ="));
        row("indented code", QStringLiteral("    code\n    more\n\nafter"), QStringLiteral("more"));
        row("table cell", QStringLiteral("| a | long |\n|:--|--:|\n| 1 | 2 |"), QStringLiteral("2 |"));
        row("crlf paragraph", QStringLiteral("One\r\ntwo\r\n\r\n- a\r\n- b\r\n"), QStringLiteral("two"));
        // The carriage return is part of the anchor only; what is tested is that the line endings
        // around an edited list stay CRLF.
        row("crlf list", QStringLiteral("One\r\ntwo\r\n\r\n- a\r\n- b\r\n"), QStringLiteral("b\r"));
        row("last line ends in spaces", QStringLiteral("First\n\nLast line  "), QStringLiteral("line"));
        row("special spaces", QStringLiteral("no\u00a0break and a\u2028separator"), QStringLiteral("and"));

        // Written by hand the way people write: opens rich and keeps its spelling around an edit.
        const QString references = QStringLiteral(
            "Our [new home][docs], [GitHub] and [the FAQ][] moved.\n\n![The logo][logo] is new.\n\n"
            "[docs]: https://docs.example.com \"Docs\"\n[github]: <https://github.example.com/x>\n"
            "[the faq]: /faq\n[logo]: /logo.png\n");
        // The edited paragraph holds full, shortcut and collapsed references. They must not be
        // resolved into inline links, and the definitions below must stay, including "[github]",
        // which matches "[GitHub]" because labels ignore case.
        row("full reference", references, QStringLiteral("moved"));
        row("inside a reference's text", references, QStringLiteral("home"));
        // Typed at the start of a reference, the character stands before it.
        row("before a shortcut reference", references, QStringLiteral("[GitHub]"));
        row("before a collapsed reference", references, QStringLiteral("[the FAQ]"));
        row("image reference", references, QStringLiteral("is new"));
        row("definitions first", QStringLiteral("[a]: /a\n\nSee [a] and [b][a].\n"), QStringLiteral("and"));
        // The search is case-sensitive, so it passes over "Title" and lands in "Sub title"; the
        // underline must keep its nine dashes although the heading grows by a letter.
        row("setext headings", QStringLiteral("Title\n=====\n\nSub title\n---------\n\ntext"), QStringLiteral("title"));
        row("multi-line setext heading", QStringLiteral("A long\ntitle\n===\n\nbody"), QStringLiteral("body"));
        row("plus bullets", QStringLiteral("+ one\n+ two\n"), QStringLiteral("two"));
        row("star bullets", QStringLiteral("* one\n* two\n"), QStringLiteral("one"));
        // The list has to keep counting from 7 after an edit to its second item.
        row("ordered list from 7", QStringLiteral("7. seven\n8. eight\n"), QStringLiteral("eight"));
        // The inner items are indented by four spaces where two would do, and that width must
        // survive an edit inside them.
        row("indented nested list", QStringLiteral("- fruit\n    - apple\n    - pear\n- veg\n"), QStringLiteral("pear"));
        row("loose list", QStringLiteral("- one\n\n- two\n\n- three\n"), QStringLiteral("two"));
        row("backslash hard break", QStringLiteral("first\\\nsecond line"), QStringLiteral("line"));
        row("two-space hard break", QStringLiteral("first  \nsecond line"), QStringLiteral("line"));
        row("underscore and star emphasis", QStringLiteral("_one_ *two* __three__ **four** five"),
            QStringLiteral("five"));
        row("code span inside emphasis", QStringLiteral("*a `*`* and b"), QStringLiteral("b"));
        // The caret stands at the very start of the paragraph, which is also the start of the
        // emphasis; the letter is expected inside it, as "*Za".
        row("inside emphasis with a code span", QStringLiteral("*a `*`* and b"), QStringLiteral("a "));
        row("link syntax", QStringLiteral("[a](</my url> \"t\") and <https://example.com> b"), QStringLiteral("b"));
        // The outer fence needs its four backticks: written with three, it would be closed by the
        // inner fence.
        row("code fence holding a fence", QStringLiteral("````md\n```\ncode\n```\n````\n\nafter"),
            QStringLiteral("after"));
        // Paired with the sample posts by position, so the order has to match theirs. The size
        // check below keeps the indexing in range when a sample is added without an anchor.
        const QStringList anchors{QStringLiteral("worth"), QStringLiteral("Faster"), QStringLiteral("Questions"),
                                  QStringLiteral("Chill"), QStringLiteral("Saving")};
        const auto samples = MarkdownSamples::realisticPosts();
        QCOMPARE(samples.size(), anchors.size());
        for (qsizetype i = 0; i < samples.size(); ++i)
            row(samples[i].name, samples[i].markdown, anchors[i]);
    }

    void keystrokeKeepsWhatItDidNotTouch()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, at);
        QFETCH(int, occurrence);
        QFETCH(QString, expected);
        auto editor = makeEditor(markdown);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        QCOMPARE(checked.first().first().toBool(), true);
        // Checked before typing, so a difference made by loading is not mistaken for one made by
        // the keystroke.
        QCOMPARE(pageMarkdown(editor->view.get()), markdown);
        QVERIFY(edits.isEmpty());
        QWidget *input = EditorPageTest::focusEditor(editor->view.get());
        QVERIFY(input && input->hasFocus());
        // Focus comes first and the caret second, because the key event goes to the focused widget
        // and lands wherever the page's selection is at that moment.
        QVERIFY(placeCaretBefore(editor->view.get(), visibleText(at), occurrence));
        QTest::keyClick(input, 'Z');
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        // Compares the whole text, so a change anywhere outside the typed letter fails the row.
        QCOMPARE(edits.first().first().toString(), expected);
    }

    // A block the editor cannot take in whole (emphasis inside emphasis) is
    // marked wherever it stands before it is edited, and stays as written
    // while the user edits elsewhere.
    void unkeptBlocksAreMarkedAndLeftAlone()
    {
        const QString markdown =
            QStringLiteral("See *(*the docs*)*.\n\n[docs]: https://example.com/docs\n\nplain\n\nSee *(*the docs*)*.\n");
        auto editor = makeEditor(markdown);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        // False says that some block cannot be held in full by the editor. It does not mean that
        // the text was altered: the page still returns the source unchanged below.
        QCOMPARE(checked.first().first().toBool(), false);
        // Reads the marked top-level blocks in document order. Two entries show that both copies
        // are marked and that the plain paragraph and the definition are not.
        QCOMPARE(evaluate(editor->view->page(), QStringLiteral(
            "[...document.querySelectorAll('.ProseMirror > .unkept')].map((e) => e.textContent).join('|')")).toString(),
                 QStringLiteral("See (the docs).|See (the docs)."));
        QCOMPARE(pageMarkdown(editor->view.get()), markdown);

        QWidget *input = EditorPageTest::focusEditor(editor->view.get());
        QVERIFY(input && input->hasFocus());
        QVERIFY(placeCaretBefore(editor->view.get(), QStringLiteral("plain"), 0));
        QTest::keyClick(input, 'Z');
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        // The edit touches only the paragraph between the marked blocks, so both of them have to
        // come back with their nested asterisks.
        QCOMPARE(edits.first().first().toString(), QString(markdown).replace(QStringLiteral("plain"), QStringLiteral("Zplain")));
    }

    // Undo right after a text is loaded has nothing to take back: it never
    // brings back the empty page or a text loaded before.
    void undoRightAfterLoadingKeepsTheText()
    {
        auto editor = makeEditor(QStringLiteral("First text"));
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        // Replaces the text in the loaded page, so there are two earlier states an undo could
        // wrongly return to: the empty page and the first text.
        editor->view->setMarkdown(QStringLiteral("Second text"));
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, timeoutMs);
        // Attached after both loads, so the only edits it can record come from the keys below.
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QWidget *input = EditorPageTest::focusEditor(editor->view.get());
        QVERIFY(input && input->hasFocus());
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        // An undo that does nothing gives no signal to wait for, so a typed mark follows it. Had
        // the undo changed the text, its edit would come first or the mark would follow the wrong
        // text.
        QTest::keyClicks(input, QStringLiteral("!"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        QCOMPARE(edits.first().first().toString(), QStringLiteral("Second text!"));
    }

    // A text that ends with a table or a list has an empty line below it to
    // type on, and what is typed there becomes a block of its own.
    void typingBelowAClosingBlockAddsABlock_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("table") << QStringLiteral("Prices\n\n| a | b |\n|:--|--:|\n| 1 | 2 |");
        QTest::newRow("list") << QStringLiteral("* one\n* two");
    }

    void typingBelowAClosingBlockAddsABlock()
    {
        QFETCH(QString, markdown);
        auto editor = makeEditor(markdown);
        QSignalSpy checked(editor->view.get(), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        // The extra empty line exists only in the editor and must not count as a difference from
        // the source.
        QCOMPARE(checked.first().first().toBool(), true);
        // The line is there from the start, for a click below the block.
        QCOMPARE(evaluate(editor->view->page(), QStringLiteral(
            "(() => { const last = document.querySelector('.ProseMirror').lastElementChild;"
            " return last.tagName + ':' + last.textContent; })()")).toString(),
                 QStringLiteral("P:"));
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        QWidget *input = EditorPageTest::focusEditor(editor->view.get());
        QVERIFY(input && input->hasFocus());
        // Moves to the end of the document, which is that empty line and not the last cell or
        // item.
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(edits.size(), 1, timeoutMs);
        // The new paragraph is set off by a blank line, as in "* one\n* two\n\nx"; without it the
        // letter would continue the last item or add a table row.
        QCOMPARE(edits.first().first().toString(), markdown + QStringLiteral("\n\nx"));
    }

    // The page draws with the application's palette, light or dark, and
    // follows it when it changes while the editor is open.
    void pageTakesItsColoursFromThePalette()
    {
        auto editor = makeEditor(QStringLiteral("Text with [a link](https://example.com) and `code`"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->isReady(), startTimeoutMs);
        QWebEnginePage *page = editor->view->page();
        // Reads a computed style, so it sees the colour in effect whichever rule set it. The
        // selector is put between single quotes as it is and must hold none itself. Without a
        // pseudo-element the script passes null, which asks for the element's own style.
        const auto style = [page](const QString &selector, const QString &property, const QString &pseudo = {}) {
            return evaluate(page, QStringLiteral("getComputedStyle(document.querySelector('%1'), %3).%2")
                                      .arg(selector, property, pseudo.isEmpty() ? QStringLiteral("null")
                                                                                : TipTapEditorController::scriptString(pseudo)))
                .toString();
        };
        // Formats a colour the way the browser reports an opaque one, with a space after each
        // comma, because the comparison is between strings.
        const auto rgb = [](const QColor &color) {
            return QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
        };
        QTRY_COMPARE_WITH_TIMEOUT(style(QStringLiteral(".ProseMirror"), QStringLiteral("color")),
                                  rgb(editor->view->palette().color(QPalette::Text)), timeoutMs);

        QPalette dark = editor->view->palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::Window, QColor(40, 40, 42));
        dark.setColor(QPalette::Text, QColor(232, 232, 230));
        dark.setColor(QPalette::WindowText, QColor(232, 232, 230));
        dark.setColor(QPalette::Link, QColor(122, 172, 255));
        dark.setColor(QPalette::Highlight, QColor(58, 92, 160));
        dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        editor->view->setPalette(dark);
        // Only the text colour is waited for. The checks after it read at once, so the page has to
        // take over the whole palette in one step.
        QTRY_COMPARE_WITH_TIMEOUT(style(QStringLiteral(".ProseMirror"), QStringLiteral("color")),
                                  QStringLiteral("rgb(232, 232, 230)"), timeoutMs);
        QCOMPARE(style(QStringLiteral(".ProseMirror a"), QStringLiteral("color")), QStringLiteral("rgb(122, 172, 255)"));
        // The code background is the text colour at 12 percent opacity, which is why it follows
        // the palette without a colour of its own.
        QCOMPARE(style(QStringLiteral(".ProseMirror code"), QStringLiteral("backgroundColor")),
                 QStringLiteral("rgba(232, 232, 230, 0.12)"));
        QCOMPARE(style(QStringLiteral(".ProseMirror p"), QStringLiteral("backgroundColor"), QStringLiteral("::selection")),
                 QStringLiteral("rgb(58, 92, 160)"));
        QCOMPARE(style(QStringLiteral(".ProseMirror p"), QStringLiteral("color"), QStringLiteral("::selection")),
                 QStringLiteral("rgb(255, 255, 255)"));
        // The page must also tell the browser that it is dark, because parts the browser draws
        // itself follow this setting.
        QCOMPARE(evaluate(page, QStringLiteral("document.documentElement.style.colorScheme")).toString(),
                 QStringLiteral("dark"));

        // Back to the application's own palette.
        editor->view->setPalette(QPalette());
        QTRY_COMPARE_WITH_TIMEOUT(style(QStringLiteral(".ProseMirror"), QStringLiteral("color")),
                                  rgb(QApplication::palette().color(QPalette::Text)), timeoutMs);
    }

    // What the page's setContent receives, recorded from now on.
    static void recordSetContent(TipTapWebView *view)
    {
        // Wraps the page's function and passes the call on with its remaining arguments and
        // result, so the editor behaves as before. It needs a loaded page, and only texts sent
        // after it are recorded.
        evaluate(view->page(), QStringLiteral(
            "window.received = []; const setContent = editorBridge.setContent;"
            " editorBridge.setContent = (text, ...rest) => { window.received.push(text); return setContent(text, ...rest); };"));
    }

    void textArrivesInThePageUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("He said \"hi\" and 'bye' `x`");
        // Holds a backslash followed by the letter n, which must not become a line break when the
        // text is put into a script.
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\to \\n is not a line break \\\\");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\n\n");
        // Would run as a script if the text were ever written into the page as markup; the
        // leftover variable gives that away.
        QTest::newRow("closing script tag") << QStringLiteral("</script><script>window.hacked = 1</script>");
        // Older JavaScript ended a string literal at these two characters, so text placed in a
        // script unescaped could break it.
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
        // Would be evaluated if the text were placed in a template literal.
        QTest::newRow("template syntax") << QStringLiteral("${window.hacked = 1}");
    }

    void textArrivesInThePageUnchanged()
    {
        QFETCH(QString, text);
        // Opened without text and waited for, so the load has already sent its empty text before
        // the recording starts and the test's own text is the first one recorded.
        auto editor = makeEditor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->isReady(), startTimeoutMs);
        recordSetContent(editor->view.get());
        editor->view->setMarkdown(text);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(editor->view->page(), QStringLiteral("window.received.length")).toInt(), 1,
                                  timeoutMs);
        // Looks at what the page was handed, not at what the editor made of it, so a fault in
        // passing the text is told apart from one in reading Markdown.
        QCOMPARE(evaluate(editor->view->page(), QStringLiteral("window.received[0]")).toString(), text);
        QVERIFY(evaluate(editor->view->page(), QStringLiteral("window.hacked === undefined")).toBool());
    }

    // The page answers its pending calls while the view is being torn down.
    void closingWithTextInFlight()
    {
        // Repeated because how far the page has got when the view goes away varies from run to
        // run.
        for (int round = 0; round < 5; ++round) {
            auto editor = makeEditor();
            QTRY_VERIFY_WITH_TIMEOUT(editor->view->isReady(), startTimeoutMs);
            editor->view->setMarkdown(QStringLiteral("text %1").arg(round));
            // Destroyed straight after sending, without a turn of the event loop, so the page's
            // answers are still outstanding.
            editor->view.reset();
            // The controller outlives the view here and must have let go of it, or later calls
            // would reach a destroyed object.
            QVERIFY(!editor->controller.webView());
        }
    }

    void loadSendsTheTextOfThatMoment()
    {
        auto editor = makeEditor(QStringLiteral("first"));
        QSignalSpy sent(editor->view.get(), &TipTapWebView::contentSent);
        editor->view->setMarkdown(QStringLiteral("second"));
        editor->view->setMarkdown(QStringLiteral("third"));
        // Nothing may be sent to a page that is not loaded yet; the two texts set above only
        // replace the one that is waiting.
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
        // Checked at once, so the decision not to send has to be made inside the call. Sending the
        // text back would replace the document under the user while they type.
        QCOMPARE(sent.size(), 1);
        editor->view->setMarkdown(QStringLiteral("Other"));
        editor->view->setMarkdown(QStringLiteral("Other"));
        // The first call sends the new text and the second finds it already sent, so the count
        // goes from 1 to 2 and not to 3.
        QCOMPARE(sent.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(pageMarkdown(editor->view.get()), QStringLiteral("Other"), timeoutMs);
        // By now the page has taken the new text, so an edit wrongly reported for it would have
        // had time to arrive.
        QCOMPARE(edits.size(), 1);
    }

    void reportsHeightAndIgnoresMalformedMessages()
    {
        auto editor = makeEditor(QStringLiteral("Short"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->contentHeight() > 0, startTimeoutMs);
        QSignalSpy heights(editor->view.get(), &TipTapWebView::contentHeightChanged);
        QSignalSpy edits(editor->view.get(), &TipTapWebView::markdownChanged);
        // Posts a height that is no number, a text that is no string and an unknown message, then
        // a valid edit. Messages arrive in order, so once the valid one is seen the others have
        // been handled. Had 42 been converted to text, it would be the first edit instead.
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
        // Twenty paragraphs in place of one must give well over five times the height; the wide
        // margin leaves room for padding and differences between fonts.
        QTRY_VERIFY_WITH_TIMEOUT(editor->view->contentHeight() > shortHeight * 5, timeoutMs);
    }

    // The spy on refused navigations names its signal as a string, because the view hands out its
    // page as the base class, which does not declare it. The name is resolved at run time, so
    // renaming the signal breaks this test without a compile error.
    void refusesNavigationAndOpensFollowedLinksOutside()
    {
        LinkCatcher catcher;
        // Applies to the whole process until it is unset at the end. The catcher is created before
        // the editor, so it is still there while the editor's page is being destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto editor = makeEditor(
            QStringLiteral("Go to [the site](https://example.com/page) or [the shop](https://example.com/shop) now"));
        TipTapWebView *view = editor->view.get();
        QTRY_VERIFY_WITH_TIMEOUT(view->isReady(), startTimeoutMs);
        const QUrl editorUrl = view->url();

        // An address loaded into the view is refused and opened nowhere.
        QSignalSpy refused(view->page(), SIGNAL(navigationRefused(QUrl)));
        const QUrl typed(QStringLiteral("https://example.org/"));
        view->load(typed);
        // One at a time: a second navigation started at once may cancel the first before it is asked about.
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, timeoutMs);
        QCOMPARE(refused.at(0).first().toUrl(), typed);
        // Nobody clicked a link for this address, so refusing it must not hand it to the browser
        // either.
        QVERIFY(catcher.urls.isEmpty());

        // A navigation the page's script starts is refused too; Qt reports it
        // like a followed link, so it opens in the browser (before the refusal is signalled).
        const QUrl scripted(QStringLiteral("https://example.net/elsewhere"));
        evaluate(view->page(), QStringLiteral("location.href = '%1'").arg(scripted.toString()));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, timeoutMs);
        QCOMPARE(refused.at(1).first().toUrl(), scripted);
        QCOMPARE(catcher.urls, QList<QUrl>{scripted});
        QCOMPARE(view->url(), editorUrl);
        // The page's own script object is still there, which shows that the editor was neither
        // replaced nor reloaded by the two attempts.
        QCOMPARE(evaluate(view->page(), QStringLiteral("typeof editorBridge")).toString(), QStringLiteral("object"));
        // Emptied so that the wait after the clicks below sees only what those clicks open.
        catcher.urls.clear();

        // A plain click on the first link only places the cursor in it; a
        // Ctrl+click on the second opens that one in the browser. The page
        // handles the clicks in turn, so once the second link has arrived the
        // first would have been there before it.
        const auto linkCenter = [view](int index) {
            // Asks the page where the link is laid out, since the position depends on fonts and
            // wrapping. The result is relative to the visible part of the page, and so is the
            // position of a click sent to the input widget.
            const QVariantList point = evaluate(view->page(), QStringLiteral(
                "(() => { const r = document.querySelectorAll('a')[%1].getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2]; })()").arg(index)).toList();
            // An answer of any other shape gives a null point, which the check below catches
            // before anything is clicked.
            return point.size() == 2 ? QPoint(qRound(point[0].toDouble()), qRound(point[1].toDouble())) : QPoint();
        };
        const QPoint site = linkCenter(0);
        const QPoint shop = linkCenter(1);
        QVERIFY(!site.isNull() && !shop.isNull());
        QWidget *input = EditorPageTest::focusEditor(view);
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, site);
        // Waits until the caret stands in the first link with nothing selected. This shows that
        // the click reached the link, so the missing browser call is not just a missed click.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view->page(), QStringLiteral(
            "(() => { const s = getSelection(); const a = s.anchorNode && s.anchorNode.parentElement.closest('a');"
            " return s.isCollapsed && a ? a.href : ''; })()")).toString(),
                                  QStringLiteral("https://example.com/page"), timeoutMs);
        QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, shop);
        QTRY_VERIFY_WITH_TIMEOUT(!catcher.urls.isEmpty(), timeoutMs);
        // Exactly one address: the plain click must have opened nothing, and the Ctrl+click must
        // have opened its own link once.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/shop"))});
        // Still the two refusals from before, so opening the link did not go through an attempt to
        // navigate the editor's page.
        QCOMPARE(refused.size(), 2);
        QCOMPARE(view->url(), editorUrl);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

private:
    // The text the editor shows for a stretch of source: its first word.
    static QString visibleText(const QString &source)
    {
        // Letters and digits of any script count, while brackets, pipes and underscores do not:
        // "[GitHub]" gives "GitHub" and "2 |" gives "2". A source without a letter or digit gives
        // an empty string.
        static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
        return word.match(source).captured();
    }

    // Puts the page's caret before an occurrence of `text` in the editor's own text.
    static bool placeCaretBefore(TipTapWebView *view, const QString &text, int occurrence)
    {
        // Walks the editor's text nodes in order, passing over parts that cannot be edited, and
        // carries the number of matches to skip from one node to the next. For the second of two
        // "Foo" headings, the first node uses up the skip and the second takes the caret. A match
        // has to lie within one node, so a word divided by formatting is not found and the result
        // is false.
        const QString script = QStringLiteral(
            "(() => { const root = document.querySelector('.ProseMirror');"
            " const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);"
            " let skip = %2;"
            " for (let node = walker.nextNode(); node; node = walker.nextNode()) {"
            "  if (node.parentElement.closest('[contenteditable=false]')) continue;"
            "  let at = node.data.indexOf(%1);"
            "  while (at >= 0 && skip > 0) { skip -= 1; at = node.data.indexOf(%1, at + 1); }"
            "  if (at < 0) continue;"
            "  const range = document.createRange(); range.setStart(node, at); range.collapse(true);"
            "  const s = getSelection(); s.removeAllRanges(); s.addRange(range); return true; }"
            " return false; })()").arg(TipTapEditorController::scriptString(text)).arg(occurrence);
        return evaluate(view->page(), script).toBool();
    }

    static void typeAtStart(TipTapWebView *view, const QString &text)
    {
        QWidget *input = EditorPageTest::focusEditor(view);
        QVERIFY(input && input->hasFocus());
        // Goes to the start of the document, not just of the line, so the typing lands in the
        // first block wherever the caret was.
        QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
        // Sends one key event per character, and the page may report each as an edit of its own;
        // callers that expect a single edit pass a single character.
        QTest::keyClicks(input, text);
    }
};

EDITOR_PAGE_TEST_MAIN(TestTipTapWebView)
#include "tst_tiptapwebview.moc"
