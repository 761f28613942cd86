#pragma once

#include <QApplication>
#include <QTest>

class QObject;

// A test case may keep functions that only take pictures of its screens for a
// person to look at; their names start with "pictures". They check nothing,
// so the suite leaves them out and scripts/pictures runs them alone (with
// LARKSPINDLE_PICTURES=1). Functions named on the command line run as asked.
namespace TestMain {

int run(QObject &test, int argc, char **argv);

} // namespace TestMain

#define LARKSPINDLE_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return TestMain::run(test, argc, argv);                                                                        \
    }
