// Time from creating a MarkdownEditorField to its rich editor being ready and
// showing the text: cold (the first editor of the process starts Qt WebEngine)
// and warm (later editors share the running engine and profile).
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu bench_editor_startup [ROUNDS]
//   (one command line)
//
// (the environment is needed only without a display or when running as root).
// Warm editors are opened after the application has been idle for a moment, as
// when a user opens one form after another; "back to back" opens them without pause.
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/RichTextEditor.h"
#include "platform/MemoryReuse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString sampleText = QStringLiteral(
    "# Spring menu\n\nOur *new* menu has **three** courses & a dessert of the day.\n\n"
    "| Course | Price |\n|:--|--:|\n| Soup | 5 |\n| Tart | 7 |\n\n"
    "1. Order at the bar\n2. Take a seat\n\n> Best in town.\n\n"
    "```\nnot *markup*\n```\n\nVisit [our site](https://example.com).\n");

// Milliseconds until the field's editor has received and shown the text, or -1.
qint64 timeOneEditor()
{
    QElapsedTimer timer;
    timer.start();
    auto field = std::make_unique<MarkdownEditorField>(QStringLiteral("Body"));
    field->resize(700, 500);
    field->setText(sampleText);
    field->show();

    if (!field->webView())
        return -1;
    QEventLoop loop;
    bool shown = false;
    field->webView()->onContentRoundTripChecked(&loop, [&](bool) {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return shown ? timer.elapsed() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MemoryReuse::keepFreedBlocks(); // as the application's main() does
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const qint64 cold = timeOneEditor();
    QList<qint64> warm;
    for (int i = 0; i < rounds; ++i) {
        idle();
        warm << timeOneEditor();
    }
    std::sort(warm.begin(), warm.end());
    QList<qint64> backToBack;
    for (int i = 0; i < rounds; ++i)
        backToBack << timeOneEditor();
    std::sort(backToBack.begin(), backToBack.end());

    std::printf("cold: %lld ms (goal < 800)\n", static_cast<long long>(cold));
    std::printf("warm: median %lld ms, min %lld ms, max %lld ms over %d editors (goal < 150)\n",
                static_cast<long long>(warm.at(warm.size() / 2)), static_cast<long long>(warm.first()),
                static_cast<long long>(warm.last()), rounds);
    std::printf("back to back: median %lld ms, min %lld ms, max %lld ms over %d editors\n",
                static_cast<long long>(backToBack.at(backToBack.size() / 2)),
                static_cast<long long>(backToBack.first()), static_cast<long long>(backToBack.last()), rounds);
    return cold < 0 || warm.first() < 0 ? 1 : 0;
}
