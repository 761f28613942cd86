/*
 * Drives the real editor page from tests: scripts run through evaluate, and waitUntil repeats a
 * condition while events are processed, so the page can make progress. The focus helpers build on
 * both and go from window to widget to document, because key events need all three. Two scope
 * objects delay the page's edits, one by dropping queued messages and one by stopping the renderer
 * process. The last functions rerun a test row in a child process when this one has the wrong
 * settings.
 */
#include "EditorPageTest.h"
#include "TestSupport.h"

#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "components/editor/webengine/TipTapWebViewCoordinator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace EditorPageTest {

QString shortParagraphs(int count)
{
    QStringList paragraphs;
    for (int i = 0; i < count; ++i)
        paragraphs << QStringLiteral("Paragraph %1").arg(i);
    return paragraphs.join(QStringLiteral("\n\n"));
}

void prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TipTapWebView *webView(const MarkdownEditorField &field)
{
    return field.webView() ? qobject_cast<TipTapWebView *>(field.webView()->widget()) : nullptr;
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The callback shares ownership of the result, because it may still run after the deadline,
    // when this function has returned. On a timeout the caller gets an invalid QVariant, which
    // toBool() reads as false.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    QDeadlineTimer deadline(timeoutMs);
    while (!result->has_value() && !deadline.hasExpired())
        QTest::qWait(10);
    return result->value_or(QVariant());
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once. One that calls
    // evaluate may overrun the limit, since a single evaluation can itself take up to timeoutMs.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool pageEditorHasFocus(const MarkdownEditorField &field)
{
    TipTapWebView *view = webView(field);
    return view
           && evaluate(view->page(), QStringLiteral("!!document.activeElement"
                                                    " && document.activeElement.classList.contains('ProseMirror')"))
                  .toBool();
}

QWidget *focusEditor(QWebEngineView *view)
{
    view->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(view->window()))
        return nullptr;
    view->setFocus();
    evaluate(view->page(), QStringLiteral("document.querySelector('.ProseMirror').focus()"));
    waitUntil([view] { return view->focusProxy() && view->focusProxy()->hasFocus(); }, timeoutMs);
    // Keys reach the page's text only once it holds the document's focus too.
    waitUntil([view] {
        return evaluate(view->page(), QStringLiteral("document.activeElement === document.querySelector('.ProseMirror')"))
            .toBool();
    }, timeoutMs);
    return view->focusProxy();
}

bool waitForCaretAtEnd(QWebEnginePage *page)
{
    // Key events and scripts reach the page on separate channels, so a script
    // run after a key press may still see the caret where it was.
    return waitUntil([page] {
        // The range runs from the caret to the end of the editor, and the caret is at the end when
        // no text is left in it. In "abc" with the caret after "ab", "c" remains and the answer is
        // false. Empty paragraphs after the caret hold no text and do not count.
        return evaluate(page, QStringLiteral(
            "(() => { const s = window.getSelection(); if (!s.focusNode) return false;"
            " const r = document.createRange(); r.selectNodeContents(document.querySelector('.ProseMirror'));"
            " r.setStart(s.focusNode, s.focusOffset); return r.toString() === ''; })()")).toBool();
    }, timeoutMs);
}

QWidget *focusAtEnd(const MarkdownEditorField &field, const QString &text)
{
    TipTapWebView *view = nullptr;
    // The view is looked up again on each round, because the field may not have one yet; on
    // success it is not null.
    const bool shown = waitUntil([&field, &view, &text] {
        view = webView(field);
        return view && view->isReady()
               && evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")) == text;
    }, startTimeoutMs);
    if (!shown)
        return nullptr;
    QWidget *input = focusEditor(view);
    if (!input)
        return nullptr;
    QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
    return waitForCaretAtEnd(view->page()) ? input : nullptr;
}

namespace {

// The coordinator hands each message of the page on in a call queued to
// itself; dropping those calls keeps the page's reports from the view.
class DropQueuedCalls : public QObject
{
public:
    // Queued calls arrive as MetaCall events, and returning true stops their delivery; other
    // events pass through.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::MetaCall; }
};

} // namespace

HeldPageEdits::HeldPageEdits(TipTapWebView *view)
    : m_filter(std::make_unique<DropQueuedCalls>())
{
    if (auto *coordinator = view->page()->findChild<TipTapWebViewCoordinator *>())
        coordinator->installEventFilter(m_filter.get());
    else
        qWarning("The editor page has no coordinator");
}

// Destroying the filter detaches it from the coordinator, so later messages get through; those
// already dropped are not delivered again.
HeldPageEdits::~HeldPageEdits() = default;

StalledPage::StalledPage(const MarkdownEditorField &field)
{
    TipTapWebView *view = webView(field);
    const qint64 renderer = view ? view->page()->renderProcessPid() : 0;
    // The check for a positive id matters: kill with process id 0 would stop the test's own
    // process group.
    if (renderer > 0 && ::kill(pid_t(renderer), SIGSTOP) == 0)
        m_renderer = renderer;
}

StalledPage::~StalledPage()
{
    resume();
}

bool StalledPage::resume()
{
    // Clearing the id first means the renderer is continued once: after an explicit resume(), the
    // destructor's call sends no signal.
    const qint64 renderer = std::exchange(m_renderer, 0);
    return renderer > 0 && ::kill(pid_t(renderer), SIGCONT) == 0;
}

void passInAProcessOfItsOwn(const QList<std::pair<QString, QString>> &changes)
{
    ::passInAProcessOfItsOwn(changes, 3 * startTimeoutMs);
}

bool drawsAtScale(double scale)
{
    if (qFuzzyCompare(qApp->devicePixelRatio(), scale))
        return true;
    const QString scaled = QStringLiteral("LARKSPINDLE_TEST_SCALED");
    // The variable marks a child started below. A child that still has the wrong scale fails here
    // instead of starting another.
    if (qEnvironmentVariableIsSet(qPrintable(scaled))) {
        qWarning("the platform did not draw at scale %g but %g", scale, qApp->devicePixelRatio());
        QTest::qFail("the platform did not draw at the scale asked for", __FILE__, __LINE__);
        return false;
    }
    // Qt reads QT_SCALE_FACTOR when the application starts, so the scale needs a new process. The
    // result is false even if the child passes, because the caller must not go on in this one.
    passInAProcessOfItsOwn({{QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale)}, {scaled, QStringLiteral("1")}});
    return false;
}

} // namespace EditorPageTest
