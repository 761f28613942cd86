#include "TestSupport.h"

#include <QTest>

QString currentTestName()
{
    const char *function = QTest::currentTestFunction();
    const char *row = QTest::currentDataTag();
    QString name = QString::fromUtf8(function ? function : "(outside a test function)");
    if (row && *row)
        name += QStringLiteral(" [%1]").arg(QString::fromUtf8(row));
    return name;
}
