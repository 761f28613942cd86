#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// Helpers for tests that drive the real editor page in Qt WebEngine.
namespace EditorPageTest {

// Qt WebEngine wants shared OpenGL contexts requested before the application exists.
void prepareApplication();

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script);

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
        return QTest::qExec(&test, argc, argv);                                                                      \
    }
