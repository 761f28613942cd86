#include "TestMain.h"

#include <QMetaMethod>
#include <QStringList>

namespace TestMain {
namespace {

// The functions QtTest runs: private slots without arguments, but for the
// data functions and the ones run around the tests.
QStringList testFunctions(const QObject &test)
{
    static const QStringList around{QStringLiteral("initTestCase"), QStringLiteral("initTestCase_data"),
                                    QStringLiteral("cleanupTestCase"), QStringLiteral("init"),
                                    QStringLiteral("cleanup")};
    QStringList out;
    const QMetaObject *meta = test.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private
            && method.parameterCount() == 0 && !name.endsWith(QLatin1String("_data")) && !around.contains(name)
            && !out.contains(name))
            out.append(name);
    }
    return out;
}

} // namespace

int run(QObject &test, int argc, char **argv)
{
    const QStringList functions = testFunctions(test);
    QStringList arguments;
    bool named = false;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        named = named || (i > 0 && functions.contains(arguments.last().section(QLatin1Char(':'), 0, 0)));
    }
    // Options alone (an output format, say) still leave the choice of functions here.
    if (named)
        return QTest::qExec(&test, arguments);
    const bool pictures = qEnvironmentVariableIntValue("LARKSPINDLE_PICTURES") == 1;
    QStringList chosen;
    for (const QString &name : functions)
        if (name.startsWith(QLatin1String("pictures")) == pictures)
            chosen.append(name);
    if (chosen.isEmpty())
        return 0;
    return QTest::qExec(&test, arguments + chosen);
}

} // namespace TestMain
