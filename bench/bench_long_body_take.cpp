// A rich editor holding a long body (about 600,000 characters by default), as
// the application shows it: the editor no taller than the screen, the page
// scrolling its own text. Checks that a take (what Save and every way out of a
// form do first) right after typing finishes within its bound of 500 ms with
// what was typed collected, after one key and after a word typed at once, and
// reports the longest the application's own thread was held while the page
// handled a key (drawing an editor as tall as such a body held it for seconds).
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu bench_long_body_take [characters]
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/AwaitTask.h"
#include "support/EditorPageTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QString longBody(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("Paragraph %1 has *some* text, `code` and [a link](https://example.com/%1).\n\n").arg(i);
    return text + QStringLiteral("End");
}

// Types `keys` at once, then takes the page's text as Save would; prints how
// long the take ran and whether it collected what was typed.
bool typeThenTake(MarkdownEditorField &field, QWidget *input, const char *keys)
{
    QTest::keyClicks(input, QString::fromLatin1(keys));
    QElapsedTimer taking;
    taking.start();
    awaitTask(field.takePageText());
    const qint64 took = taking.elapsed();
    const bool collected = !field.hasTextOnItsWay() && field.text().endsWith(QString::fromLatin1(keys));
    std::printf("take right after typing \"%s\": %lld ms (bound 500), %s\n", keys, static_cast<long long>(took),
                collected ? "collected" : "NOT collected");
    return collected && took < 500;
}

// The longest stretch the event loop did not run while the page handled a
// key and reported its edit.
qint64 longestHeldAfterKey(MarkdownEditorField &field, QWidget *input, char key)
{
    const QString before = field.text();
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
    });
    QTest::keyClick(input, key);
    sinceTick.start();
    ticks.start();
    EditorPageTest::waitUntil([&field, &before] { return field.text() != before; }, 5000);
    QTest::qWait(300);
    ticks.stop();
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    EditorPageTest::prepareApplication();
    QApplication app(argc, argv);
    const qsizetype size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 600000;
    const QString body = longBody(size);

    MarkdownEditorField field(QStringLiteral("Body"), true, std::nullopt);
    field.resize(640, 400);
    field.setText(body);
    field.show();
    QWidget *input = EditorPageTest::focusAtEnd(field, body);
    TipTapWebView *view = EditorPageTest::webView(field);
    if (!input || !view) {
        std::printf("the editor did not show the body\n");
        return 1;
    }
    EditorPageTest::waitUntil([view] { return view->contentHeight() > 0; }, 5000);
    std::printf("%lld characters, text %.0f px tall in an editor %d px tall\n", static_cast<long long>(body.size()),
                view->contentHeight(), view->height());

    bool withinBound = true;
    for (const char *keys : {"a", "b", "c", " word", " more"})
        withinBound = typeThenTake(field, input, keys) && withinBound;
    for (const char key : {'x', 'y', 'z'})
        std::printf("application held while the page handled a key: %lld ms\n",
                    static_cast<long long>(longestHeldAfterKey(field, input, key)));
    std::printf("%s\n", withinBound ? "every take within its bound" : "a take ran past its bound or missed a key");
    return withinBound ? 0 : 1;
}
