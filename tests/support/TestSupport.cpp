/*
 * Reads QtTest's record of the running function and data row to name a test or rerun it in a child
 * process, and counts finished network replies. The rerun starts this same executable with the one
 * row as its argument, then judges it by exit status and by its printed log. The reply counter is
 * separate: it listens to the manager that BackendClient shares.
 */
#include "TestSupport.h"

#include "backend/BackendClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>

QString currentTestName()
{
    const char *function = QTest::currentTestFunction();
    const char *row = QTest::currentDataTag();
    QString name = QString::fromUtf8(function ? function : "(outside a test function)");
    if (row && *row)
        name += QStringLiteral(" [%1]").arg(QString::fromUtf8(row));
    return name;
}

void passInAProcessOfItsOwn(const QList<std::pair<QString, QString>> &changes, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : changes)
        environment.insert(name, value);
    // QtTest runs a single row when given "function:row", so row "dark" of "saves" becomes
    // "saves:dark".
    QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag())
        test += u':' + QString::fromUtf8(row);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {test});
    // On a timeout this returns from the helper, and QProcess's destructor kills the child.
    QVERIFY(child.waitForFinished(timeoutMs));
    const QByteArray log = child.readAll();
    // What the child's checks said, without the chatter around them.
    QByteArray verdicts;
    for (const QByteArray &line : log.split('\n')) {
        if (line.startsWith("FAIL") || line.startsWith("   "))
            verdicts += line + '\n';
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             (verdicts.isEmpty() ? log.right(1000) : verdicts).constData());
    // The child ran this very function and it passed (not skipped, not another one).
    const QByteArray function = QByteArray("::") + QTest::currentTestFunction() + '(';
    // Exit code 0 alone also covers a skipped test. The "::" and "(" make the name match whole:
    // "::saves(" is not found in "::savesTwice(".
    const QList<QByteArray> lines = log.split('\n');
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&function](const QByteArray &line) {
                             return line.startsWith("PASS   : ") && line.contains(function);
                         }),
             log.right(1000).constData());
}

std::shared_ptr<const int> countAnswers(QObject *context, const QString &pathEnd)
{
    auto answers = std::make_shared<int>(0);
    // The signal also comes for failed requests, so those count too.
    QObject::connect(BackendClient::network(), &QNetworkAccessManager::finished, context,
                     [answers, pathEnd](QNetworkReply *reply) {
                         if (reply->url().path().endsWith(pathEnd))
                             ++*answers;
                     });
    return answers;
}
