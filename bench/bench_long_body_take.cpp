// A rich editor holding a long body (about 600,000 characters by default) in
// a form that scrolls, laid out as the application lays it out: as tall as its
// text up to MarkdownEditorField::maximumEditorHeight(), the page scrolling its
// own text past that. With --uncapped the editor is as tall as its text however
// long, and with --limit the text scrolls in the page past that many points
// instead: what places that limit.
//
// Checks that a take (what Save and every way out of a form do first) right
// after typing finishes within its bound of 500 ms with what was typed
// collected, after one key and after a word typed at once, and reports the
// longest the application's own thread was held while the page handled a key
// (drawing an editor many screens tall holds it for seconds).
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu bench_long_body_take [characters] [--uncapped | --limit points]
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/AwaitTask.h"
#include "support/EditorPageTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

QString longBody(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("Paragraph %1 has *some* text, `code` and [a link](https://example.com/%1).\n\n").arg(i);
    return text + QStringLiteral("End");
}

// Types `keys` at once, then takes the page's text as Save would. Returns how
// long the take ran, or -1 when it did not collect what was typed.
qint64 typeThenTake(MarkdownEditorField &field, QWidget *input, const QString &keys)
{
    QTest::keyClicks(input, keys);
    QElapsedTimer taking;
    taking.start();
    awaitTask(field.takePageText());
    const qint64 took = taking.elapsed();
    const bool collected = !field.hasTextOnItsWay() && field.text().endsWith(keys);
    // The page settles before the next round.
    QTest::qWait(200);
    return collected ? took : -1;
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

// Prints the median and the longest of `times` (a take that missed what was
// typed counts as -1); true when each is under `bound` (if any).
bool report(const char *what, QList<qint64> times, qint64 bound = 0)
{
    const auto missed = std::count(times.cbegin(), times.cend(), -1);
    times.removeAll(-1);
    std::sort(times.begin(), times.end());
    const qint64 median = times.isEmpty() ? 0 : times.at(times.size() / 2);
    const qint64 longest = times.isEmpty() ? 0 : times.last();
    std::printf("%s: median %lld ms, longest %lld ms", what, static_cast<long long>(median),
                static_cast<long long>(longest));
    if (bound > 0)
        std::printf(" (bound %lld ms), %lld of %lld past it or missing what was typed", static_cast<long long>(bound),
                    static_cast<long long>(missed + std::count_if(times.cbegin(), times.cend(),
                                                                 [bound](qint64 t) { return t >= bound; })),
                    static_cast<long long>(missed + times.size()));
    std::printf("\n");
    return missed == 0 && (bound == 0 || longest < bound);
}

} // namespace

int main(int argc, char **argv)
{
    EditorPageTest::prepareApplication();
    QApplication app(argc, argv);
    qsizetype size = 600000;
    // The editor's height limit in place of the application's; 0: none.
    std::optional<int> limit;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--uncapped")
            limit = 0;
        else if (argument == "--limit" && i + 1 < argc)
            limit = QByteArray(argv[++i]).toInt();
        else
            size = argument.toLongLong();
    }
    const QString body = longBody(size);

    // A form as the application shows one, a screen tall and as wide as a
    // form's page gets: the field in a scroll area, with the page's margins.
    QScrollArea form;
    form.setWidgetResizable(true);
    form.setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 20);
    auto *field = new MarkdownEditorField(QStringLiteral("Body"), true, std::nullopt);
    layout->addWidget(field);
    layout->addStretch();
    form.setWidget(content);
    form.resize(860 + form.verticalScrollBar()->sizeHint().width(), 800);
    field->setText(body);
    form.show();
    TipTapWebView *view = EditorPageTest::webView(*field);
    if (limit && view) {
        // After the field's own fitting, which it overrides.
        const int tallest = *limit > 0 ? std::max(*limit, MarkdownEditorField::minimumEditorHeight) : QWIDGETSIZE_MAX;
        QObject::connect(view, &TipTapWebView::contentHeightChanged, view, [view, tallest](double height) {
            view->setFixedHeight(std::clamp(qCeil(height), MarkdownEditorField::minimumEditorHeight, tallest));
        });
    }
    QWidget *input = EditorPageTest::focusAtEnd(*field, body);
    if (!input || !view) {
        std::printf("the editor did not show the body\n");
        return 1;
    }
    EditorPageTest::waitUntil([view] { return view->contentHeight() > 0; }, 5000);
    std::printf("%lld characters, text %.0f px tall in an editor %d × %d px (%s)\n",
                static_cast<long long>(body.size()), view->contentHeight(), view->width(), view->height(),
                !limit           ? "as the application lays it out"
                : *limit > 0     ? "held to the limit given"
                                 : "as tall as its text");

    // The page settles (the caret scrolled into view, the first frames drawn).
    QTest::qWait(1000);
    QList<qint64> afterKey;
    for (const char key : QByteArrayLiteral("abcdefgh"))
        afterKey.append(typeThenTake(*field, input, QString(QLatin1Char(key))));
    QList<qint64> afterWord;
    for (const char *word : {" word", " more", " text", " here"})
        afterWord.append(typeThenTake(*field, input, QString::fromLatin1(word)));
    QList<qint64> held;
    for (const char key : QByteArrayLiteral("stuvwxyz"))
        held.append(longestHeldAfterKey(*field, input, key));
    bool withinBound = report("take right after a key", afterKey, 500);
    withinBound = report("take right after a word typed at once", afterWord, 500) && withinBound;
    report("application held while the page handled a key", held);
    std::printf("%s\n", withinBound ? "every take within its bound" : "a take ran past its bound or missed a key");
    return withinBound ? 0 : 1;
}
