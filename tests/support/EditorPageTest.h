#pragma once

#include "TestMain.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class MarkdownEditorField;
class QObject;
class QWebEnginePage;
class QWebEngineView;
class TipTapWebView;

// Helpers for tests that drive the real editor page in Qt WebEngine.
namespace EditorPageTest {

// `count` paragraphs of a line each.
QString shortParagraphs(int count);

// Qt WebEngine wants shared OpenGL contexts requested before the application exists.
void prepareApplication();

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script);

// Waits for a condition while the event loop runs (QTest::qWaitFor sleeps between
// checks, which starves Qt WebEngine's work on the GUI thread).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

// The web view of a Markdown field's rich editor; null when the field has none.
TipTapWebView *webView(const MarkdownEditorField &field);

// Gives the editor's text the keyboard focus and returns the widget that takes key events.
QWidget *focusEditor(QWebEngineView *view);

// Whether the text editor in the field's rich editor page has the page's keyboard focus.
bool pageEditorHasFocus(const MarkdownEditorField &field);

// Waits until the page's caret stands at the end of the editor's text.
bool waitForCaretAtEnd(QWebEnginePage *page);

// Waits until the field's rich editor is ready and shows `text`, then gives it
// the keyboard focus with the caret at the end of the text. Returns the widget
// that takes key events, or null when that did not happen in time.
QWidget *focusAtEnd(const MarkdownEditorField &field, const QString &text);

// Keeps the edits the view's page reports from reaching the view while it
// lives, as if each were still on its way: only what asks the page for its
// text gets them.
class HeldPageEdits
{
public:
    explicit HeldPageEdits(TipTapWebView *view);
    ~HeldPageEdits();
    HeldPageEdits(const HeldPageEdits &) = delete;
    HeldPageEdits &operator=(const HeldPageEdits &) = delete;

private:
    std::unique_ptr<QObject> m_filter;
};

// Pauses the renderer of the field's page while it lives (or until resume()),
// so that what is typed waits in the page as in one that is busy: late, not gone.
class StalledPage
{
public:
    explicit StalledPage(const MarkdownEditorField &field);
    ~StalledPage();
    StalledPage(const StalledPage &) = delete;
    StalledPage &operator=(const StalledPage &) = delete;

    // False when the renderer could not be paused.
    bool isStalled() const { return m_renderer > 0; }
    // Lets the renderer go on; false when it could not be told to.
    bool resume();

private:
    qint64 m_renderer = 0;
};

// Runs the current row again in a process of its own (see TestSupport.h),
// with the time a child takes to start the web engine.
void passInAProcessOfItsOwn(const QList<std::pair<QString, QString>> &changes);

// Whether this process draws at `scale`; where it does not, the current row
// runs again in a process of its own whose screens have that scale (and the
// caller returns, its row judged by the child's).
bool drawsAtScale(double scale);

// Starting Qt WebEngine under the offscreen platform takes a while.
constexpr int startTimeoutMs = 60000;
constexpr int timeoutMs = 15000;

} // namespace EditorPageTest

#define EDITOR_PAGE_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        EditorPageTest::prepareApplication();                                                                        \
        QApplication app(argc, argv);                                                                                \
        TestObject test;                                                                                             \
        return TestMain::run(test, argc, argv);                                                                      \
    }
