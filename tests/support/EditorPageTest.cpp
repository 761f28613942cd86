#include "EditorPageTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace EditorPageTest {

void prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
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
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

QWidget *focusEditor(QWebEngineView *view)
{
    view->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(view->window()))
        return nullptr;
    view->setFocus();
    evaluate(view->page(), QStringLiteral("document.querySelector('.ProseMirror').focus()"));
    waitUntil([view] { return view->focusProxy() && view->focusProxy()->hasFocus(); }, timeoutMs);
    return view->focusProxy();
}

} // namespace EditorPageTest
