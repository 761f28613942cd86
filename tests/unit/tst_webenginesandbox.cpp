// Whether the rich editor's web engine is told to run without its sandbox: as
// root it refuses to start with it and ends the whole program.
#include "components/editor/RichTextEditorLibrary.h"

#include <QProcessEnvironment>
#include <QTest>

// Feeds a static decision function three inputs, whether the user is root, an environment and an
// argument list, and compares its answer with the table's. Qt Test runs the check once for each
// row of the `_data` method. All three inputs are passed in, so the rows describe root without the
// tests running as root.
class TestWebEngineSandbox : public QObject
{
    Q_OBJECT

private slots:
    void turnedOffOnlyAsRootAndWhenNothingElseDid_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("turnedOff");
        const QStringList program{QStringLiteral("larkspindle")};
        QTest::newRow("root") << true << QStringList() << program << true;
        QTest::newRow("another user") << false << QStringList() << program << false;
        QTest::newRow("root, the variable set")
            << true << QStringList{QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")} << program << false;
        // Being set is what counts, not the value: an empty variable still counts as a choice
        // already made.
        QTest::newRow("root, the variable set empty")
            << true << QStringList{QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=")} << program << false;
        QTest::newRow("root, --no-sandbox among the flags")
            << true << QStringList{QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")} << program
            << false;
        // Flags must match whole: `--no-sandboxes` merely begins with `--no-sandbox`, so the
        // answer stays true.
        QTest::newRow("root, other flags")
            << true << QStringList{QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandboxes")}
            << program << true;
        // The flag counts only after `--webEngineArgs`; the next row passes it without that marker
        // and expects true.
        QTest::newRow("root, --no-sandbox for the engine")
            << true << QStringList()
            << (program + QStringList{QStringLiteral("--webEngineArgs"), QStringLiteral("--no-sandbox")}) << false;
        QTest::newRow("root, --no-sandbox for the program only")
            << true << QStringList() << (program + QStringList{QStringLiteral("--no-sandbox")}) << true;
    }

    void turnedOffOnlyAsRootAndWhenNothingElseDid()
    {
        QFETCH(bool, root);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, arguments);
        QFETCH(bool, turnedOff);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        // Splits at the first `=` only, so a value may hold more of them, and `NAME=` inserts NAME
        // with an empty value.
        for (const QString &variable : variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QCOMPARE(RichTextEditorLibrary::needsSandboxTurnedOff(root, environment, arguments), turnedOff);
    }
};

QTEST_GUILESS_MAIN(TestWebEngineSandbox)
#include "tst_webenginesandbox.moc"
