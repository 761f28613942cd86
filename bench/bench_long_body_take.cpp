// How long a take (what Save and every way out of a form do first) runs right
// after a key typed into a rich editor holding a long body (about 600,000
// characters), against its bound of 500 ms; and, for the same key, how long
// the page takes to handle it with the editor as tall as its text and with
// the editor held to a screen's height.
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

#include <cstdio>

namespace {

QString longBody(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("Paragraph %1 has *some* text, `code` and [a link](https://example.com/%1).\n\n").arg(i);
    return text + QStringLiteral("End");
}

// A key, then the time until the page has handled it (a script sent after the
// key is answered after it).
qint64 keyHandled(QWidget *input, QWebEnginePage *page, char key)
{
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(input, key);
    EditorPageTest::evaluate(page, QStringLiteral("true"));
    return timer.elapsed();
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
    std::printf("%lld characters, editor %d px tall\n", static_cast<long long>(body.size()), view->height());

    const char keys[] = {'a', 'b', 'c'};
    for (const char key : keys) {
        QTest::keyClick(input, key);
        QElapsedTimer taking;
        taking.start();
        awaitTask(field.takePageText());
        std::printf("take right after a key: %lld ms (bound 500), %s\n", static_cast<long long>(taking.elapsed()),
                    field.hasTextOnItsWay() ? "the key still on its way" : "the key collected");
    }
    for (const char key : keys)
        std::printf("a key handled by the page, editor as tall as its text: %lld ms\n",
                    static_cast<long long>(keyHandled(input, view->page(), key)));
    // Held to a screen's height, as if the editor scrolled its own text: what
    // drawing the whole tall editor costs is the difference.
    view->setMinimumHeight(0);
    view->setMaximumHeight(800);
    QTest::qWait(500);
    for (const char key : keys)
        std::printf("a key handled by the page, editor 800 px tall: %lld ms\n",
                    static_cast<long long>(keyHandled(input, view->page(), key)));
    return 0;
}
