// What the editor page does to Markdown it did not write: loads every
// document of a corpus as the application does, counts the documents it
// refuses (opens as source), any change without an edit, and types one
// character into each top-level block to check that only that character
// changes. Then times open and read-back of a 50 KB post.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
//   QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu bench_markdown_fidelity [-v]
//
// The corpus: the CommonMark examples (from the commonmark-spec package
// that `npm ci` installs in web/editor) and the realistic posts of the tests.
// -v lists the documents behind every failure.
#include "components/editor/TipTapEditorController.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "support/EditorPageTest.h"
#include "support/MarkdownSamples.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

const QString editorDir = QStringLiteral(LARKSPINDLE_EDITOR_PAGE_DIR);

QJsonArray commonMarkExamples()
{
    QProcess node;
    node.setWorkingDirectory(editorDir + QStringLiteral("/corpus"));
    node.start(QStringLiteral("node"), {QStringLiteral("commonmark-examples.mjs")});
    if (!node.waitForFinished(60000) || node.exitCode() != 0) {
        std::fprintf(stderr, "could not read the CommonMark examples (run npm ci in web/editor): %s\n",
                     node.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput()).array();
}

QJsonArray documents(const QList<MarkdownSamples::Sample> &samples)
{
    QJsonArray list;
    for (const auto &sample : samples)
        list.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(sample.name)},
                                {QStringLiteral("markdown"), sample.markdown}});
    return list;
}

QJsonObject check(TipTapWebView *view, const QJsonArray &docs)
{
    const QString script = QStringLiteral("checkFidelity(%1)")
                               .arg(QString::fromUtf8(QJsonDocument(docs).toJson(QJsonDocument::Compact)));
    return QJsonDocument::fromJson(EditorPageTest::evaluate(view->page(), script).toString().toUtf8()).object();
}

void print(const char *corpus, const QJsonObject &report, bool verbose)
{
    const int total = report.value(QStringLiteral("documents")).toInt();
    const auto count = [&](const char *key) { return report.value(QLatin1String(key)).toArray().size(); };
    std::printf("%s: %d documents, refused %lld (%.1f%%), changed without an edit %lld; %d edits: "
                "not just the typed character %lld, other blocks changed %lld, read back as another document %lld; "
                "slowest open %.1f ms\n",
                corpus, total, static_cast<long long>(count("refused")), total ? 100.0 * count("refused") / total : 0.0,
                static_cast<long long>(count("silent")), report.value(QStringLiteral("edits")).toInt(),
                static_cast<long long>(count("notOneChar")), static_cast<long long>(count("otherBlocks")),
                static_cast<long long>(count("misread")),
                report.value(QStringLiteral("slowest")).toObject().value(QStringLiteral("ms")).toDouble());
    if (!verbose)
        return;
    for (const char *key : {"refused", "silent", "notOneChar", "otherBlocks", "misread"})
        for (const QJsonValue &name : report.value(QLatin1String(key)).toArray())
            std::printf("  %s: %s\n", key, qPrintable(name.toString()));
}

} // namespace

int main(int argc, char **argv)
{
    EditorPageTest::prepareApplication();
    QApplication app(argc, argv);
    const bool verbose = app.arguments().contains(QStringLiteral("-v"));

    QFile harness(editorDir + QStringLiteral("/corpus/fidelity-check.js"));
    if (!harness.open(QIODevice::ReadOnly))
        return 1;
    TipTapEditorController controller;
    TipTapWebView view(&controller);
    view.resize(700, 500);
    view.show();
    if (!EditorPageTest::waitUntil([&] { return view.isReady(); }, EditorPageTest::startTimeoutMs))
        return 1;
    EditorPageTest::evaluate(view.page(), QString::fromUtf8(harness.readAll()));

    const QJsonArray examples = commonMarkExamples();
    if (examples.isEmpty())
        return 1;
    print("CommonMark examples", check(&view, examples), verbose);
    print("realistic posts", check(&view, documents(MarkdownSamples::realisticPosts())), verbose);

    // Open and read back a 50 KB post, as the field does when a form loads it:
    // the editor's own reading and drawing of the text, then the whole open
    // with the check that it reads back unchanged, then a read-back alone.
    // Each round times the reading and the open one after the other, so what
    // keeping the text as written costs is their difference in the same round,
    // and a busy machine slows both sides of it alike.
    const QString post = MarkdownSamples::longPost(50 * 1024);
    const QString timing = QStringLiteral(
        "(() => { const text = %1; const editor = document.querySelector('.ProseMirror').editor;"
        " const median = (times) => { times.sort((a, b) => a - b); return times[times.length >> 1]; };"
        " const loads = [], opens = [], keeping = [], readBacks = [];"
        " for (let i = 0; i < 15; i += 1) {"
        "  let t = performance.now();"
        "  editor.commands.setContent(text, { contentType: 'markdown', emitUpdate: false });"
        "  const load = performance.now() - t;"
        "  t = performance.now(); if (!editorBridge.setContent(text)) return [-1, -1, -1, -1];"
        "  const open = performance.now() - t;"
        "  t = performance.now(); if (editorBridge.getMarkdown() !== text) return [-1, -1, -1, -1];"
        "  readBacks.push(performance.now() - t);"
        "  loads.push(load); opens.push(open); keeping.push(open - load); }"
        " return [median(loads), median(opens), median(keeping), median(readBacks)]; })()")
                               .arg(TipTapEditorController::scriptString(post));
    const QVariantList times = EditorPageTest::evaluate(view.page(), timing).toList();
    if (times.size() != 4 || times.at(1).toDouble() < 0 || times.at(3).toDouble() < 0) {
        std::printf("50 KB post: not offered in the rich editor\n");
        return 1;
    }
    const double load = times.at(0).toDouble();
    const double open = times.at(1).toDouble();
    std::printf("%lld-byte post, medians of 15 rounds: the editor reading and drawing it %.1f ms; open with the "
                "read-back check %.1f ms, of which keeping it as written %.1f ms (median of each round's difference; "
                "goal < 20); read-back alone %.1f ms\n",
                static_cast<long long>(post.toUtf8().size()), load, open, times.at(2).toDouble(),
                times.at(3).toDouble());
    return 0;
}
